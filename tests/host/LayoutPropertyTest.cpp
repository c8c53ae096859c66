#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <random>
#include <utility>
#include <vector>

#include "host/Graph.h"
#include "host/Property.h"

namespace syb {
namespace {

using Edges = std::vector<edge>;

TEST(LayoutComputeEmbedding, OrdersEdgesCounterClockwiseByAngleKeepingTies) {
  std::unique_ptr<Graph> g(newGraph());
  LayoutProperty layout(g.get());
  const node centre = g->addNode();
  layout.setNodeValue(centre, {0, 0});
  // Angles: west pi, south -pi/2, east 0, north pi/2, and a second east end (a tie).
  const Coord ends[] = {{-1, 0}, {0, -2}, {3, 0}, {0, 1}, {5, 0}};
  Edges e;
  for (const Coord& p : ends) {
    const node n = g->addNode();
    layout.setNodeValue(n, p);
    e.push_back(g->addEdge(n, centre));
  }
  layout.computeEmbedding(centre, g.get());
  EXPECT_EQ(g->incidentEdges(centre), (Edges{e[1], e[2], e[4], e[3], e[0]}));
  // Reordering the tie first and embedding again keeps the new tie order.
  g->setEdgeOrder(centre, {e[4], e[2], e[0], e[1], e[3]});
  layout.computeEmbedding(centre, g.get());
  EXPECT_EQ(g->incidentEdges(centre), (Edges{e[1], e[4], e[2], e[3], e[0]}));
}

TEST(LayoutComputeEmbedding, OnASubgraphOrdersOnlyItsEdges) {
  std::unique_ptr<Graph> root(newGraph());
  LayoutProperty layout(root.get());
  const node centre = root->addNode();
  Edges e;
  const Coord ends[] = {{1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  for (const Coord& p : ends) {
    const node n = root->addNode();
    layout.setNodeValue(n, p);
    e.push_back(root->addEdge(centre, n));
  }
  Graph* sub = root->addCloneSubGraph("sub");
  sub->delEdge(e[1]);
  root->setEdgeOrder(centre, {e[2], e[1], e[0], e[3]});
  layout.computeEmbedding(sub);
  // Subgraph slots 0, 2, 3 take south, east, west; e1 stays in slot 1.
  EXPECT_EQ(root->incidentEdges(centre), (Edges{e[3], e[1], e[0], e[2]}));
}

//! The order computeEmbedding must give: edges stably sorted by the atan2 of their
//! directions, computed here independently of the property.
Edges expectedOrder(const Graph* g, const LayoutProperty& layout, node n) {
  std::vector<std::pair<double, edge>> keyed;
  const Coord& c = layout.getNodeValue(n);
  for (edge e : g->incidentEdges(n)) {
    const Coord& o = layout.getNodeValue(g->opposite(e, n));
    keyed.emplace_back(std::atan2(double(o.y) - c.y, double(o.x) - c.x), e);
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  Edges order;
  for (const auto& [angle, e] : keyed) order.push_back(e);
  return order;
}

TEST(LayoutComputeEmbedding, ManyEdgesTiesAndNaNAnglesFollowTheStableSort) {
  // Degrees below and above the insertion-sort limit, with ties that must keep their order.
  // The last graph has ends without a position (NaN angles).
  for (unsigned degree : {8u, 40u}) {
    std::unique_ptr<Graph> g(newGraph());
    LayoutProperty layout(g.get());
    const node centre = g->addNode();
    layout.setNodeValue(centre, {0, 0});
    for (unsigned i = 0; i < degree; ++i) {
      const node m = g->addNode();
      // Each direction twice, once at twice the distance: the same angle exactly.
      const unsigned half = degree / 2;
      const float turn = float((i * 7919u) % half) / float(half) * 6.2831853f;
      const float radius = i < half ? 1.0f : 2.0f;
      layout.setNodeValue(m, {std::cos(turn) * radius, std::sin(turn) * radius});
      if (i % 2)
        g->addEdge(centre, m);
      else
        g->addEdge(m, centre);
    }
    const Edges expected = expectedOrder(g.get(), layout, centre);
    layout.computeEmbedding(centre, g.get());
    EXPECT_EQ(g->incidentEdges(centre), expected) << degree;
  }
  std::unique_ptr<Graph> g(newGraph());
  LayoutProperty layout(g.get());
  const node centre = g->addNode();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const Coord ends[] = {{0, 1}, {nan, 0}, {-1, 0}, {1, 0}, {0, -1}, {nan, nan}, {1, 1}};
  for (const Coord& p : ends) {
    const node m = g->addNode();
    layout.setNodeValue(m, p);
    g->addEdge(centre, m);
  }
  const Edges expected = expectedOrder(g.get(), layout, centre);
  layout.computeEmbedding(centre, g.get());
  EXPECT_EQ(g->incidentEdges(centre), expected);
}

TEST(LayoutComputeEmbedding, AwkwardDirectionsFollowTheStableSortByAtan2) {
  // Directions on and next to the axes, on both sides of the negative x-axis where atan2
  // jumps from pi to -pi, collinear ends at several distances, nearly collinear ones, the
  // centre itself and infinite coordinates, in random order around a far-out centre.
  const float inf = std::numeric_limits<float>::infinity();
  std::mt19937 random(11);
  for (unsigned round = 0; round < 300; ++round) {
    std::unique_ptr<Graph> g(newGraph());
    LayoutProperty layout(g.get());
    const node centre = g->addNode();
    const Coord c(round % 2 ? 1000.5f : 0.0f, round % 3 ? -3000.25f : 0.0f);
    layout.setNodeValue(centre, c);
    std::vector<Coord> pool = {{c.x + 1, c.y},         {c.x - 1, c.y},        {c.x, c.y + 1},
                               {c.x, c.y - 1},         {c.x - 2, c.y},        {c.x + 3, c.y},
                               {c.x - 1, c.y + 1e-3f}, {c.x - 1, c.y - 1e-3f}, {c.x - 2, c.y - 2e-3f},
                               {c.x + 1, c.y + 1},     {c.x + 2, c.y + 2},    {c.x + 4, c.y + 4},
                               {c.x + 1, c.y + 1.0001f}, {c.x, c.y},          {inf, c.y},
                               {c.x, -inf},            {inf, inf},            {-inf, c.y + 1}};
    std::uniform_real_distribution<float> offset(-5, 5);
    for (unsigned k = 0; k < 10; ++k) pool.push_back({c.x + offset(random), c.y + offset(random)});
    std::shuffle(pool.begin(), pool.end(), random);
    const std::size_t degree = 2 + random() % (pool.size() - 1);
    for (std::size_t i = 0; i < degree; ++i) {
      const node m = g->addNode();
      layout.setNodeValue(m, pool[i]);
      if (random() % 2)
        g->addEdge(centre, m);
      else
        g->addEdge(m, centre);
    }
    const Edges expected = expectedOrder(g.get(), layout, centre);
    layout.computeEmbedding(centre, g.get());
    ASSERT_EQ(g->incidentEdges(centre), expected) << "round " << round;
  }
}

TEST(LayoutAngleBefore, TellsTheOrderTheEmbeddingGivesTwoEdges) {
  // Two edges made towards a and then b: the embedding swaps them exactly when b's angle
  // comes first; equal angles keep them as they are.
  const float inf = std::numeric_limits<float>::infinity();
  const Coord c(1000.5f, -3000.25f);
  std::vector<Coord> pool = {{c.x + 1, c.y},          {c.x - 1, c.y},         {c.x, c.y + 1},
                             {c.x, c.y - 1},          {c.x - 2, c.y},         {c.x - 1, c.y + 1e-3f},
                             {c.x - 1, c.y - 1e-3f},  {c.x + 1, c.y + 1},     {c.x + 3, c.y + 3},
                             {c.x + 1, c.y + 1.0001f}, {c.x, c.y},            {inf, c.y},
                             {c.x, -inf}};
  std::mt19937 random(5);
  std::uniform_real_distribution<float> offset(-5, 5);
  for (unsigned k = 0; k < 20; ++k) pool.push_back({c.x + offset(random), c.y + offset(random)});
  unsigned swapped = 0;
  for (const Coord& a : pool)
    for (const Coord& b : pool) {
      std::unique_ptr<Graph> g(newGraph());
      LayoutProperty layout(g.get());
      const node centre = g->addNode(), na = g->addNode(), nb = g->addNode();
      layout.setNodeValue(centre, c);
      layout.setNodeValue(na, a);
      layout.setNodeValue(nb, b);
      const edge ea = g->addEdge(centre, na), eb = g->addEdge(centre, nb);
      layout.computeEmbedding(centre, g.get());
      const bool bFirst = g->incidentEdges(centre) == Edges{eb, ea};
      ASSERT_EQ(LayoutProperty::angleBefore(c, b, a), bFirst)
          << "(" << a.x << "," << a.y << ") then (" << b.x << "," << b.y << ")";
      swapped += bFirst;
    }
  EXPECT_GT(swapped, pool.size());
  const Coord nan(std::numeric_limits<float>::quiet_NaN(), 0);
  EXPECT_FALSE(LayoutProperty::angleBefore(c, nan, pool[0]));
  EXPECT_FALSE(LayoutProperty::angleBefore(c, pool[0], nan));
}

}  // namespace
}  // namespace syb
