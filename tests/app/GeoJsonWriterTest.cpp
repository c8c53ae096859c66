/*
 * Writes small maps with writeGeoJson and reads the text back with nlohmann::json, so that most
 * expectations look at the document's structure and not its layout. Searches in the raw text are
 * kept for number formatting, which parsing would hide. Expected coordinates are in degrees: map
 * units less the box centre, times a scale that depends on the extent. One test also hands the
 * text to a Python schema validator and is skipped where that is not installed.
 */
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

std::string geoJson(const MapData& map, const GeoJsonOptions& options = {}) {
  std::ostringstream out;
  writeGeoJson(map, out, options);
  return out.str();
}

//! The sample map is 100 x 100 map units around (50, 50); the default box spans 20 degrees.
constexpr double kSampleScale = 0.2;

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
  // Starts non-zero so that a command which never reports a status cannot pass for a conforming
  // document.
  int status = -1;
  test::runCommand("python3 '" + (folder.path() / "check.py").string() + "' '" +
                       (test::dataDir() / "geojson.schema.json").string() + "' '" +
                       document.string() + "' 2>&1",
                   status);
  return status;
}

TEST(WriteGeoJson, ConformsToTheFeatureCollectionSchema) {
  // The validator is an outside tool, so its absence skips the test and does not fail it.
  if (!test::pythonHas("jsonschema")) GTEST_SKIP() << "python3 with jsonschema is not available";
  EXPECT_EQ(schemaCheck(geoJson(test::sampleMap())), 0);
  // The schema itself must be able to refuse: a ring of three positions is no RFC 7946 ring.
  EXPECT_NE(schemaCheck(R"({"type":"FeatureCollection","features":[{"type":"Feature",
      "properties":{},"geometry":{"type":"Polygon","coordinates":[[[0,0],[1,0],[0,0]]]}}]})"),
            0);
}

// Shoelace sum over neighbouring positions, positive for a counter-clockwise ring. The ring must
// be closed, because the edge back to the start is only counted through the repeated last
// position. (0,0), (1,0), (1,1), (0,0) adds 0 + 1 + 0 = 1, twice the triangle's area of 0.5.
// Writing the bound as i + 1 < size keeps an empty ring from wrapping the unsigned index.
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

  // Polygon features stand in the order of map.regions, so one index serves both lists. This holds
  // here because no region of the sample map is left out.
  for (std::size_t i = 0; i < map.regions.size(); ++i) {
    const MapRegion& region = map.regions[i];
    const json& feature = features[i];
    ASSERT_EQ(feature["geometry"]["type"], "Polygon");
    const json& ring = feature["geometry"]["coordinates"][0];
    // One position more than the region's polygon has points: the ring repeats its first position
    // at the end.
    ASSERT_EQ(ring.size(), region.polygon.size() + 1) << region.id;
    EXPECT_EQ(ring.front(), ring.back()) << region.id;
    // Halving gives square degrees, and dividing by the squared scale brings them back to map
    // units: 10 square degrees / 0.04 = 250.
    const double area = twiceSignedArea(ring) / 2 / (kSampleScale * kSampleScale);
    EXPECT_GT(area, 0) << region.id << " is not counter-clockwise";
    const json& properties = feature["properties"];
    EXPECT_EQ(properties["id"], region.id);
    EXPECT_EQ(properties["name"], region.name);
    EXPECT_EQ(properties["depth"], region.depth);
    EXPECT_EQ(properties["leaf"], region.leaf);
    // Compared exactly, so the written number must keep enough digits to read back as the same
    // double.
    EXPECT_EQ(properties["weight"].get<double>(), region.weight);
    // The area stays in map units; the ring in degrees has it scaled by the frame.
    EXPECT_NEAR(properties["area"].get<double>(), area, 1e-9);
    // A negative parent marks a root. It has to be ruled out before parent is used as an index
    // below.
    if (region.parent < 0) {
      EXPECT_TRUE(properties["parent"].is_null());
    } else {
      EXPECT_EQ(properties["parent"], map.regions[region.parent].id);
    }
  }
  // Label paths follow, in region order, with their first size.
  const json& land = features[map.regions.size() + 1];
  // The label paths start at index map.regions.size(), so this is the second of them. Its first
  // point becomes ((40 - 50) * 0.2, (60 - 50) * 0.2) = (-2, 2).
  EXPECT_EQ(land["geometry"]["type"], "LineString");
  EXPECT_EQ(land["properties"]["id"], "a");
  EXPECT_EQ(land["properties"]["size"], 4);
  // (40, 60), (25, 61), (10, 60) in map units.
  EXPECT_EQ(land["geometry"]["coordinates"], json::parse("[[-2,2],[-5,2.2],[-8,2]]"));
}

TEST(WriteGeoJson, KeepsCounterClockwiseInputAndDropsRepeatedPoints) {
  MapData map;
  map.regions.push_back(
      test::region("r", "R", -1, 0, true, {{0, 0}, {1, 0}, {1, 0}, {1, 1}, {0, 0}}));
  // The input repeats (1, 0) and already ends on its first point, so its five points shrink to
  // three distinct ones plus a single closing position. The 1 x 1 box at the default extent of 10
  // has scale 20 and centre (0.5, 0.5), which puts (0, 0) at (-10, -10).
  const json ring = json::parse(geoJson(map))["features"][0]["geometry"]["coordinates"][0];
  EXPECT_EQ(ring, json::parse("[[-10,-10],[10,-10],[10,10],[-10,-10]]"));
}

TEST(WriteGeoJson, LeavesOutRegionsThatMakeNoPolygon) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  MapData map;
  // Each of the first three regions fails in its own way: two distinct points once the closing one
  // is dropped, four points that enclose no area, and a coordinate that is not finite. The last is
  // a proper triangle, given clockwise, and must survive alone.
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
  // JSON has no notation for infinity, so such a weight is expected as null and the document stays
  // parseable.
  EXPECT_TRUE(features[0]["properties"]["weight"].is_null());
}

TEST(WriteGeoJson, EscapesTextsAndFormatsNumbersTheSameEveryTime) {
  MapData map;
  // A box of 2 x 2 around (0, 0) and an extent of 1: the frame changes no coordinate.
  map.regions.push_back(test::region("q\"\\", "line\nbreak\x01 \xC3\xA9", -1, 0, true,
                                     {{-1, -1}, {1, -1}, {1.0 / 3, 1}, {-0.0, 1}}));
  // Ten digits, more than a stream's default precision of six, which would give 1.42567e+09. The
  // search for the full number below catches that.
  map.regions[0].weight = 1425671352;
  GeoJsonOptions options;
  options.extentDegrees = 1;
  const std::string text = geoJson(map, options);
  // Two separate runs must agree byte for byte, not merely parse to equal values.
  EXPECT_EQ(text, geoJson(map, options));
  const json properties = json::parse(text)["features"][0]["properties"];
  EXPECT_EQ(properties["id"], "q\"\\");
  EXPECT_EQ(properties["name"], "line\nbreak\x01 \xC3\xA9");
  EXPECT_NE(text.find("1425671352"), std::string::npos);
  EXPECT_NE(text.find("[0.333333333,1]"), std::string::npos) << text;
  EXPECT_NE(text.find("[0,1]"), std::string::npos) << text;
  // Searched in the text because a parsed -0.0 compares equal to 0 and would slip through. The
  // point (-0.0, 1) has to appear as [0,1].
  EXPECT_EQ(text.find("-0,"), std::string::npos) << text;
}

//! Every position of the document's geometries, in document order.
std::vector<MapPoint> positions(const json& document) {
  std::vector<MapPoint> points;
  for (const json& feature : document["features"]) {
    const json& geometry = feature["geometry"];
    // A Polygon nests its positions one level deeper, in a list of rings, while a LineString holds
    // them directly. Only the first ring is read.
    const json& line =
        geometry["type"] == "Polygon" ? geometry["coordinates"][0] : geometry["coordinates"];
    for (const json& p : line) points.push_back({p[0].get<double>(), p[1].get<double>()});
  }
  return points;
}

TEST(WriteGeoJson, PutsTheMapIntoTheBoxAroundZeroByOneScaleAndAShift) {
  // 400 x 100 map units around (300, -50), a label line sticking out on the east side.
  MapData map;
  map.regions.push_back(
      test::region("r", "R", -1, 0, true, {{100, -100}, {100, 0}, {480, 0}, {480, -100}}));
  // The label line counts towards the box: the polygon alone ends at x = 480, but the line reaches
  // 500, which makes the width 400 and the centre 300.
  map.regions[0].labelPath = {{150, -50}, {500, -50}};
  for (const double extent : {10.0, 2.5}) {
    SCOPED_TRACE(extent);
    GeoJsonOptions options;
    options.extentDegrees = extent;
    const json document = json::parse(geoJson(map, options));
    // For an extent of 10 this is 0.05, so x = 480 is expected at 0.05 * 180 = 9. For 2.5 it is
    // 0.0125, which gives 2.25.
    const double scale = 2 * extent / 400;
    // The clockwise ring comes out reversed, and closed.
    const std::vector<MapPoint> expected = {{480, -100}, {480, 0},   {100, 0},  {100, -100},
                                            {480, -100}, {150, -50}, {500, -50}};
    const std::vector<MapPoint> written = positions(document);
    ASSERT_EQ(written.size(), expected.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
      // The tolerance leaves room for coordinates written with nine decimals.
      EXPECT_NEAR(written[i].x, scale * (expected[i].x - 300), 1e-8) << i;
      EXPECT_NEAR(written[i].y, scale * (expected[i].y + 50), 1e-8) << i;
    }
    // The map is a quarter as high as it is wide, so the box reaches only extent / 4 north and
    // south, 2.5 for an extent of 10.
    EXPECT_EQ(document["bbox"], json::array({-extent, -extent / 4, extent, extent / 4}));
  }
}

TEST(WriteGeoJson, GivesEveryRegionItsShareOfTheWholeAndItsPathFromTheRoot) {
  MapData map = test::sampleMap();
  map.regions[3].name.clear();  // South: unnamed, so its id stands in the path
  const json features = json::parse(geoJson(map))["features"];
  // Shares are fractions of the root's weight, so the two children of Land & <Sea> add up to its
  // own: 0.25 + 0.5 = 0.75. The names in the path keep their & and < as they are, since JSON needs
  // no escape for them.
  const std::vector<std::pair<double, std::string>> expected = {
      {1.0, "World"},
      {0.75, "World / Land & <Sea>"},
      {0.25, "World / Land & <Sea> / North"},
      {0.5, "World / Land & <Sea> / a2"},
      {0.25, "World / East"}};
  // Stops after the five regions, as the features behind them are label paths.
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const json& properties = features[i]["properties"];
    EXPECT_DOUBLE_EQ(properties["share"].get<double>(), expected[i].first) << i;
    EXPECT_EQ(properties["path"], expected[i].second) << i;
  }
}

TEST(WriteGeoJson, ReportsItsProgressToTheEnd) {
  const MapData map = test::sampleMap();
  std::size_t calls = 0;
  std::size_t lastDone = 0;
  std::size_t lastTotal = 0;
  GeoJsonOptions options;
  // The count done may stand still between calls but must not go back. The lambda refers to locals
  // of this test, which outlive the write.
  options.progress = [&](std::size_t done, std::size_t total) {
    EXPECT_GE(done, lastDone);
    ++calls;
    lastDone = done;
    lastTotal = total;
  };
  geoJson(map, options);
  EXPECT_GE(calls, map.regions.size());
  // Without this, a writer that reported 0 of 0 would meet the final equality.
  EXPECT_GT(lastTotal, 0u);
  EXPECT_EQ(lastDone, lastTotal);
}

}  // namespace
}  // namespace landweave
