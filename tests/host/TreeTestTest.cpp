/*
 * Checks the rooted-tree test on small graphs given as edge lists, on a subgraph and on a very
 * long chain. Each table entry pairs a graph with the expected answer, and build turns its node
 * indices into a real graph. Edge direction matters: a tree has one node without incoming edges,
 * from which the others are reached.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/Graph.h"
#include "host/TreeTest.h"

namespace syb {
namespace {

//! A graph of `nodes` nodes and the given directed edges between node indices.
std::unique_ptr<Graph> build(unsigned nodes,
                             const std::vector<std::pair<unsigned, unsigned>>& edges) {
  std::unique_ptr<Graph> g(newGraph());
  std::vector<node> n;
  g->addNodes(nodes, &n);
  for (auto [s, t] : edges) g->addEdge(n[s], n[t]);
  return g;
}

struct TreeCase {
  std::string name;
  unsigned nodes;
  std::vector<std::pair<unsigned, unsigned>> edges;
  bool tree;
};

class IsTree : public ::testing::TestWithParam<TreeCase> {};

TEST_P(IsTree, RecognisesRootedTrees) {
  const TreeCase& c = GetParam();
  EXPECT_EQ(TreeTest::isTree(build(c.nodes, c.edges).get()), c.tree);
}

// The lambda makes each name part of the test's name, so names must be unique and free of spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, IsTree,
    ::testing::Values(TreeCase{"Empty", 0, {}, false}, TreeCase{"OneNode", 1, {}, true},
                      TreeCase{"RootedStar", 4, {{2, 0}, {2, 1}, {2, 3}}, true},
                      TreeCase{"DeepPath", 4, {{3, 2}, {2, 1}, {1, 0}}, true},
                      TreeCase{"Cycle", 3, {{0, 1}, {1, 2}, {2, 0}}, false},
                      TreeCase{"Forest", 4, {{0, 1}, {2, 3}}, false},
                      TreeCase{"TwoIsolatedNodes", 2, {}, false},
                      TreeCase{"EdgeAgainstTheFlow", 3, {{0, 1}, {2, 1}}, false},
                      // One root and in-degree 1 elsewhere, yet a cycle stands apart from the root.
                      TreeCase{"RootPlusDetachedCycle", 4, {{0, 1}, {2, 3}, {3, 2}}, false},
                      TreeCase{"LoopOnALeaf", 3, {{0, 1}, {0, 2}, {2, 2}}, false},
                      TreeCase{"ParallelEdges", 2, {{0, 1}, {0, 1}}, false}),
    [](const auto& info) { return info.param.name; });

TEST(IsTree, UsesTheSubgraphsOwnEdges) {
  // Node 2 has two incoming edges here. Deleting 1 -> 2 from the clone leaves 0 -> 1 and 0 -> 2, a
  // tree, though the parent graph keeps the edge.
  auto g = build(3, {{0, 1}, {0, 2}, {1, 2}});
  EXPECT_FALSE(TreeTest::isTree(g.get()));
  Graph* sub = g->addCloneSubGraph("sub");
  sub->delEdge(g->existEdge(g->nodes()[1], g->nodes()[2]));
  EXPECT_TRUE(TreeTest::isTree(sub));
}

TEST(IsTree, MillionNodeChainNeedsNoRecursion) {
  std::unique_ptr<Graph> g(newGraph());
  std::vector<node> n;
  g->addNodes(1000000, &n);
  // A walk recursing once per node would go a million calls deep and could exhaust the stack.
  for (std::size_t i = 1; i < n.size(); ++i) g->addEdge(n[i - 1], n[i]);
  EXPECT_TRUE(TreeTest::isTree(g.get()));
  // Closing the chain gives the first node an incoming edge, so no root is left.
  g->addEdge(n.back(), n.front());
  EXPECT_FALSE(TreeTest::isTree(g.get()));
}

}  // namespace
}  // namespace syb
