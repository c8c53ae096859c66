/*
 * Checks how leaf weights become share nodes and how weights are summed up a tree. The share tests
 * build a one-level star, run addShareNodes on a subgraph of it, and read the results from the
 * properties that the root graph and the subgraph have in common. The updateSize tests build plain
 * graphs of their own, one branching and one very deep, and call the summing pass directly.
 */
#include "maplayout/SubtreeWeights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>

namespace landweave {
namespace {

using syb::node;

struct StarTree {
  // Owns the graph; the raw pointers below refer into it, are not deleted here and are valid only
  // as long as it lives.
  std::unique_ptr<syb::Graph> graph{syb::newGraph()};
  syb::Graph* tree = nullptr;
  node root;
  std::vector<node> leaves;
  syb::DoubleProperty* weights = nullptr;
  syb::StringProperty* labels = nullptr;
  syb::StringProperty* leafLabels = nullptr;
  syb::StringProperty* borderLabels = nullptr;

  explicit StarTree(const std::vector<double>& leafWeights) {
    syb::Graph* g = graph.get();
    weights = g->getProperty<syb::DoubleProperty>("size");
    labels = g->getProperty<syb::StringProperty>("viewLabel");
    leafLabels = g->getProperty<syb::StringProperty>("viewLabelPolygon");
    borderLabels = g->getProperty<syb::StringProperty>("borderLabels");
    root = g->addNode();
    labels->setNodeValue(root, "root");
    for (double w : leafWeights) {
      const node leaf = g->addNode();
      g->addEdge(root, leaf);
      weights->setNodeValue(leaf, w);
      // The label is built before the leaf is appended, so the first leaf is "leaf0" and the
      // number equals its index in leaves.
      labels->setNodeValue(leaf, "leaf" + std::to_string(leaves.size()));
      leaves.push_back(leaf);
    }
    // Cloned last, so that the subgraph starts with the root, all leaves and their edges.
    tree = g->addCloneSubGraph("unnamed");
  }

  std::vector<node> addShares(int discretisation) {
    return addShareNodes(tree, root, weights, discretisation, labels, leafLabels, borderLabels);
  }
};

// The expected count is (weight - smallest) / largest * discretisation, cut to a whole number,
// plus one. For weights 1, 2, 4 and 100 that gives 0, 25 and 75, hence 1, 26 and 76 shares; with 1
// the quotients 0.25 and 0.75 are cut to 0, not rounded. Equal, zero or negative weights leave one
// share per leaf. A NaN weight gives its leaf no share and does not disturb the counts of the
// others.
TEST(AddShareNodes, SharesFollowWeightOverLargestWeight) {
  struct Case {
    std::vector<double> weights;
    int discretisation;
    std::vector<unsigned> shares;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<Case> cases = {
      {{1, 2, 4}, 100, {1, 26, 76}},
      {{1, 2, 4}, 1, {1, 1, 1}},
      {{3, 3, 3}, 100, {1, 1, 1}},
      {{0, 0, 0}, 100, {1, 1, 1}},
      {{-1, -2, -4}, 100, {1, 1, 1}},
      {{1, nan, 4}, 100, {1, 0, 76}},
  };
  for (const Case& c : cases) {
    StarTree star(c.weights);
    const std::vector<node> shares = star.addShares(c.discretisation);
    unsigned total = 0;
    for (std::size_t i = 0; i < star.leaves.size(); ++i) {
      EXPECT_EQ(star.tree->outdeg(star.leaves[i]), c.shares[i])
          << "leaf " << i << " with discretisation " << c.discretisation;
      total += c.shares[i];
    }
    EXPECT_EQ(shares.size(), total);
    for (node s : shares) {
      // A share has to be in the subgraph and in the graph above it.
      EXPECT_TRUE(star.tree->isElement(s));
      EXPECT_TRUE(star.graph->isElement(s));
      EXPECT_EQ(star.tree->outdeg(s), 0u);
    }
  }
}

TEST(AddShareNodes, SharesAreInCreationOrderUnderTheirLeaf) {
  StarTree star({1, 2});
  const std::vector<node> shares = star.addShares(4);
  // k = 0 and 2: one share under the first leaf, then three under the second.
  ASSERT_EQ(shares.size(), 4u);
  EXPECT_EQ(syb::toVector(star.graph->getInNodes(shares[0])), std::vector<node>{star.leaves[0]});
  for (int i = 1; i < 4; ++i) {
    EXPECT_EQ(syb::toVector(star.graph->getInNodes(shares[i])),
              std::vector<node>{star.leaves[1]});
    EXPECT_LT(shares[i - 1].id, shares[i].id);
  }
}

// The root gets 1 + 2 + 4 = 7, so the 103 share nodes add nothing to the sum. An inner node's
// label goes to the border labels, a leaf's to the leaf labels.
TEST(AddShareNodes, CopiesLabelsAndSumsWeights) {
  StarTree star({1, 2, 4});
  star.addShares(100);
  EXPECT_DOUBLE_EQ(star.weights->getNodeValue(star.root), 7.0);
  EXPECT_EQ(star.borderLabels->getNodeValue(star.root), "root");
  EXPECT_EQ(star.leafLabels->getNodeValue(star.root), "");
  for (std::size_t i = 0; i < star.leaves.size(); ++i) {
    EXPECT_EQ(star.leafLabels->getNodeValue(star.leaves[i]), "leaf" + std::to_string(i));
    EXPECT_EQ(star.borderLabels->getNodeValue(star.leaves[i]), "");
  }
}

// With no children the root counts as a leaf: it gets a share and a leaf label, and its weight 5
// is not replaced by an empty sum of 0.
TEST(AddShareNodes, LoneRootIsALeafAndKeepsItsWeight) {
  StarTree star({});
  star.weights->setNodeValue(star.root, 5.0);
  const std::vector<node> shares = star.addShares(100);
  EXPECT_EQ(shares.size(), 1u);
  EXPECT_DOUBLE_EQ(star.weights->getNodeValue(star.root), 5.0);
  EXPECT_EQ(star.leafLabels->getNodeValue(star.root), "root");
}

TEST(UpdateSize, InnerNodesHoldTheirSubtreeSums) {
  std::unique_ptr<syb::Graph> g(syb::newGraph());
  auto* w = g->getProperty<syb::DoubleProperty>("size");
  const node root = g->addNode(), a = g->addNode(), b = g->addNode();
  const node a1 = g->addNode(), a2 = g->addNode();
  g->addEdge(root, a);
  g->addEdge(root, b);
  g->addEdge(a, a1);
  g->addEdge(a, a2);
  w->setNodeValue(a1, 1.5);
  w->setNodeValue(a2, 2.5);
  w->setNodeValue(b, 10);
  w->setNodeValue(a, 100);  // an inner node's own value is replaced
  // Children have to be summed before their parent: a becomes 1.5 + 2.5 = 4, then root 4 + 10 =
  // 14. Taking a's old 100 would give 110.
  updateSize(g.get(), root, w);
  EXPECT_DOUBLE_EQ(w->getNodeValue(a), 4.0);
  EXPECT_DOUBLE_EQ(w->getNodeValue(root), 14.0);
  EXPECT_DOUBLE_EQ(w->getNodeValue(b), 10.0);
}

// A recursive sum would need one stack frame per node of the chain; the weight of the last node
// has to travel all the way to the first.
TEST(UpdateSize, MillionNodeChainDoesNotOverflowTheStack) {
  std::unique_ptr<syb::Graph> g(syb::newGraph());
  auto* w = g->getProperty<syb::DoubleProperty>("size");
  const unsigned length = 1000000;
  g->addNodes(length);
  const std::vector<node>& nodes = g->nodes();
  for (unsigned i = 1; i < length; ++i) g->addEdge(nodes[i - 1], nodes[i]);
  w->setNodeValue(nodes.back(), 3.0);
  updateSize(g.get(), nodes.front(), w);
  EXPECT_DOUBLE_EQ(w->getNodeValue(nodes.front()), 3.0);
}

}  // namespace
}  // namespace landweave
