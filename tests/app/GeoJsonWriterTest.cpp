#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/GeoJsonWriter.h"
#include "tests/app/SampleMap.h"
#include "tests/app/TestSupport.h"

namespace landweave {
namespace {

using nlohmann::json;

std::string geoJson(const MapData& map) {
  std::ostringstream out;
  writeGeoJson(map, out);
  return out.str();
}

//! Runs the JSON Schema of an RFC 7946 FeatureCollection on `text` with python3-jsonschema.
//! Returns the validator's exit status: 0 when the document conforms.
int schemaCheck(const std::string& text) {
  test::TemporaryDir folder;
  const auto document = folder.path() / "map.geojson";
  test::writeFile(document, text);
  const std::string script =
      "import json, sys, jsonschema\n"
      "schema = json.load(open(sys.argv[1]))\n"
      "jsonschema.Draft7Validator.check_schema(schema)\n"
      "jsonschema.validate(json.load(open(sys.argv[2])), schema)\n";
  test::writeFile(folder.path() / "check.py", script);
  int status = -1;
  test::runCommand("python3 '" + (folder.path() / "check.py").string() + "' '" +
                       (test::dataDir() / "geojson.schema.json").string() + "' '" +
                       document.string() + "' 2>&1",
                   status);
  return status;
}

TEST(WriteGeoJson, ConformsToTheFeatureCollectionSchema) {
  if (!test::pythonHas("jsonschema")) GTEST_SKIP() << "python3 with jsonschema is not available";
  EXPECT_EQ(schemaCheck(geoJson(test::sampleMap())), 0);
  // The schema itself must be able to refuse: a ring of three positions is no RFC 7946 ring.
  EXPECT_NE(schemaCheck(R"({"type":"FeatureCollection","features":[{"type":"Feature",
      "properties":{},"geometry":{"type":"Polygon","coordinates":[[[0,0],[1,0],[0,0]]]}}]})"),
            0);
}

double twiceSignedArea(const json& ring) {
  double sum = 0;
  for (std::size_t i = 0; i + 1 < ring.size(); ++i) {
    sum += ring[i][0].get<double>() * ring[i + 1][1].get<double>() -
           ring[i + 1][0].get<double>() * ring[i][1].get<double>();
  }
  return sum;
}

TEST(WriteGeoJson, WritesClosedCounterClockwiseRingsWithTheRegionProperties) {
  const MapData map = test::sampleMap();
  const json document = json::parse(geoJson(map));
  ASSERT_EQ(document["type"], "FeatureCollection");
  const json& features = document["features"];
  ASSERT_EQ(features.size(), map.regions.size() + 3);  // 5 polygons, 3 label paths

  for (std::size_t i = 0; i < map.regions.size(); ++i) {
    const MapRegion& region = map.regions[i];
    const json& feature = features[i];
    ASSERT_EQ(feature["geometry"]["type"], "Polygon");
    const json& ring = feature["geometry"]["coordinates"][0];
    ASSERT_EQ(ring.size(), region.polygon.size() + 1) << region.id;
    EXPECT_EQ(ring.front(), ring.back()) << region.id;
    const double area = twiceSignedArea(ring) / 2;
    EXPECT_GT(area, 0) << region.id << " is not counter-clockwise";
    const json& properties = feature["properties"];
    EXPECT_EQ(properties["id"], region.id);
    EXPECT_EQ(properties["name"], region.name);
    EXPECT_EQ(properties["depth"], region.depth);
    EXPECT_EQ(properties["leaf"], region.leaf);
    EXPECT_EQ(properties["weight"].get<double>(), region.weight);
    EXPECT_NEAR(properties["area"].get<double>(), area, 1e-9);
    if (region.parent < 0) {
      EXPECT_TRUE(properties["parent"].is_null());
    } else {
      EXPECT_EQ(properties["parent"], map.regions[region.parent].id);
    }
  }
  // Label paths follow, in region order, with their first size.
  const json& land = features[map.regions.size() + 1];
  EXPECT_EQ(land["geometry"]["type"], "LineString");
  EXPECT_EQ(land["properties"]["id"], "a");
  EXPECT_EQ(land["properties"]["size"], 4);
  EXPECT_EQ(land["geometry"]["coordinates"], json::parse("[[40,60],[25,61],[10,60]]"));
}

TEST(WriteGeoJson, KeepsCounterClockwiseInputAndDropsRepeatedPoints) {
  MapData map;
  map.regions.push_back(
      test::region("r", "R", -1, 0, true, {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 0}}));
  const json ring = json::parse(geoJson(map))["features"][0]["geometry"]["coordinates"][0];
  EXPECT_EQ(ring, json::parse("[[0,0],[1,0],[1,1],[0,0]]"));
}

TEST(WriteGeoJson, LeavesOutRegionsThatMakeNoPolygon) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  MapData map;
  map.regions.push_back(test::region("two", "", -1, 0, false, {{0, 0}, {1, 1}, {0, 0}}));
  map.regions.push_back(
      test::region("back-and-forth", "", 0, 1, true, {{0, 0}, {1, 1}, {0, 0}, {1, 1}}));
  map.regions.push_back(test::region("nan", "", 0, 1, true, {{0, 0}, {nan, 1}, {1, 0}}));
  map.regions.push_back(test::region("ok", "", 0, 1, true, {{0, 0}, {0, 1}, {1, 0}}));
  map.regions[3].labelPath = {{0, 0}, {nan, 0}};  // no finite label line either
  map.regions[3].weight = std::numeric_limits<double>::infinity();
  const json features = json::parse(geoJson(map))["features"];
  ASSERT_EQ(features.size(), 1u);
  EXPECT_EQ(features[0]["properties"]["id"], "ok");
  EXPECT_EQ(features[0]["properties"]["parent"],
            "two");  // the parent's id even when it is left out
  EXPECT_TRUE(features[0]["properties"]["weight"].is_null());
}

TEST(WriteGeoJson, EscapesTextsAndFormatsNumbersTheSameEveryTime) {
  MapData map;
  map.regions.push_back(test::region("q\"\\", "line\nbreak\x01 \xC3\xA9", -1, 0, true,
                                     {{0, 0}, {1.0 / 3, 1e-7}, {2e12, -0.0}}));
  map.regions[0].weight = 1425671352;
  const std::string text = geoJson(map);
  EXPECT_EQ(text, geoJson(map));
  const json properties = json::parse(text)["features"][0]["properties"];
  EXPECT_EQ(properties["id"], "q\"\\");
  EXPECT_EQ(properties["name"], "line\nbreak\x01 \xC3\xA9");
  EXPECT_NE(text.find("1425671352"), std::string::npos);
  EXPECT_NE(text.find("[0.333333333,1e-07]"), std::string::npos);
  EXPECT_NE(text.find("[2e+12,0]"), std::string::npos);
}

}  // namespace
}  // namespace landweave
