#include <gtest/gtest.h>

#include <memory>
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

}  // namespace
}  // namespace syb
