/*
 * Checks the node order, ids and incidence lists of VectorGraph through additions and removals,
 * and the values of node properties allocated on it. Each test builds its own small graph, so none
 * depends on another.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/VectorGraph.h"

namespace syb {
namespace {

using Nodes = std::vector<node>;
using Edges = std::vector<edge>;

TEST(VectorGraph, DelNodeMovesTheLastNodeIntoItsPlaceAndDropsItsEdges) {
  VectorGraph g;
  Nodes n;
  for (int i = 0; i < 4; ++i) n.push_back(g.addNode());
  const edge a = g.addEdge(n[0], n[1]);
  const edge b = g.addEdge(n[1], n[2]);
  const edge c = g.addEdge(n[2], n[3]);
  // Slot 0 is refilled from the end instead of the rest shifting down: n0 n1 n2 n3 becomes n3 n1
  // n2.
  g.delNode(n[0]);
  EXPECT_EQ(g.nodes(), (Nodes{n[3], n[1], n[2]}));
  EXPECT_EQ(g[0], n[3]);
  EXPECT_FALSE(g.isElement(n[0]));
  EXPECT_FALSE(g.isElement(a));
  EXPECT_TRUE(g.isElement(b));
  EXPECT_EQ(g.numberOfNodes(), 3u);
  EXPECT_EQ(g.numberOfEdges(), 2u);
  EXPECT_EQ(g.star(n[1]), Edges{b});
  // Ids are never reused.
  EXPECT_EQ(g.addNode().id, 4u);
  EXPECT_EQ(g.addEdge(n[3], n[1]).id, c.id + 1);
}

TEST(VectorGraph, LoopsCountTwiceAndEdgeRemovalKeepsTheOrder) {
  VectorGraph g;
  const node a = g.addNode();
  const node b = g.addNode();
  const edge e1 = g.addEdge(a, b);
  const edge loop = g.addEdge(a, a);
  const edge e2 = g.addEdge(b, a);
  // The loop is incident twice: 1 for e1, 2 for loop and 1 for e2 make 4.
  EXPECT_EQ(g.deg(a), 4u);
  EXPECT_EQ(g.star(a), (Edges{e1, loop, loop, e2}));
  EXPECT_EQ(toVector(g.getInOutNodes(a)), (Nodes{b, a, a, b}));
  g.delEdge(loop);
  EXPECT_EQ(g.star(a), (Edges{e1, e2}));
  EXPECT_EQ(g.opposite(e2, a), b);
  EXPECT_EQ(g.source(e2), b);
  EXPECT_EQ(g.target(e2), a);
}

TEST(VectorGraph, NodePropertyAllocatesToDefaultsAndGrows) {
  VectorGraph g;
  const node a = g.addNode();
  const node b = g.addNode();
  NodeProperty<int> value;
  g.alloc(value);
  EXPECT_EQ(value.get(b), 0);
  value[a] = 7;
  EXPECT_EQ(value.get(a), 7);
  // This node comes after alloc, so the property must cover it without a second alloc.
  const node c = g.addNode();
  EXPECT_EQ(value.get(c), 0);
  value.set(c, 3);
  EXPECT_EQ(value[c], 3);
  value.setAll(1);
  EXPECT_EQ(value.get(a), 1);
  EXPECT_EQ(value.get(c), 1);
}

}  // namespace
}  // namespace syb
