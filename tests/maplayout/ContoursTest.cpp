/*
 * Checks the walk around the outside of a plane graph and the point-in-polygon test. findContours
 * starts at the lowest node, takes the neighbour closest in direction to +x, and then follows the
 * edge order around each node until it is back at the start. That order comes from
 * computeEmbedding, which a test must call after its last edge wherever a node has a real choice
 * of next edge. Irregular graphs are recognised by their message on std::cout, and one of them
 * also by a RunStopped.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/Graph.h"
#include "host/Property.h"
#include "maplayout/Contours.h"
#include "maplayout/RunStopped.h"
#include "support/CaptureStream.h"

namespace landweave {
namespace {

using syb::Coord;
using syb::edge;
using syb::node;
using test::CaptureStream;

//! A root graph with node positions in "viewLayout".
struct PlaneGraph {
  // Must stay declared before positions, which is initialised from it.
  std::unique_ptr<syb::Graph> graph{syb::newGraph()};
  syb::LayoutProperty* positions = graph->getProperty<syb::LayoutProperty>("viewLayout");

  node at(float x, float y) {
    const node n = graph->addNode();
    positions->setNodeValue(n, Coord(x, y, 0));
    return n;
  }
  // Copies the list into a vector, so that a test can compare the whole walk in order with a
  // braced list.
  std::vector<edge> contour() {
    const std::list<edge> walked = findContours(graph.get());
    return {walked.begin(), walked.end()};
  }
};

// From (0, 0) the cosine to +x is 2/√5 for the neighbour at (2, 1) and 1/√5 for the one at (1, 2),
// so the walk leaves through the edge created last and runs counter-clockwise.
TEST(FindContours, TriangleWalksItsThreeSidesBackToTheLowestNode) {
  PlaneGraph g;
  const node low = g.at(0, 0);
  const node top = g.at(1, 2);
  const node right = g.at(2, 1);
  const edge lowTop = g.graph->addEdge(low, top);
  const edge topRight = g.graph->addEdge(top, right);
  const edge rightLow = g.graph->addEdge(right, low);
  g.positions->computeEmbedding(g.graph.get());

  CaptureStream out(std::cout);
  // The first step goes to the neighbour closest in direction to +x, here `right`.
  EXPECT_EQ(g.contour(), (std::vector<edge>{rightLow, topRight, lowTop}));
  EXPECT_EQ(out.text(), "");
}

// The single edge appears twice, once each way. Two steps equal twice the edge count, so the limit
// on the walk is reached but not passed.
TEST(FindContours, DeadEndIsWalkedThereAndBackWithoutComplaint) {
  PlaneGraph g;
  const node low = g.at(0, 0);
  const node high = g.at(1, 1);
  const edge only = g.graph->addEdge(low, high);

  CaptureStream out(std::cout);
  EXPECT_EQ(g.contour(), (std::vector<edge>{only, only}));
  EXPECT_EQ(out.text(), "");
}

TEST(FindContours, FirstStepTieGoesToTheFirstNeighbourInEdgeOrder) {
  // Both neighbours lie in one direction (cosine 3/5 exactly); no embedding, so the edge
  // order is the order of creation.
  PlaneGraph g;
  const node s = g.at(0, 0);
  const node near = g.at(3, 4);
  const node far = g.at(6, 8);
  const edge toFar = g.graph->addEdge(s, far);
  g.graph->addEdge(s, near);
  EXPECT_EQ(g.contour(), (std::vector<edge>{toFar, toFar}));
}

// The slight rise of b leaves a as the lowest node without a tie. At both a and c the walk has to
// pass over the diagonal, which would cut off half of the square.
TEST(FindContours, SquareWithInnerDiagonalFollowsTheOutsideOnly) {
  PlaneGraph g;
  const node a = g.at(0, 0);
  const node b = g.at(2, 0.1f);
  const node c = g.at(2, 2);
  const node d = g.at(0, 2);
  const edge ab = g.graph->addEdge(a, b);
  const edge bc = g.graph->addEdge(b, c);
  const edge cd = g.graph->addEdge(c, d);
  const edge da = g.graph->addEdge(d, a);
  g.graph->addEdge(a, c);
  g.positions->computeEmbedding(g.graph.get());

  EXPECT_EQ(g.contour(), (std::vector<edge>{ab, bc, cd, da}));
}

TEST(FindContours, FewerThanTwoNodesGiveNoContour) {
  PlaneGraph g;
  EXPECT_TRUE(g.contour().empty());
  g.at(3, 4);
  CaptureStream out(std::cout);
  EXPECT_TRUE(g.contour().empty());
  EXPECT_EQ(out.text(), "");
}

// The isolated node at (0, -1) is the lowest, so the walk would have to start there although a and
// b are joined.
TEST(FindContours, IsolatedLowestNodeIsReportedAndGivesNoContour) {
  PlaneGraph g;
  const node a = g.at(1, 1);
  const node b = g.at(2, 1);
  g.at(0, -1);
  g.graph->addEdge(a, b);

  CaptureStream out(std::cout);
  EXPECT_TRUE(g.contour().empty());
  EXPECT_EQ(out.text(), "Disconnected regions cant find contour\n");
}

// Two nodes at one position give a direction of length zero, which has no angle to +x. With no
// other neighbour to choose, the run stops instead of returning an empty contour.
TEST(FindContours, NeighbourOnTheStartNodeIsReportedAndCannotBeAFirstStep) {
  PlaneGraph g;
  const node a = g.at(0, 0);
  const node b = g.at(0, 0);
  g.graph->addEdge(a, b);

  CaptureStream out(std::cout);
  EXPECT_THROW(findContours(g.graph.get()), RunStopped);
  EXPECT_EQ(out.text(), "grid error\n");
}

// With two edges the limit is four steps: ab once, then the loop three times.
TEST(FindContours, WalkThatNeverComesBackIsCutAfterTwiceTheEdgeCount) {
  // A loop is listed twice around its node, so the walk, once on it, keeps taking it.
  PlaneGraph g;
  const node a = g.at(0, 0);
  const node b = g.at(1, 0.5f);
  const edge ab = g.graph->addEdge(a, b);
  const edge loop = g.graph->addEdge(b, b);

  CaptureStream out(std::cout);
  EXPECT_EQ(g.contour(), (std::vector<edge>{ab, loop, loop, loop}));
  EXPECT_EQ(out.text(), "ERROR1\nERROR1\n");
}

struct InsideCase {
  const char* what;
  Coord point;
  bool inside;
};

TEST(IsInside, TriangleByTheEvenOddRule) {
  const std::vector<Coord> triangle = {{0, 0}, {4, 0}, {2, 4}};
  const InsideCase cases[] = {
      {"centroid", {2, 4.0f / 3}, true},          {"beyond the right side", {3.5f, 2}, false},
      {"beyond the left side", {0.5f, 2}, false}, {"above the apex", {2, 4.5f}, false},
      {"below the base", {2, -0.5f}, false},      {"just inside the right side", {2.9f, 2}, true},
  };
  CaptureStream out(std::cout);
  for (const InsideCase& c : cases) EXPECT_EQ(isInside(triangle, c.point), c.inside) << c.what;
  EXPECT_EQ(out.text(), "");
}

// At height 2 the outline is crossed at x = 0, 1, 2 and 3. From 1.5 there are two crossings on
// either side, an even number, while from 0.5 there are one and three.
TEST(IsInside, NotchOfAConcavePolygonIsOutside) {
  // A U shape: two towers on a base, the notch between them open at the top.
  const std::vector<Coord> u = {{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}};
  EXPECT_TRUE(isInside(u, Coord(0.5f, 2)));
  EXPECT_TRUE(isInside(u, Coord(2.5f, 2)));
  EXPECT_TRUE(isInside(u, Coord(1.5f, 0.5f)));
  EXPECT_FALSE(isInside(u, Coord(1.5f, 2)));
}

// The point lies on the segment itself, so the answer comes from the number of points and not from
// the geometry.
TEST(IsInside, PolygonOfTwoPointsIsReportedOnceAndHoldsNothing) {
  CaptureStream out(std::cout);
  EXPECT_FALSE(isInside({{0, 0}, {4, 4}}, Coord(1, 1)));
  EXPECT_EQ(out.text(), "poly < 3\n");
}

}  // namespace
}  // namespace landweave
