/*
 * Exercises geoDraw, which lays a tree out along a curve. Walking depth first, it gives each leaf
 * the next curve point and advances the counter, and it puts a parent at the mean of its children,
 * whose positions must therefore be known first. The tests fill curvePoints before the call, start
 * the counter at 0 and read the positions back from the layout property.
 */
#include <gtest/gtest.h>

#include "maplayout/LayoutFixture.h"

namespace landweave {
namespace {

using syb::Coord;
using syb::node;
using test::LayoutFixture;

// Point i is (i, i * i), so x tells which point a leaf took. The squares make a mean differ from
// the curve point at the same x: points 0, 1 and 2 average to (1, 5/3), while point 1 is (1, 1).
std::vector<syb::Vec2f> numberedCurve(unsigned count) {
  std::vector<syb::Vec2f> points;
  for (unsigned i = 0; i < count; ++i) points.emplace_back(float(i), float(i * i));
  return points;
}

TEST(GeoDraw, LeavesTakeConsecutiveCurvePointsAndParentsTheirMean) {
  LayoutFixture f;
  syb::Graph* g = f.graph.get();
  const node root = g->addNode();
  std::vector<node> leaves;
  for (int i = 0; i < 3; ++i) {
    leaves.push_back(g->addNode());
    g->addEdge(root, leaves.back());
  }
  f.layout->curvePoints = numberedCurve(10);
  int counter = 0;
  f.layout->geoDraw(root, g, f.layout->layout, counter);
  // The counter ends at the number of leaves; the root takes no point and seven of the ten stay
  // unused.
  EXPECT_EQ(counter, 3);
  for (int i = 0; i < 3; ++i)
    EXPECT_TRUE(exactlyEqual(f.layout->layout->getNodeValue(leaves[i]), Coord(i, i * i, 0)));
  EXPECT_TRUE(exactlyEqual(f.layout->layout->getNodeValue(root), Coord(1, 5.0f / 3, 0)));
}

TEST(GeoDraw, ChainSitsOnItsOnlyLeaf) {
  LayoutFixture f;
  syb::Graph* g = f.graph.get();
  const node root = g->addNode(), a = g->addNode(), b = g->addNode();
  g->addEdge(root, a);
  g->addEdge(a, b);
  f.layout->curvePoints = numberedCurve(4);
  // Moves the point off the origin, so that a position left at zero cannot pass for a placed one.
  f.layout->curvePoints[0] = syb::Vec2f(2.5f, -1);
  int counter = 0;
  f.layout->geoDraw(root, g, f.layout->layout, counter);
  EXPECT_EQ(counter, 1);
  for (node n : {root, a, b})
    EXPECT_TRUE(exactlyEqual(f.layout->layout->getNodeValue(n), Coord(2.5f, -1, 0)));
}

TEST(GeoDraw, DepthFirstOrderGivesEverySubtreeOneStretch) {
  LayoutFixture f;
  syb::Graph* g = f.graph.get();
  // root -> (x -> x1, x2), y, (z -> z1): leaves in depth-first order x1 x2 y z1.
  const node root = g->addNode(), x = g->addNode(), y = g->addNode(), z = g->addNode();
  // These leaves are created after y and z, so taking points in creation order would give y the
  // first one and fail.
  const node x1 = g->addNode(), x2 = g->addNode(), z1 = g->addNode();
  g->addEdge(root, x);
  g->addEdge(root, y);
  g->addEdge(root, z);
  g->addEdge(x, x1);
  g->addEdge(x, x2);
  g->addEdge(z, z1);
  f.layout->curvePoints = numberedCurve(8);
  int counter = 0;
  f.layout->geoDraw(root, g, f.layout->layout, counter);
  EXPECT_EQ(f.layout->layout->getNodeValue(x1).x, 0);
  EXPECT_EQ(f.layout->layout->getNodeValue(x2).x, 1);
  EXPECT_EQ(f.layout->layout->getNodeValue(y).x, 2);
  EXPECT_EQ(f.layout->layout->getNodeValue(z1).x, 3);
  EXPECT_EQ(f.layout->layout->getNodeValue(x).x, 0.5f);
  // The mean is over the direct children, not the leaves below: (0.5 + 2 + 3) / 3 is about 1.83,
  // whereas the four leaves average 1.5.
  EXPECT_EQ(f.layout->layout->getNodeValue(root).x, (0.5f + 2 + 3) / 3);
}

TEST(GeoDraw, MillionNodeChainDoesNotOverflowTheStack) {
  LayoutFixture f;
  syb::Graph* g = f.graph.get();
  // A walk that recursed once per level would need a million nested calls here. The chain has a
  // single leaf, so two curve points are enough.
  const unsigned length = 1000000;
  g->addNodes(length);
  const std::vector<node> nodes = g->nodes();
  for (unsigned i = 1; i < length; ++i) g->addEdge(nodes[i - 1], nodes[i]);
  f.layout->curvePoints = numberedCurve(2);
  f.layout->curvePoints[0] = syb::Vec2f(7, 8);
  int counter = 0;
  f.layout->geoDraw(nodes.front(), g, f.layout->layout, counter);
  EXPECT_EQ(counter, 1);
  EXPECT_TRUE(exactlyEqual(f.layout->layout->getNodeValue(nodes.front()), Coord(7, 8, 0)));
}

}  // namespace
}  // namespace landweave
