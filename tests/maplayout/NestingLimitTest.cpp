/*
 * Checks two measures of nesting: how deep the deepest node with children lies in a tree, and how
 * deep a nesting a curve of map points allows.
 */
#include "maplayout/NestingLimit.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "oracle/GosperCurve.h"

namespace landweave {
namespace {

TEST(DeepestInnerDepth, IsTheDepthOfTheDeepestNodeWithChildren) {
  const struct {
    const char* label;
    unsigned nodes;
    std::vector<std::pair<unsigned, unsigned>> edges;
    // Depth counts edges from the root. In the chain 0-1-2-3 node 2 is the last with a child,
    // which gives 2; -1 means that no node has children, so the type must be signed.
    long expected;
  } cases[] = {
      {"one node", 1, {}, -1},
      {"star", 4, {{0, 1}, {0, 2}, {0, 3}}, 0},
      {"chain of four", 4, {{0, 1}, {1, 2}, {2, 3}}, 2},
      {"deep branch beside a leaf", 5, {{0, 1}, {0, 2}, {2, 3}, {3, 4}}, 2},
  };
  for (const auto& c : cases) {
    std::unique_ptr<syb::Graph> g(syb::newGraph());
    g->addNodes(c.nodes);
    const std::vector<syb::node> nodes = g->nodes();
    for (const auto& [s, t] : c.edges) g->addEdge(nodes[s], nodes[t]);
    EXPECT_EQ(deepestInnerDepth(g.get(), nodes[0]), c.expected) << c.label;
  }
}

TEST(DeepestNestingAllowed, TensOfThousandsOnASmallMapFewerOnALargerOne) {
  std::vector<syb::Vec2f> small, large;
  GosperCurve::createCurve(3, small);
  GosperCurve::createCurve(6, large);
  // The second argument repeats the value the curve was created with.
  const long onSmall = deepestNestingAllowed(small, 3);
  const long onLarge = deepestNestingAllowed(large, 6);
  // A chain of five thousand maps on the smallest map; a million does not.
  EXPECT_GT(onSmall, 5000);
  EXPECT_LT(onSmall, 1000000);
  EXPECT_LT(onLarge, onSmall);
  EXPECT_GT(onLarge, 0);
}

}  // namespace
}  // namespace landweave
