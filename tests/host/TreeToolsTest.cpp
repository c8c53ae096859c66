#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <deque>
#include <memory>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "host/ConnectedTest.h"
#include "host/Graph.h"
#include "host/TreeTest.h"
#include "host/TreeTools.h"
#include "support/EdgeListGraph.h"

namespace syb {
namespace {

using test::Pairs;
using Input = test::EdgeListGraph;

//! Greatest hop distance from `from` to the nodes of `tree`, directions ignored.
unsigned eccentricity(const Graph* tree, node from) {
  std::vector<unsigned> hops(tree->nodeIdBound(), UINT_MAX);
  std::deque<node> queue{from};
  hops[from.id] = 0;
  unsigned far = 0;
  while (!queue.empty()) {
    const node v = queue.front();
    queue.pop_front();
    far = std::max(far, hops[v.id]);
    for (node w : range(tree->getInOutNodes(v)))
      if (hops[w.id] == UINT_MAX) {
        hops[w.id] = hops[v.id] + 1;
        queue.push_back(w);
      }
  }
  return far;
}

//! The tree is a rooted tree on exactly `expected` nodes, rooted at a centre, and every
//! edge of it is an edge of g.
void expectCentredSpanningTree(Graph* g, Graph* tree, const std::set<node>& expected) {
  ASSERT_TRUE(TreeTest::isTree(tree));
  EXPECT_EQ(tree->getSuperGraph(), g);
  EXPECT_EQ(tree->getName(), "spanning tree");
  EXPECT_EQ(std::set<node>(tree->nodes().begin(), tree->nodes().end()), expected);
  for (edge e : tree->edges()) EXPECT_TRUE(g->isElement(e));
  const unsigned rootReach = eccentricity(tree, tree->getSource());
  for (node v : tree->nodes()) EXPECT_LE(rootReach, eccentricity(tree, v)) << v;
}

TEST(ComputeTree, PathOfFiveIsRootedAtItsMiddleWithEdgesPointingAway) {
  // 0 - 1 - 2 - 3 - 4 with mixed directions.
  Input in(5, {{1, 0}, {1, 2}, {3, 2}, {3, 4}});
  Graph* tree = computeTree(in.g.get());
  ASSERT_TRUE(TreeTest::isTree(tree));
  EXPECT_EQ(tree->getSource(), in.n[2]);
  EXPECT_EQ(tree->numberOfEdges(), 4u);
  // The edges were reversed in the root graph: 2 -> 1 -> 0 and 2 -> 3 -> 4.
  const Pairs expected = {{1, 0}, {2, 1}, {2, 3}, {3, 4}};
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(in.g->source(in.e[i]), in.n[expected[i].first]) << i;
    EXPECT_EQ(in.g->target(in.e[i]), in.n[expected[i].second]) << i;
  }
}

TEST(ComputeTree, RootedTreeGetsACloneWithItsRoot) {
  // A path rooted at one end: already a rooted tree, so its root stays though not central.
  Input in(4, {{0, 1}, {1, 2}, {2, 3}});
  Graph* tree = computeTree(in.g.get());
  EXPECT_EQ(tree->getName(), "spanning tree");
  EXPECT_EQ(tree->nodes(), in.g->nodes());
  EXPECT_EQ(tree->edges(), in.g->edges());
  EXPECT_EQ(tree->getSource(), in.n[0]);
}

TEST(ComputeTree, EmptyGraphGivesAnEmptySubgraph) {
  std::unique_ptr<Graph> g(newGraph());
  Graph* tree = computeTree(g.get());
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->getSuperGraph(), g.get());
  EXPECT_EQ(tree->numberOfNodes(), 0u);
}

TEST(ComputeTree, LargestComponentIsChosenTiesGoToTheFirstNode) {
  // Components {0, 5}, {1, 2, 3} (a cycle) and {4, 6, 7}: the first three-node one holds node 1.
  Input in(8, {{0, 5}, {1, 2}, {2, 3}, {3, 1}, {6, 4}, {7, 6}});
  Graph* tree = computeTree(in.g.get());
  expectCentredSpanningTree(in.g.get(), tree, {in.n[1], in.n[2], in.n[3]});
  EXPECT_EQ(tree->numberOfEdges(), 2u);
  // A bigger component elsewhere wins.
  Input bigger(7, {{0, 1}, {2, 3}, {3, 4}, {4, 5}, {5, 6}});
  expectCentredSpanningTree(bigger.g.get(), computeTree(bigger.g.get()),
                            {bigger.n[2], bigger.n[3], bigger.n[4], bigger.n[5], bigger.n[6]});
}

TEST(ComputeTree, SubgraphKeepsTheParentsOrder) {
  Input in(5, {{4, 3}, {3, 2}, {2, 1}, {1, 0}, {0, 4}});
  Graph* tree = computeTree(in.g.get());
  EXPECT_EQ(tree->nodes(), in.g->nodes());
  std::vector<edge> expected;
  for (edge e : in.g->edges())
    if (tree->isElement(e)) expected.push_back(e);
  EXPECT_EQ(tree->edges(), expected);
  EXPECT_EQ(in.g->numberOfEdges(), 5u);  // the edge left out stays in g
}

TEST(ComputeTree, RandomGraphsGetACentredSpanningTree) {
  std::mt19937 random(11);
  for (int round = 0; round < 30; ++round) {
    const unsigned nodes = 2 + random() % 40;
    Pairs edges;
    const unsigned count = random() % (2 * nodes);
    for (unsigned i = 0; i < count; ++i) edges.emplace_back(random() % nodes, random() % nodes);
    Input in(nodes, edges);
    // The expected node set: the largest component, the first one met among equals.
    std::vector<int> component(nodes, -1);
    std::vector<std::set<node>> components;
    for (unsigned s = 0; s < nodes; ++s) {
      if (component[s] != -1) continue;
      components.emplace_back();
      std::vector<unsigned> stack{s};
      component[s] = int(components.size() - 1);
      while (!stack.empty()) {
        const unsigned v = stack.back();
        stack.pop_back();
        components.back().insert(in.n[v]);
        for (auto [a, b] : edges)
          for (auto [from, to] : {std::pair{a, b}, std::pair{b, a}})
            if (from == v && component[to] == -1) {
              component[to] = component[s];
              stack.push_back(to);
            }
      }
    }
    const auto largest =
        std::max_element(components.begin(), components.end(),
                         [](const auto& a, const auto& b) { return a.size() < b.size(); });
    SCOPED_TRACE(round);
    expectCentredSpanningTree(in.g.get(), computeTree(in.g.get()), *largest);
  }
}

TEST(ComputeTree, MillionNodeChainNeedsNoRecursion) {
  std::unique_ptr<Graph> g(newGraph());
  std::vector<node> n;
  g->addNodes(1000001, &n);
  // Alternating directions: not a rooted tree.
  for (std::size_t i = 1; i < n.size(); ++i)
    i % 2 ? g->addEdge(n[i - 1], n[i]) : g->addEdge(n[i], n[i - 1]);
  Graph* tree = computeTree(g.get());
  EXPECT_TRUE(ConnectedTest::isConnected(tree));
  EXPECT_EQ(tree->getSource(), n[500000]);
  EXPECT_EQ(tree->outdeg(n[500000]), 2u);
}

}  // namespace
}  // namespace syb
