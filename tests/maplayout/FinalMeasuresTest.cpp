/*
 * Checks the last steps of the layout: a node's centre and size from the box of its polygon, its
 * signed area and centroid, and the removal of the helper graphs. The polygons are set by hand on
 * a tree of two nodes, so no earlier layout step has to run. Results are read back from the
 * graph's named properties, where the steps store them.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "maplayout/LayoutFixture.h"

namespace landweave {
namespace {

using syb::Coord;
using syb::node;
using test::LayoutFixture;

struct MeasureFixture : LayoutFixture {
  node a, b;
  MeasureFixture() {
    a = graph->addNode();
    b = graph->addNode();
    graph->addEdge(a, b);
    makeSubgraphs();
  }
};

// Both squares have the same corners, centre (2, 2) and side 2; only the direction around them
// differs.
const std::vector<Coord> kCounterClockwiseSquare = {{1, 1}, {3, 1}, {3, 3}, {1, 3}};
const std::vector<Coord> kClockwiseSquare = {{1, 3}, {3, 3}, {3, 1}, {1, 1}};

TEST(ComputeCentersAndSizes, PositionAndSizeFollowThePolygonBox) {
  MeasureFixture f;
  // A position far from the polygon, so that the expected (2, 2) can only come from the box.
  f.layout->layout->setNodeValue(f.a, Coord(50, 50, 0));
  f.layout->polygonCoords->setNodeValue(f.a, kClockwiseSquare);
  f.layout->computeCentersAndSizes();
  EXPECT_TRUE(exactlyEqual(f.layout->layout->getNodeValue(f.a), Coord(2, 2, 0)));
  auto* sizes = f.graph->getProperty<syb::SizeProperty>("viewSize");
  EXPECT_EQ(sizes->getNodeValue(f.a), syb::Size(2, 2, 1));
  EXPECT_EQ(f.graph->getProperty<syb::IntegerProperty>("viewShape")->getNodeValue(f.a), 50);
}

// An empty polygon has no box, so the node must be passed over, not given a centre and size made
// from nothing.
TEST(ComputeCentersAndSizes, NodeWithoutPolygonKeepsPositionAndSize) {
  MeasureFixture f;
  f.layout->layout->setNodeValue(f.b, Coord(7, 8, 0));
  auto* sizes = f.graph->getProperty<syb::SizeProperty>("viewSize");
  sizes->setNodeValue(f.b, syb::Size(3, 4, 5));
  f.layout->computeCentersAndSizes();
  EXPECT_TRUE(exactlyEqual(f.layout->layout->getNodeValue(f.b), Coord(7, 8, 0)));
  EXPECT_EQ(sizes->getNodeValue(f.b), syb::Size(3, 4, 5));
}

// The area keeps the sign of the direction. Counter-clockwise, the cross products are -2, 6, 6 and
// -2, and half their sum is 4; clockwise it is -4. The centroid divides by that same signed area,
// so the sign cancels out.
TEST(ComputeAreasAndCentroids, SquareInBothOrientations) {
  struct Case {
    std::vector<Coord> polygon;
    double area;
  };
  for (const Case& c : {Case{kCounterClockwiseSquare, 4.0}, Case{kClockwiseSquare, -4.0}}) {
    MeasureFixture f;
    f.layout->polygonCoords->setNodeValue(f.a, c.polygon);
    f.layout->computeAreasAndCentroids();
    EXPECT_DOUBLE_EQ(f.graph->getProperty<syb::DoubleProperty>("areas")->getNodeValue(f.a),
                     c.area);
    const Coord centroid = f.graph->getProperty<syb::LayoutProperty>("centroid")->getNodeValue(f.a);
    EXPECT_FLOAT_EQ(centroid.x, 2);
    EXPECT_FLOAT_EQ(centroid.y, 2);
    EXPECT_EQ(centroid.z, 0);
  }
}

// A single point has area 0, and the centroid's division 0 / 0 gives NaN, which the test fixes as
// the result.
TEST(ComputeAreasAndCentroids, DegeneratePolygons) {
  MeasureFixture f;
  f.layout->polygonCoords->setNodeValue(f.a, {Coord(4, 5, 0)});
  f.layout->layout->setNodeValue(f.b, Coord(9, 9, 0));
  f.layout->computeAreasAndCentroids();
  auto* areas = f.graph->getProperty<syb::DoubleProperty>("areas");
  auto* centroids = f.graph->getProperty<syb::LayoutProperty>("centroid");
  EXPECT_EQ(areas->getNodeValue(f.a), 0.0);
  EXPECT_TRUE(std::isnan(centroids->getNodeValue(f.a).x));
  EXPECT_TRUE(std::isnan(centroids->getNodeValue(f.a).y));
  // An empty polygon: no division at all; the centroid is the node's position.
  EXPECT_EQ(areas->getNodeValue(f.b), 0.0);
  EXPECT_TRUE(exactlyEqual(centroids->getNodeValue(f.b), Coord(9, 9, 0)));
}

// Node a is in the grid as well as in the tree and must survive. The edges to g1 and g2 go with
// those nodes, leaving a, b and the edge between them.
TEST(Cleanup, RemovesEveryNodeOutsideTheTreeAndBothSubgraphs) {
  MeasureFixture f;
  const node g1 = f.gridNode(0, 0), g2 = f.gridNode(1, 0);
  f.layout->gridGraph->addNode(f.a);
  f.layout->gridGraph->addEdge(f.a, g1);
  f.layout->gridGraph->addEdge(g1, g2);
  f.layout->cleanup();
  EXPECT_EQ(f.graph->numberOfNodes(), 2u);
  EXPECT_EQ(f.graph->numberOfEdges(), 1u);
  EXPECT_FALSE(f.graph->isElement(g1));
  EXPECT_TRUE(f.graph->subGraphs().empty());
}

}  // namespace
}  // namespace landweave
