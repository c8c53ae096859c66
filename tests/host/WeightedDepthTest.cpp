/*
 * Runs the "Weighted Depth" algorithm by name on small trees and checks the value it writes for
 * each node: the largest sum of edge weights on a path down to a leaf. Weights come from the
 * "metric" parameter if given, otherwise from "dist", and without either each edge counts one.
 * Most tests build a fresh WeightedTree, weigh its edges, measure and compare depths. Failures
 * must return false and leave a message.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/DataSet.h"
#include "host/Graph.h"
#include "host/Property.h"

namespace syb {
namespace {

constexpr double kTolerance = 1e-12;

// r -> a (2), r -> b (5), a -> c (4), a -> d (1), b -> e (0.5), weights in "dist".
struct WeightedTree {
  // Must stay the first member: the nodes, edges and depth are initialised from it in declaration
  // order, and depth is destroyed before the graph it refers to.
  std::unique_ptr<Graph> g{newGraph()};
  node r = g->addNode(), a = g->addNode(), b = g->addNode(), c = g->addNode(), d = g->addNode(),
       e = g->addNode();
  std::vector<edge> edges = {g->addEdge(r, a), g->addEdge(r, b), g->addEdge(a, c), g->addEdge(a, d),
                             g->addEdge(b, e)};
  //! A depth property on the graph with the empty name, registered nowhere.
  DoubleProperty depth{g.get()};

  // Values pair with edges in the order of their creation, so at least five are needed.
  void weigh(DoubleProperty* weights, const std::vector<double>& values) {
    for (std::size_t i = 0; i < edges.size(); ++i) weights->setEdgeValue(edges[i], values[i]);
  }
  bool measure(Graph* on, DataSet* parameters, std::string& message) {
    return on->applyPropertyAlgorithm("Weighted Depth", &depth, message, nullptr, parameters);
  }
  // Expected depths are listed as r, a, b, c, d, e; a shorter list checks only the first nodes, a
  // longer one would overrun the array.
  void expectDepths(const std::vector<double>& expected) {
    const node order[] = {r, a, b, c, d, e};
    for (std::size_t i = 0; i < expected.size(); ++i)
      EXPECT_NEAR(depth.getNodeValue(order[i]), expected[i], kTolerance) << order[i];
  }
};

TEST(WeightedDepth, DistWeightsGiveTheLongestDownwardPath) {
  WeightedTree t;
  t.weigh(t.g->getProperty<DoubleProperty>("dist"), {2, 5, 4, 1, 0.5});
  std::string message;
  ASSERT_TRUE(t.measure(t.g.get(), nullptr, message)) << message;
  // r: max(2 + 4, 5 + 0.5).
  t.expectDepths({6, 4, 0.5, 0, 0, 0});
}

TEST(WeightedDepth, MetricNamedOrGivenOverridesDist) {
  // The metric is passed as a string, a property pointer and a literal. "dist" is present too, and
  // would give r 6 instead of 11.
  for (int form = 0; form < 3; ++form) {
    WeightedTree t;
    t.weigh(t.g->getProperty<DoubleProperty>("dist"), {2, 5, 4, 1, 0.5});
    DoubleProperty* length = t.g->getProperty<DoubleProperty>("length");
    t.weigh(length, {1, 1, 3, 7, 10});
    DataSet parameters;
    if (form == 0) parameters.set("metric", std::string("length"));
    if (form == 1) parameters.set("metric", length);
    if (form == 2) parameters.set("metric", "length");
    std::string message;
    ASSERT_TRUE(t.measure(t.g.get(), &parameters, message)) << form << message;
    // r: max(1 + 7, 1 + 10).
    t.expectDepths({11, 7, 10, 0, 0, 0});
  }
}

TEST(WeightedDepth, WithoutWeightsEveryEdgeCountsOneAndDistIsNotCreated) {
  WeightedTree t;
  t.g->addEdge(t.c, t.g->addNode());  // c gets a child: r reaches three edges down
  std::string message;
  ASSERT_TRUE(t.measure(t.g.get(), nullptr, message)) << message;
  t.expectDepths({3, 2, 1, 1, 0, 0});
  EXPECT_FALSE(t.g->existProperty("dist"));
}

TEST(WeightedDepth, RunsOnASubtreeWithDistOfAnAncestor) {
  WeightedTree t;
  t.weigh(t.g->getProperty<DoubleProperty>("dist"), {2, 5, 4, 1, 0.5});
  Graph* sub = t.g->addCloneSubGraph("A");
  // Only a, c and d remain, so a becomes the root with max(4, 1) = 4.
  sub->delNode(t.r);
  sub->delNode(t.b);
  sub->delNode(t.e);
  // The marker -1 shows that nodes outside the subgraph are not written.
  t.depth.setAllNodeValue(-1);
  std::string message;
  ASSERT_TRUE(t.measure(sub, nullptr, message)) << message;
  t.expectDepths({-1, 4, -1, 0, 0, -1});
}

TEST(WeightedDepth, OneNodeTreeHasDepthZero) {
  std::unique_ptr<Graph> g(newGraph());
  const node only = g->addNode();
  DoubleProperty depth(g.get());
  // Starting from 5 proves that the zero is written by the algorithm.
  depth.setAllNodeValue(5);
  std::string message;
  ASSERT_TRUE(g->applyPropertyAlgorithm("Weighted Depth", &depth, message));
  EXPECT_EQ(depth.getNodeValue(only), 0.0);
}

TEST(WeightedDepth, FailsWithAMessage) {
  std::string message;
  {
    WeightedTree t;
    // No cycle arises and r stays the only root, so the second parent alone causes the failure.
    t.g->addEdge(t.e, t.a);  // a gets a second parent
    EXPECT_FALSE(t.measure(t.g.get(), nullptr, message));
    EXPECT_EQ(message, "the graph is not a rooted tree");
  }
  {
    std::unique_ptr<Graph> empty(newGraph());
    DoubleProperty depth(empty.get());
    message.clear();
    EXPECT_FALSE(empty->applyPropertyAlgorithm("Weighted Depth", &depth, message));
    EXPECT_EQ(message, "the graph is not a rooted tree");
  }
  {
    WeightedTree t;
    DataSet parameters;
    parameters.set("metric", std::string("missing"));
    message.clear();
    EXPECT_FALSE(t.measure(t.g.get(), &parameters, message));
    EXPECT_NE(message.find("metric"), std::string::npos) << message;
  }
  {
    WeightedTree t;
    LayoutProperty wrong(t.g.get());
    message.clear();
    EXPECT_FALSE(t.g->applyPropertyAlgorithm("Weighted Depth", &wrong, message));
    EXPECT_NE(message.find("double"), std::string::npos) << message;
  }
}

}  // namespace
}  // namespace syb
