/*
 * Runs the ring expansion on a small grid, a polygon of corners with spokes to one leaf site
 * inside it, and checks the grid and the rings it leaves behind. The expansion splits the spokes
 * of an inner region, deepest region first, joins the new nodes in a cycle and records them in
 * borderRings. The rings start at the polygon's second corner, so ring node k is compared with
 * corner (k + 1) % 6. Irregular cases are made by editing the grid or the polygon before expand(),
 * and messages are compared exactly, so the capture must be open before that call.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "maplayout/RingFixture.h"
#include "support/CaptureStream.h"

namespace landweave {
namespace {

using syb::Coord;
using syb::edge;
using syb::node;
using test::CaptureStream;
using test::RingFixture;

constexpr float kTolerance = 1e-5f;

void expectNear(const Coord& actual, const Coord& expected, const std::string& what) {
  EXPECT_NEAR(actual.x, expected.x, kTolerance) << what;
  EXPECT_NEAR(actual.y, expected.y, kTolerance) << what;
  EXPECT_NEAR(actual.z, expected.z, kTolerance) << what;
}

// The leaf gets no ring of its own, only the inner node above it does. A ring node has degree 4:
// two halves of its spoke and two ring edges.
TEST(DfsExpand, HexagonRingHasSixNodesHalfwayToTheSiteJoinedInACycle) {
  RingFixture f;
  CaptureStream out(std::cout);
  f.expand();
  EXPECT_EQ(out.text(), "");

  EXPECT_EQ(f.layout->borderRings.count(f.leaf), 0u);
  const std::vector<node> ring = f.ring(f.inner[0]);
  ASSERT_EQ(ring.size(), 6u);
  for (std::size_t k = 0; k < 6; ++k) {
    // The first ring node lies at the polygon's second corner.
    const std::size_t corner = (k + 1) % 6;
    expectNear(f.pos(ring[k]), f.onSpoke(corner, 0.5f), "ring node " + std::to_string(k));
    EXPECT_TRUE(f.from(f.corners[corner], ring[k]).isValid()) << k;
    EXPECT_TRUE(f.from(ring[k], f.leaf).isValid()) << k;
    EXPECT_TRUE(f.from(ring[k], ring[(k + 1) % 6]).isValid()) << k;
    EXPECT_EQ(f.grid()->deg(ring[k]), 4u) << k;
  }
  // Six sides, twelve spoke halves and six ring edges make 24. A spoke left beside its halves, or
  // a ring edge made twice, would raise the count.
  EXPECT_EQ(f.grid()->numberOfEdges(), 6u + 2 * 6u + 6u);
}

// The fraction is measured from the corner towards the site, so a greater starting depth puts the
// ring nearer the site: depth 1 gives (1 + 1) / (1 + 2) = 2/3.
TEST(DfsExpand, RingSitsAtDepthPlusOneOverDepthPlusTwoOfTheSpoke) {
  const struct {
    double depth;
    float fraction;
  } cases[] = {{0.0, 1.0f / 2}, {1.0, 2.0f / 3}, {2.0, 3.0f / 4}};
  for (const auto& c : cases) {
    RingFixture f;
    f.expand(c.depth);
    const std::vector<node> ring = f.ring(f.inner[0]);
    ASSERT_EQ(ring.size(), 6u);
    for (std::size_t k = 0; k < 6; ++k)
      expectNear(f.pos(ring[k]), f.onSpoke((k + 1) % 6, c.fraction),
                 "depth " + std::to_string(c.depth) + " node " + std::to_string(k));
  }
}

// Equal parts come from the order of the splits. The region at depth 2 takes 3/4 of the whole
// spoke, its parent 2/3 of the 3/4 left towards the corner, which is 1/2, and the root 1/2 of
// that, which is 1/4. Working from the root inwards would not give these places.
TEST(DfsExpand, NestedRingsCutEachSpokeIntoFourEqualParts) {
  RingFixture f(6, 3);
  f.expand();
  // The deepest inner node is ringed first (at 3/4), its parent on the shorter edge left
  // to the corner (at 1/2), the root last (at 1/4).
  const float expected[] = {1.0f / 4, 1.0f / 2, 3.0f / 4};
  for (int level = 0; level < 3; ++level) {
    const std::vector<node> ring = f.ring(f.inner[level]);
    ASSERT_EQ(ring.size(), 6u) << level;
    for (std::size_t k = 0; k < 6; ++k) {
      const std::size_t corner = (k + 1) % 6;
      expectNear(f.pos(ring[k]), f.onSpoke(corner, expected[level]),
                 "level " + std::to_string(level) + " node " + std::to_string(k));
      // Only the outermost ring touches the corners. The outer halves of the other rings' spokes
      // are split again by the ring around them.
      if (level == 0) {
        EXPECT_TRUE(f.from(f.corners[corner], ring[k]).isValid()) << k;
      }
    }
  }
  EXPECT_EQ(f.layout->borderRings.size(), 3u);
}

TEST(DfsExpand, FiveThousandNestedRingsStayInOrderEvenlySpacedAlongTheSpoke) {
  // Each ring is placed on the edge left between the corner and the ring inside it: the
  // spacing, 1/5001 of the spoke, is a few hundred float steps at this scale, so rounding
  // piled up from ring to ring would disorder them.
  constexpr int kRegions = 5000;
  RingFixture f(6, kRegions);
  f.expand();
  const float spoke = f.pos(f.corners[1]).dist(f.pos(f.leaf));
  // Starting at 0 makes the first comparison demand that the outermost ring has left the corner.
  float previous = 0;
  for (int level = 0; level < kRegions; ++level) {
    const float distance = f.pos(f.ring(f.inner[level])[0]).dist(f.pos(f.corners[1]));
    ASSERT_GT(distance, previous) << level;
    ASSERT_NEAR(distance, spoke * (level + 1) / (kRegions + 1), 1e-5) << level;
    previous = distance;
  }
}

// A ring closes over a corner it has to skip: without spoke 3, the node at corner 2 (k = 1) is
// joined straight to the one at corner 4 (k = 2).
TEST(DfsExpand, CornerWithoutAnEdgeIntoTheRegionGetsNoRingNode) {
  RingFixture f;
  f.removeEdge(f.spokes[3]);
  f.expand();
  const std::vector<node> ring = f.ring(f.inner[0]);
  ASSERT_EQ(ring.size(), 5u);
  const std::size_t ringedCorners[] = {1, 2, 4, 5, 0};
  for (std::size_t k = 0; k < 5; ++k) {
    expectNear(f.pos(ring[k]), f.onSpoke(ringedCorners[k], 0.5f), "node " + std::to_string(k));
    EXPECT_TRUE(f.from(ring[k], ring[(k + 1) % 5]).isValid()) << k;
  }
}

// The message is only a notice here: five corners print one line and the ring is built as for six,
// with the same halfway positions.
TEST(DfsExpand, PentagonIsReportedAndStillGetsItsRing) {
  RingFixture f(5);
  CaptureStream out(std::cout);
  f.expand();
  EXPECT_EQ(out.text(), "ERROR 3\n");
  const std::vector<node> ring = f.ring(f.inner[0]);
  ASSERT_EQ(ring.size(), 5u);
  for (std::size_t k = 0; k < 5; ++k)
    expectNear(f.pos(ring[k]), f.onSpoke((k + 1) % 5, 0.5f), "node " + std::to_string(k));
}

TEST(DfsExpand, FirstCornersNotAdjacentAbandonTheRing) {
  RingFixture f;
  f.removeEdge(f.sides[0]);
  // Counted after the side is removed, so that equality below means the expansion gave up before
  // it split any spoke.
  const unsigned edgesBefore = f.grid()->numberOfEdges();
  CaptureStream out(std::cout);
  f.expand();
  EXPECT_EQ(out.text(), "TERRIBLE\n");
  EXPECT_EQ(f.layout->borderRings.count(f.inner[0]), 0u);
  EXPECT_EQ(f.grid()->numberOfEdges(), edgesBefore);
}

// Giving up halfway does not undo the splits already made. The nodes stay in the grid, but no ring
// is recorded and no ring edges are added.
TEST(DfsExpand, LaterCornersNotAdjacentLeaveTheRingNodesMadeWithoutRingEdges) {
  RingFixture f;
  f.removeEdge(f.sides[2]);
  const unsigned nodesBefore = f.grid()->numberOfNodes();
  CaptureStream out(std::cout);
  f.expand();
  // Corner 2 has lost its side towards corner 3: its sweep meets the side back to corner 1
  // (the last of its two edges) and splits it too, then corner 3 cannot be reached.
  EXPECT_EQ(out.text(), "UNBEILEVEBALE :0/2\nTERRIBLE\n");
  EXPECT_EQ(f.layout->borderRings.count(f.inner[0]), 0u);
  // One node comes from corner 1's spoke and two from corner 2, on its spoke and on the side back
  // to corner 1.
  ASSERT_EQ(f.grid()->numberOfNodes(), nodesBefore + 3);
  for (unsigned k = nodesBefore; k < f.grid()->numberOfNodes(); ++k)
    EXPECT_EQ(f.grid()->deg(f.grid()->nodes()[k]), 2u) << "a split edge's two halves only";
}

TEST(DfsExpand, SplitEdgesLeaveEveryGraphAndTheNewEdgesTakeTheirPlaces) {
  RingFixture f(6, 1);
  // Copies of the edge orders before the expansion. Each spoke is later replaced in them by its
  // new half, so the comparison tests the place of the new edge around the node as well as its
  // presence.
  std::vector<std::vector<edge>> cornerOrders;
  for (node c : f.corners) cornerOrders.push_back(f.grid()->incidentEdges(c));
  std::vector<edge> siteOrder = f.grid()->incidentEdges(f.leaf);

  f.expand();
  const std::vector<node> ring = f.ring(f.inner[0]);
  ASSERT_EQ(ring.size(), 6u);
  for (std::size_t k = 0; k < 6; ++k) {
    const std::size_t corner = (k + 1) % 6;
    const edge spoke = f.spokes[corner];
    // Asked of each graph separately, since a spoke deleted from the grid alone would still be an
    // element of the others.
    EXPECT_FALSE(f.graph->isElement(spoke));
    EXPECT_FALSE(f.layout->treeGraph->isElement(spoke));
    EXPECT_FALSE(f.grid()->isElement(spoke));
    // The corner's order receives the outer half of the spoke, the site's order the inner half.
    std::replace(cornerOrders[corner].begin(), cornerOrders[corner].end(), spoke,
                 f.from(f.corners[corner], ring[k]));
    std::replace(siteOrder.begin(), siteOrder.end(), spoke, f.from(ring[k], f.leaf));
  }
  for (std::size_t c = 0; c < 6; ++c)
    EXPECT_EQ(f.grid()->incidentEdges(f.corners[c]), cornerOrders[c]) << c;
  EXPECT_EQ(f.grid()->incidentEdges(f.leaf), siteOrder);
}

TEST(DfsExpand, LoopInsideTheRegionAtACornerIsNotSplit) {
  RingFixture f;
  // Embedded at angle 0, the loop falls between the spoke and the side on to the next
  // corner of the corner at 150 degrees.
  const edge loop = f.grid()->addEdge(f.corners[5], f.corners[5]);
  // The embedding has to be computed again after the loop is added, because the sweep around a
  // corner follows the edge order it sets.
  f.embed();
  f.expand();
  EXPECT_EQ(f.ring(f.inner[0]).size(), 6u);
  EXPECT_TRUE(f.grid()->isElement(loop));
  const std::vector<edge> around = f.grid()->incidentEdges(f.corners[5]);
  // A loop has both ends at this corner and so is listed twice; a count of 1 would mean that one
  // end had been replaced.
  EXPECT_EQ(std::count(around.begin(), around.end(), loop), 2);
}

TEST(DfsExpand, PolygonPointWithoutAGridNodeIsReportedAndLeftOut) {
  RingFixture f;
  std::vector<Coord> polygon = f.polygon;
  // The extra point goes in second, where the ring starts. Once it is left out, the old second
  // corner is second again, so the expected positions are those of the plain hexagon.
  polygon.insert(polygon.begin() + 1, Coord(5, 5, 0));
  f.layout->polygonCoords->setNodeValue(f.inner[0], polygon);
  CaptureStream out(std::cout);
  f.expand();
  EXPECT_EQ(out.text(), "ERR1");
  const std::vector<node> ring = f.ring(f.inner[0]);
  ASSERT_EQ(ring.size(), 6u);
  for (std::size_t k = 0; k < 6; ++k)
    expectNear(f.pos(ring[k]), f.onSpoke((k + 1) % 6, 0.5f), "node " + std::to_string(k));
}

TEST(DfsExpand, CornerWithSevenEdgesIsReportedAndItsOutsideEdgesStay) {
  RingFixture f;
  // Four more edges leave the top corner away from the region.
  std::vector<edge> outside;
  // Two sides and the spoke are already there, so these four bring the corner to seven edges.
  for (float x : {-0.6f, -0.2f, 0.2f, 0.6f}) {
    const node n = f.gridNode(x, 3);
    outside.push_back(f.grid()->addEdge(f.corners[0], n));
  }
  f.embed();
  CaptureStream out(std::cout);
  f.expand();
  EXPECT_EQ(out.text(), "ERR2");
  EXPECT_EQ(f.ring(f.inner[0]).size(), 6u);
  for (edge e : outside) EXPECT_TRUE(f.grid()->isElement(e));
}

TEST(CheckAllPolygons, ClearsEverySelectionAndKeepsThePolygons) {
  RingFixture f;
  auto* selection = f.graph->getProperty<syb::BooleanProperty>("viewSelection");
  // One selected node is in the tree and one only in the grid, and the loop below covers the whole
  // graph, so clearing just one of the two kinds would fail.
  selection->setNodeValue(f.leaf, true);
  selection->setNodeValue(f.corners[2], true);
  f.layout->checkAllPolygons();
  for (node n : f.graph->nodes()) EXPECT_FALSE(selection->getNodeValue(n)) << n;
  const std::vector<Coord>& kept = f.layout->polygonCoords->getNodeValue(f.inner[0]);
  ASSERT_EQ(kept.size(), f.polygon.size());
  for (std::size_t k = 0; k < kept.size(); ++k) EXPECT_TRUE(exactlyEqual(kept[k], f.polygon[k]));
}

}  // namespace
}  // namespace landweave
