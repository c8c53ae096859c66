#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maplayout/LayoutFixture.h"
#include "support/CaptureStream.h"

namespace landweave {
namespace {

using syb::Coord;
using syb::node;
using test::CaptureStream;
using test::LayoutFixture;

//! A root with one inner child above one leaf; the grid is built by each test and the
//! rings are handed in as the border step would leave them.
struct BandFixture : LayoutFixture {
  node root, middle, leaf;

  BandFixture() {
    root = graph->addNode();
    middle = graph->addNode();
    leaf = graph->addNode();
    graph->addEdge(root, middle);
    graph->addEdge(middle, leaf);
    makeSubgraphs();
  }

  syb::Graph* grid() const { return layout->gridGraph; }
  void link(node a, node b) { grid()->addEdge(a, b); }
  void embed() { layout->layout->computeEmbedding(grid()); }
  Coord pos(node n) const { return layout->layout->getNodeValue(n); }
  void cycle(const std::vector<node>& nodes) {
    for (std::size_t k = 0; k < nodes.size(); ++k) link(nodes[k], nodes[(k + 1) % nodes.size()]);
  }

  std::vector<Coord> coords(const char* name, node n) {
    return graph->getProperty<syb::CoordVectorProperty>(name)->getNodeValue(n);
  }
  std::vector<bool> flags(node n) {
    return graph->getProperty<syb::BooleanVectorProperty>("viewTrianglesBorder")->getNodeValue(n);
  }
  std::vector<Coord> positions(const std::vector<node>& nodes) const {
    std::vector<Coord> out;
    for (node n : nodes) out.push_back(pos(n));
    return out;
  }
};

void expectSame(const std::vector<Coord>& actual, const std::vector<Coord>& expected,
                const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t k = 0; k < actual.size(); ++k)
    EXPECT_TRUE(exactlyEqual(actual[k], expected[k]))
        << what << " point " << k << ": " << actual[k] << " instead of " << expected[k];
}

//! A clockwise ring of four nodes on a square and the boundary square around it, each ring
//! node joined to its boundary corner and, across the quad to its clockwise neighbour, to
//! the next boundary corner: the strip between the squares is triangulated.
struct SquareBand : BandFixture {
  std::vector<node> ring, boundary;

  SquareBand() {
    const float corners[4][2] = {{-1, 1}, {1, 1}, {1, -1}, {-1, -1}};
    for (const auto& c : corners) ring.push_back(gridNode(c[0], c[1]));
    for (const auto& c : corners) boundary.push_back(gridNode(2 * c[0], 2 * c[1]));
    cycle(ring);
    cycle(boundary);
    for (int k = 0; k < 4; ++k) {
      link(ring[k], boundary[k]);
      link(ring[k], boundary[(k + 1) % 4]);
    }
    embed();
    layout->borderRings[root] = ring;
  }
};

TEST(BuildBorderBands, SquareStripGivesTwoTrianglesPerRingNodeAndTheBoundaryAsPolygon) {
  SquareBand f;
  CaptureStream out(std::cout);
  f.layout->buildBorderBands();
  EXPECT_EQ(out.text(), "");

  const auto& r = f.ring;
  const auto& t = f.boundary;
  // Ring node b = r[j] with next ring node r[j + 1]: the fan from the previous ring node's
  // side, (b, t[j + 1], t[j]), then (b, r[j + 1], t[j + 1]); the walk starts at r[1].
  std::vector<node> corners;
  std::vector<bool> flags;
  for (int i = 0; i < 4; ++i) {
    const int j = (i + 1) % 4;
    const int next = (j + 1) % 4;
    corners.insert(corners.end(), {r[j], t[next], t[j], r[j], r[next], t[next]});
    flags.insert(flags.end(), {true, false, false, true, true, false});
  }
  expectSame(f.coords("viewTriangles", f.root), f.positions(corners), "triangles");
  EXPECT_EQ(f.flags(f.root), flags);

  EXPECT_EQ(f.layout->outerRings.at(f.root), (std::vector<node>{t[1], t[2], t[3], t[0], t[1]}));
  // The closing entry repeats the first and is left out.
  expectSame(f.coords("viewPolygonCoords", f.root), f.positions({t[1], t[2], t[3], t[0]}),
             "polygon");
  expectSame(f.coords("viewPolygonCoords2", f.root), f.positions(r), "ring polygon");
}

TEST(BuildBorderBands, ConsecutiveBoundaryNodesAtOnePositionGiveOnePoint) {
  const struct {
    float offset;
    std::size_t points;
  } cases[] = {{0, 3}, {5e-6f, 3}, {1e-4f, 4}};
  for (const auto& c : cases) {
    SquareBand f;
    // Moved after the embedding: the walk around the ring is unchanged.
    const Coord p = f.pos(f.boundary[2]);
    f.layout->layout->setNodeValue(f.boundary[3], Coord(p.x + c.offset, p.y, p.z));
    f.layout->buildBorderBands();
    EXPECT_EQ(f.coords("viewPolygonCoords", f.root).size(), c.points) << c.offset;
  }
}

//! Three clockwise ring nodes below one boundary node t, all joined to it, and a fourth
//! ring node far below closing the ring.
struct FanBand : BandFixture {
  node t;
  std::vector<node> ring;

  FanBand() {
    t = gridNode(0, 2);
    ring = {gridNode(-0.5f, 1), gridNode(0, 1), gridNode(0.5f, 1), gridNode(0, -1)};
    cycle(ring);
    for (int k = 0; k < 3; ++k) link(t, ring[k]);
    embed();
    layout->borderRings[root] = ring;
  }
};

TEST(BuildBorderBands, BoundaryNodeSharedByConsecutiveRingNodesEntersTheOuterRingOnce) {
  FanBand f;
  f.layout->buildBorderBands();
  const auto& b = f.ring;
  // Each ring node with t between its neighbours gives the triangle (b, next, t); the far
  // node b[3], whose ring neighbours are consecutive around it, gives none.
  const std::vector<node> corners = {b[1], b[2], f.t, b[2], b[3], f.t, b[0], b[1], f.t};
  expectSame(f.coords("viewTriangles", f.root), f.positions(corners), "triangles");
  EXPECT_EQ(f.flags(f.root),
            (std::vector<bool>{true, true, false, true, true, false, true, true, false}));
  EXPECT_EQ(f.layout->outerRings.at(f.root), std::vector<node>{f.t});
  // An outer ring of one entry makes no polygon.
  EXPECT_TRUE(f.coords("viewPolygonCoords", f.root).empty());
  expectSame(f.coords("viewPolygonCoords2", f.root), f.positions(b), "ring polygon");
}

TEST(BuildBorderBands, NodeWithoutARingGetsEmptyBandAndPolygonsAndLeavesKeepTheirs) {
  FanBand f;
  const std::vector<Coord> leafPolygon = {{0, 0}, {0, 1}, {1, 0}};
  f.layout->polygonCoords->setNodeValue(f.middle, {{5, 5}, {5, 6}, {6, 5}});
  f.layout->polygonCoords->setNodeValue(f.leaf, leafPolygon);
  f.layout->buildBorderBands();

  EXPECT_TRUE(f.coords("viewTriangles", f.middle).empty());
  EXPECT_TRUE(f.flags(f.middle).empty());
  EXPECT_TRUE(f.coords("viewPolygonCoords", f.middle).empty());
  EXPECT_TRUE(f.coords("viewPolygonCoords2", f.middle).empty());
  ASSERT_EQ(f.layout->borderRings.count(f.middle), 1u);
  EXPECT_TRUE(f.layout->borderRings.at(f.middle).empty());
  EXPECT_TRUE(f.layout->outerRings.at(f.middle).empty());

  EXPECT_TRUE(f.coords("viewTriangles", f.leaf).empty());
  EXPECT_TRUE(f.flags(f.leaf).empty());
  EXPECT_EQ(f.layout->borderRings.count(f.leaf), 0u);
  expectSame(f.coords("viewPolygonCoords", f.leaf), leafPolygon, "leaf polygon");
}

TEST(BuildBorderBands, RingNodesWithoutEdgesAreReportedAndTheWalksEnd) {
  BandFixture f;
  const std::vector<node> ring = {f.gridNode(0, 0), f.gridNode(1, 0), f.gridNode(0, 1)};
  f.layout->borderRings[f.root] = ring;
  CaptureStream out(std::cout);
  f.layout->buildBorderBands();
  EXPECT_EQ(out.text(), "X_TERRIBLE\nX_TERRIBLE\nX_TERRIBLE\n");
  EXPECT_TRUE(f.coords("viewTriangles", f.root).empty());
  EXPECT_TRUE(f.layout->outerRings.at(f.root).empty());
}

TEST(BuildBorderBands, WalkBackToTheNextRingNodeIsReportedAndTakesItTwice) {
  // b's previous ring node a is not joined to b, so the walk from c comes round to c.
  BandFixture f;
  const node a = f.gridNode(-1, 0);
  const node b = f.gridNode(0, 0);
  const node c = f.gridNode(1, 0);
  const node t = f.gridNode(0, 1);
  f.link(b, c);
  f.link(b, t);
  f.embed();
  f.layout->borderRings[f.root] = {a, b, c};
  CaptureStream out(std::cout);
  f.layout->buildBorderBands();
  // Around b from c: t, then c again. Around c (previous b, next a) and around a no edge
  // leads to the next ring node.
  EXPECT_EQ(out.text(), "X_UNBEILEVEBALE :\nX_TERRIBLE\nX_TERRIBLE\n");
  expectSame(f.coords("viewTriangles", f.root), f.positions({b, t, c, b, c, t}), "triangles");
  EXPECT_EQ(f.layout->outerRings.at(f.root), (std::vector<node>{c, t}));
}

}  // namespace
}  // namespace landweave
