/*
 * Checks which records are reported as having no usable polygon. The tests build a graph by hand,
 * pair record i with node i, and compare the returned record indices.
 */
#include "app/RegionCheck.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

#include "host/Property.h"

namespace landweave {
namespace {

using syb::Coord;

TEST(RecordsWithoutRegion, ListsEveryNodeWhosePolygonIsNoRegionInRecordOrder) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // Each bad polygon fails for a different reason, so a check that only counts points would miss
  // some: the fifth has four points but only two places. The last one is concave, which is no
  // reason to reject it.
  const std::vector<std::vector<Coord>> polygons = {
      {{0, 0}, {0, 1}, {1, 0}},                  // a region
      {},                                        // none
      {{0, 0}, {1, 1}},                          // two points
      {{0, 0}, {1, 1}, {2, 2}},                  // on one line: no area
      {{0, 0}, {0, 0}, {1, 0}, {1, 0}},          // two distinct points
      {{0, 0}, {0, nan}, {1, 0}},                // not finite
      {{0, 0}, {0, 2}, {2, 2}, {2, 0}, {1, 1}},  // a region
  };
  TreeData tree;
  BuiltTree built;
  built.graph.reset(syb::newGraph());
  auto* property = built.graph->getProperty<syb::CoordVectorProperty>("viewPolygonCoords");
  // Record, node and polygon are added in the same turn, so they share the index i that the
  // expected list refers to.
  for (std::size_t i = 0; i < polygons.size(); ++i) {
    tree.records.push_back(TreeRecord{});
    built.nodes.push_back(built.graph->addNode());
    property->setNodeValue(built.nodes.back(), polygons[i]);
  }
  EXPECT_EQ(recordsWithoutRegion(tree, built), (std::vector<std::size_t>{1, 2, 3, 4, 5}));
}

TEST(RecordsWithoutRegion, AGraphWithoutPolygonsHasNoRegionAtAll) {
  TreeData tree;
  tree.records.resize(2);
  BuiltTree built;
  built.graph.reset(syb::newGraph());
  // Nodes exist here but no polygon was ever set, so both records must be listed.
  built.nodes = {built.graph->addNode(), built.graph->addNode()};
  EXPECT_EQ(recordsWithoutRegion(tree, built), (std::vector<std::size_t>{0, 1}));
}

}  // namespace
}  // namespace landweave
