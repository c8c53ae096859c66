#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "host/Graph.h"
#include "host/PlanarityTest.h"
#include "host/Property.h"
#include "host/Threads.h"
#include "support/EdgeListGraph.h"

namespace syb {
namespace {

using test::Pairs;

struct Map : test::EdgeListGraph {
  using EdgeListGraph::EdgeListGraph;
  //! Sets the cyclic order of node v to the edges of the given indices.
  void rotate(unsigned v, const std::vector<unsigned>& order) {
    std::vector<edge> edges;
    for (unsigned i : order) edges.push_back(e[i]);
    g->setEdgeOrder(n[v], edges);
  }
  //! Orders every node's edges by the angles of a straight-line drawing.
  void draw(const std::vector<Coord>& positions) {
    LayoutProperty layout(g.get());
    for (std::size_t i = 0; i < positions.size(); ++i) layout.setNodeValue(n[i], positions[i]);
    layout.computeEmbedding(g.get());
  }
  bool planar() const { return PlanarityTest::isPlanarEmbedding(g.get()); }
};

Pairs complete(unsigned k) {
  Pairs edges;
  for (unsigned i = 0; i < k; ++i)
    for (unsigned j = i + 1; j < k; ++j) edges.emplace_back(i, j);
  return edges;
}

std::vector<Coord> regularPolygon(unsigned k) {
  std::vector<Coord> points;
  for (unsigned i = 0; i < k; ++i)
    points.emplace_back(std::cos(6.2831853f * i / k), std::sin(6.2831853f * i / k));
  return points;
}

TEST(IsPlanarEmbedding, K4DrawnWithoutCrossingIsPlanarAndOneReversedRotationIsNot) {
  Map k4(4, complete(4));  // edges 0:01 1:02 2:03 3:12 4:13 5:23
  k4.draw({{0, 0}, {0, 10}, {-10, -6}, {10, -6}});
  EXPECT_TRUE(k4.planar());
  // A degree-3 node has two cyclic orders; K4 is 3-connected, so with the others fixed only
  // the drawn one is planar.
  const std::vector<edge> drawn = k4.g->incidentEdges(k4.n[0]);
  k4.g->setEdgeOrder(k4.n[0], {drawn[1], drawn[0], drawn[2]});
  EXPECT_FALSE(k4.planar());
  // Mirroring every node gives the mirror image, planar again.
  for (node v : k4.n) {
    std::vector<edge> order = k4.g->incidentEdges(v);
    std::reverse(order.begin(), order.end());
    k4.g->setEdgeOrder(v, order);
  }
  k4.g->setEdgeOrder(k4.n[0], {drawn[2], drawn[1], drawn[0]});
  EXPECT_TRUE(k4.planar());
}

TEST(IsPlanarEmbedding, K5AndK33AreNeverPlanar) {
  Pairs k33;
  for (unsigned i = 0; i < 3; ++i)
    for (unsigned j = 3; j < 6; ++j) k33.emplace_back(i, j);
  std::mt19937 random(7);
  for (const auto& [nodes, edges] : {std::pair{5u, complete(5)}, std::pair{6u, k33}}) {
    Map map(nodes, edges);
    map.draw(regularPolygon(nodes));
    EXPECT_FALSE(map.planar()) << nodes << " nodes, drawn";
    for (int round = 0; round < 20; ++round) {
      for (node v : map.n) {
        std::vector<edge> order = map.g->incidentEdges(v);
        std::shuffle(order.begin(), order.end(), random);
        map.g->setEdgeOrder(v, order);
      }
      EXPECT_FALSE(map.planar()) << nodes << " nodes, round " << round;
    }
  }
}

TEST(IsPlanarEmbedding, TreesCyclesAndEmptyGraphsArePlanar) {
  EXPECT_TRUE(Map(0, {}).planar());
  EXPECT_TRUE(Map(1, {}).planar());
  EXPECT_TRUE(Map(3, {}).planar());
  Map star(5, {{0, 1}, {0, 2}, {0, 3}, {0, 4}});
  star.rotate(0, {2, 0, 3, 1});
  EXPECT_TRUE(star.planar());
  EXPECT_TRUE(Map(4, {{0, 1}, {1, 2}, {2, 3}, {3, 0}}).planar());
}

TEST(IsPlanarEmbedding, LoopsArePlanarUnlessTheyInterleaveOtherEdges) {
  EXPECT_TRUE(Map(1, {{0, 0}}).planar());
  // Node 0: a loop (edge 2) and two parallel edges to node 1.
  Map nested(2, {{0, 1}, {0, 1}, {0, 0}});
  nested.rotate(0, {2, 2, 0, 1});
  EXPECT_TRUE(nested.planar());
  // The loop's two ends separate the parallel edges, which meet again at node 1: a torus.
  Map interleaved(2, {{0, 1}, {0, 1}, {0, 0}});
  interleaved.rotate(0, {2, 0, 2, 1});
  EXPECT_FALSE(interleaved.planar());
}

TEST(IsPlanarEmbedding, ThreeParallelEdgesNeedOppositeOrdersAtTheirEnds) {
  // Drawn in the plane, edges leaving u counter-clockwise as a, b, c arrive at v as a, c, b.
  Map opposite(2, {{0, 1}, {0, 1}, {0, 1}});
  opposite.rotate(1, {0, 2, 1});
  EXPECT_TRUE(opposite.planar());
  Map same(2, {{0, 1}, {0, 1}, {0, 1}});
  EXPECT_FALSE(same.planar());
}

TEST(IsPlanarEmbedding, EachComponentMustBePlanar) {
  // A drawn K4 on nodes 0-3, a triangle on 4-6, an isolated node 7.
  Pairs edges = complete(4);
  for (auto [s, t] : Pairs{{4, 5}, {5, 6}, {6, 4}}) edges.emplace_back(s, t);
  Map map(8, edges);
  map.draw({{0, 0}, {0, 10}, {-10, -6}, {10, -6}, {20, 0}, {30, 0}, {25, 5}, {50, 50}});
  EXPECT_TRUE(map.planar());
  // A second K4 whose rotation at one node is reversed: no longer planar overall.
  Map twice(8, [] {
    Pairs two = complete(4);
    for (auto [s, t] : complete(4)) two.emplace_back(s + 4, t + 4);
    return two;
  }());
  const std::vector<Coord> k4 = {{0, 0}, {0, 10}, {-10, -6}, {10, -6}};
  std::vector<Coord> positions = k4;
  for (const Coord& p : k4) positions.push_back(p + Coord(100, 0));
  twice.draw(positions);
  EXPECT_TRUE(twice.planar());
  std::vector<edge> order = twice.g->incidentEdges(twice.n[4]);
  std::swap(order[0], order[1]);
  twice.g->setEdgeOrder(twice.n[4], order);
  EXPECT_FALSE(twice.planar());
}

TEST(IsPlanarEmbedding, SubgraphIsJudgedOnItsOwnEdges) {
  // K5 with node 4 far outside: the K4 on nodes 0-3 is drawn without crossing.
  Map map(5, complete(5));
  map.draw({{0, 0}, {0, 10}, {-10, -6}, {10, -6}, {0, 100}});
  EXPECT_FALSE(map.planar());
  Graph* sub = map.g->addCloneSubGraph("sub");
  sub->delNode(map.n[4]);
  EXPECT_TRUE(PlanarityTest::isPlanarEmbedding(sub));
}

TEST(IsPlanarEmbedding, DrawnTriangulatedLatticeIsPlanar) {
  const unsigned side = 120;
  Pairs edges;
  std::vector<Coord> positions;
  for (unsigned i = 0; i < side; ++i)
    for (unsigned j = 0; j < side; ++j) {
      const unsigned v = i * side + j;
      positions.emplace_back(float(j), float(i));
      if (j + 1 < side) edges.emplace_back(v, v + 1);
      if (i + 1 < side) edges.emplace_back(v, v + side);
      if (i + 1 < side && j + 1 < side) edges.emplace_back(v + side + 1, v);
    }
  Map lattice(side * side, edges);
  lattice.draw(positions);
  EXPECT_TRUE(lattice.planar());
}

// Big enough for the test to be split over threads: two drawn lattices side by side, then
// isolated nodes. Every count (faces, components with edges, isolated nodes) enters the
// answer, so a miscount on any thread count turns the planar map into a non-planar one.
TEST(IsPlanarEmbedding, LargeMapsGetOneAnswerOnAnyThreadCount) {
  const unsigned side = 300;
  const unsigned isolated = 5;
  Pairs edges;
  std::vector<Coord> positions;
  for (unsigned copy = 0; copy < 2; ++copy)
    for (unsigned i = 0; i < side; ++i)
      for (unsigned j = 0; j < side; ++j) {
        const unsigned v = copy * side * side + i * side + j;
        positions.emplace_back(float(j + copy * 2 * side), float(i));
        if (j + 1 < side) edges.emplace_back(v, v + 1);
        if (i + 1 < side) edges.emplace_back(v, v + side);
        if (i + 1 < side && j + 1 < side) edges.emplace_back(v + side + 1, v);
      }
  for (unsigned k = 0; k < isolated; ++k) positions.emplace_back(-10.0f - float(k), -10.0f);
  Map map(2 * side * side + isolated, edges);
  map.draw(positions);
  const node inner = map.n[side * side / 2 + side / 2];
  const std::vector<edge> drawn = map.g->incidentEdges(inner);
  for (unsigned threads : {1u, 2u, 8u}) {
    setThreadCount(threads);
    map.g->setEdgeOrder(inner, drawn);
    EXPECT_TRUE(map.planar()) << threads << " threads";
    std::vector<edge> swapped = drawn;
    std::swap(swapped[0], swapped[1]);
    map.g->setEdgeOrder(inner, swapped);
    EXPECT_FALSE(map.planar()) << threads << " threads";
  }
  setThreadCount(0);
}

}  // namespace
}  // namespace syb
