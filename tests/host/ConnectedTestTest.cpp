/*
 * Checks connectivity with edges taken as undirected, on whole graphs and on a subgraph that lacks
 * an edge its parent has. An empty graph counts as connected. The last test is about depth as much
 * as the answer.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/ConnectedTest.h"
#include "host/Graph.h"

namespace syb {
namespace {

TEST(IsConnected, EmptyAndSingleNodeGraphsAreConnected) {
  std::unique_ptr<Graph> g(newGraph());
  EXPECT_TRUE(ConnectedTest::isConnected(g.get()));
  g->addNode();
  EXPECT_TRUE(ConnectedTest::isConnected(g.get()));
  g->addNode();
  EXPECT_FALSE(ConnectedTest::isConnected(g.get()));
}

TEST(IsConnected, DirectionsAreIgnored) {
  std::unique_ptr<Graph> g(newGraph());
  std::vector<node> n;
  g->addNodes(4, &n);
  // 0 -> 1 <- 2 -> 3 <- 0: no node reaches all others along directions.
  g->addEdge(n[0], n[1]);
  g->addEdge(n[2], n[1]);
  g->addEdge(n[2], n[3]);
  EXPECT_TRUE(ConnectedTest::isConnected(g.get()));
}

TEST(IsConnected, SubgraphWithoutTheBridgeFallsApart) {
  std::unique_ptr<Graph> g(newGraph());
  std::vector<node> n;
  g->addNodes(4, &n);
  g->addEdge(n[0], n[1]);
  const edge bridge = g->addEdge(n[1], n[2]);
  g->addEdge(n[2], n[3]);
  // The loop leaves the subgraph with three edges on four nodes, as many as a tree has, so
  // counting edges would wrongly call it connected.
  g->addEdge(n[3], n[3]);
  Graph* sub = g->addCloneSubGraph("sub");
  sub->delEdge(bridge);
  EXPECT_TRUE(ConnectedTest::isConnected(g.get()));
  EXPECT_FALSE(ConnectedTest::isConnected(sub));
}

TEST(IsConnected, MillionNodeChainNeedsNoRecursion) {
  std::unique_ptr<Graph> g(newGraph());
  std::vector<node> n;
  g->addNodes(1000000, &n);
  // The chain is a single path, so a recursive search from one end would need a million nested
  // calls.
  for (std::size_t i = 1; i < n.size(); ++i) g->addEdge(n[i], n[i - 1]);
  EXPECT_TRUE(ConnectedTest::isConnected(g.get()));
  g->addNode();
  EXPECT_FALSE(ConnectedTest::isConnected(g.get()));
}

}  // namespace
}  // namespace syb
