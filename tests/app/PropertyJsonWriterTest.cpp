// The property dump of a small tree through the real pipeline: exactly which properties each
// kind of node carries. The dump leaves out values equal to their property's default, so a
// property the pipeline forgets to write, or one it writes where it should not, shows here
// by name.

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>

#include "app/PipelineRun.h"
#include "app/PropertyJsonWriter.h"
#include "app/TreeReader.h"

namespace landweave {
namespace {

using Names = std::set<std::string>;

// A root with an inner child of three leaves and two leaves of its own, all named and
// weighted: every region has a border band and more than five polygon points.
constexpr const char* SMALL_TREE =
    "id,parent,name,size\n"
    "r,,root,\n"
    "a,r,A,\n"
    "b,r,B,5\n"
    "a1,a,A1,3\n"
    "a2,a,A2,1\n"
    "a3,a,A3,2\n"
    "c,r,C,4\n";

//! What every tree node carries: its label, the subtree weight, the region, its border band,
//! label paths, the final measures.
const Names EVERY_NODE = {"viewLabel",        "size",          "viewLayout",
                          "viewPolygonCoords", "viewPolygonCoords2", "viewTriangles",
                          "viewTrianglesBorder", "viewLabelPaths", "viewLabelPathsSize",
                          "viewSize",         "viewShape",     "centroid",
                          "areas"};

//! The rendering data, written for every region with two polygons of three points or more.
const Names GLYPH_DATA = {"viewPolygonCoordsNormalized",
                          "viewPolygonCoords2Normalized",
                          "viewBorderPolygon",
                          "viewBorderPolygonNormalized",
                          "viewBorderPolygonTexCoords",
                          "viewBorderPolygonCenterLine",
                          "viewBorderPolygonCenterLineSizes",
                          "viewBorderPolygonCenterLineNormalized",
                          "viewBorderPolygonCenterLineSizesNormalized",
                          "viewLabelPathsNormalized",
                          "viewLabelPathsSizeNormalized"};

Names unite(Names a, const Names& b, const Names& c = {}) {
  a.insert(b.begin(), b.end());
  a.insert(c.begin(), c.end());
  return a;
}

//! The dump of SMALL_TREE laid out with or without the glyph data.
nlohmann::json smallTreeDump(bool glyphData) {
  std::istringstream text(SMALL_TREE);
  const TreeData tree = readTreeStream(text, "small.csv", TreeFormat::Csv, ReadOptions{});
  const test::PipelineRun run = test::runPipeline(tree, true, 100, glyphData);
  EXPECT_TRUE(run.ok) << run.out;
  std::ostringstream dump;
  writePropertyJson(dump, run.tree, run.built);
  return nlohmann::json::parse(dump.str());
}

TEST(WritePropertyJson, EachKindOfNodeCarriesExactlyItsProperties) {
  const nlohmann::json json = smallTreeDump(true);

  // Inner nodes get their label copied into "borderLabels", leaves into "viewLabelPolygon".
  const Names inner = unite(EVERY_NODE, GLYPH_DATA, {"borderLabels"});
  const Names leaf = unite(EVERY_NODE, GLYPH_DATA, {"viewLabelPolygon"});
  const std::set<std::string> innerIds = {"r", "a"};
  ASSERT_EQ(json["nodes"].size(), 7u);
  for (const nlohmann::json& entry : json["nodes"]) {
    const std::string id = entry["id"];
    Names names;
    for (const auto& [name, value] : entry["properties"].items()) names.insert(name);
    EXPECT_EQ(names, innerIds.count(id) ? inner : leaf) << "node " << id;
  }
}

TEST(WritePropertyJson, WithoutGlyphDataOnlyTheElevenGlyphPropertiesAreMissing) {
  const nlohmann::json with = smallTreeDump(true);
  const nlohmann::json without = smallTreeDump(false);
  ASSERT_EQ(with["nodes"].size(), without["nodes"].size());
  for (std::size_t i = 0; i < with["nodes"].size(); ++i) {
    nlohmann::json expected = with["nodes"][i];
    for (const std::string& name : GLYPH_DATA) {
      EXPECT_TRUE(expected["properties"].contains(name)) << name;
      expected["properties"].erase(name);
    }
    EXPECT_EQ(without["nodes"][i], expected) << "node " << expected["id"];
  }
}

}  // namespace
}  // namespace landweave
