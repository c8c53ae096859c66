// The map read off a laid-out graph: taking it (releasing the graph's copies) gives the same
// map as reading it, and leaves the graph without the region data.

#include "app/MapDataBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/PipelineRun.h"
#include "host/Property.h"

namespace landweave {
namespace {

// Coordinates are compared exactly, as both maps come from the same layout. A difference in size
// returns from this helper before the loop could index past the shorter list; the calling test
// carries on.
void expectSamePoints(const std::vector<MapPoint>& a, const std::vector<MapPoint>& b,
                      const std::string& what) {
  ASSERT_EQ(a.size(), b.size()) << what;
  for (std::size_t i = 0; i < a.size(); ++i) {
    EXPECT_EQ(a[i].x, b[i].x) << what << " point " << i;
    EXPECT_EQ(a[i].y, b[i].y) << what << " point " << i;
  }
}

// Both maps are read from one run, so a difference can come only from the way of reading, not from
// a second layout.
TEST(TakeMapData, GivesTheMapBuildMapDataGivesAndReleasesTheRegionData) {
  test::PipelineRun run = test::runPipeline(test::bundledExample(), true, 100, false);
  ASSERT_TRUE(run.ok);
  // The plain read must come first: taking the map empties the properties that this call reads.
  const MapData read = buildMapData(run.tree, run.built);
  const MapData taken = takeMapData(run.tree, run.built);

  ASSERT_EQ(read.regions.size(), taken.regions.size());
  std::size_t points = 0;
  for (std::size_t i = 0; i < read.regions.size(); ++i) {
    const MapRegion& a = read.regions[i];
    const MapRegion& b = taken.regions[i];
    const std::string what = "region " + a.id;
    EXPECT_EQ(a.id, b.id);
    EXPECT_EQ(a.parent, b.parent) << what;
    EXPECT_EQ(a.weight, b.weight) << what;
    EXPECT_EQ(a.area, b.area) << what;
    expectSamePoints(a.polygon, b.polygon, what + " polygon");
    expectSamePoints(a.innerBorder, b.innerBorder, what + " inner border");
    expectSamePoints(a.bandTriangles, b.bandTriangles, what + " band");
    expectSamePoints(a.labelPath, b.labelPath, what + " label path");
    EXPECT_EQ(a.labelSizes, b.labelSizes) << what;
    points += a.polygon.size();
  }
  // Guards against a hollow pass, since two maps with empty polygons would also compare equal.
  EXPECT_GT(points, 1000u);

  const syb::Graph* g = run.built.graph.get();
  for (const char* name : {"viewPolygonCoords", "viewPolygonCoords2", "viewTriangles",
                           "viewLabelPaths", "viewLabelPathsSize"}) {
    const syb::PropertyInterface* property = g->getProperty(name);
    ASSERT_NE(property, nullptr) << name;
    // Released means that each of the run's nodes is back at the property's default, while the
    // property itself still exists.
    for (syb::node n : run.built.nodes) EXPECT_TRUE(property->nodeValueIsDefault(n)) << name;
  }
  // What the map does not take stays.
  const syb::PropertyInterface* areas = g->getProperty("areas");
  ASSERT_NE(areas, nullptr);
  // Shows that the release is selective: the areas keep a value of their own.
  EXPECT_FALSE(areas->nodeValueIsDefault(run.built.nodes.front()));
}

}  // namespace
}  // namespace landweave
