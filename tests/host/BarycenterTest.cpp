#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "host/Graph.h"
#include "host/Property.h"

namespace syb {
namespace {

// Positions are solved in double and stored in float.
constexpr float kTolerance = 1e-4f;

struct Drawing {
  std::unique_ptr<Graph> g{newGraph()};
  LayoutProperty* layout = g->getProperty<LayoutProperty>("viewLayout");
  std::vector<node> n;
  node add(const Coord& p) {
    n.push_back(g->addNode());
    layout->setNodeValue(n.back(), p);
    return n.back();
  }
  edge join(unsigned a, unsigned b) { return g->addEdge(n[a], n[b]); }
  bool relax(Graph* on = nullptr) {
    std::string message;
    return (on ? on : g.get())->applyPropertyAlgorithm("Barycenter", layout, message);
  }
  Coord at(unsigned i) const { return layout->getNodeValue(n[i]); }
};

void expectNear(const Coord& actual, const Coord& expected) {
  EXPECT_NEAR(actual.x, expected.x, kTolerance);
  EXPECT_NEAR(actual.y, expected.y, kTolerance);
  EXPECT_EQ(actual.z, expected.z);
}

TEST(Barycenter, WheelHubMovesToTheMeanOfItsRimAndTheRimStays) {
  Drawing d;
  const std::vector<Coord> rim = {{10, 0, 1}, {3, 8, 2}, {-7, 6, 3}, {-9, -2, 4}, {2, -9, 5}};
  for (const Coord& p : rim) d.add(p);
  d.add({4, 1, 7});  // the hub, node 5
  for (unsigned i = 0; i < 5; ++i) {
    d.join(i, (i + 1) % 5);
    d.join(5, i);
  }
  ASSERT_TRUE(d.relax());
  for (unsigned i = 0; i < 5; ++i) EXPECT_TRUE(exactlyEqual(d.at(i), rim[i])) << i;
  expectNear(d.at(5), {(10 + 3 - 7 - 9 + 2) / 5.0f, (0 + 8 + 6 - 2 - 9) / 5.0f, 7});
}

// Square corners 0-3 fixed; u (4) joined to the left corners, v (5) to the right ones.
struct TwoInner {
  Drawing d;
  TwoInner() {
    for (const Coord& p : {Coord(0, 0), Coord(4, 0), Coord(4, 4), Coord(0, 4)}) d.add(p);
    d.add({2, 3, -1});
    d.add({1, 1, -2});
    for (unsigned i = 0; i < 4; ++i) d.join(i, (i + 1) % 4);
    d.join(4, 0);
    d.join(3, 4);
    d.join(5, 1);
    d.join(2, 5);
    d.join(4, 5);
  }
};

TEST(Barycenter, TwoInnerNodesSolveTheirCoupledSystem) {
  // 3u = c0 + c3 + v and 3v = c1 + c2 + u give u = (1, 2), v = (3, 2).
  TwoInner t;
  ASSERT_TRUE(t.d.relax());
  expectNear(t.d.at(4), {1, 2, -1});
  expectNear(t.d.at(5), {3, 2, -2});
}

TEST(Barycenter, ParallelEdgesCountTwiceAndLoopsNotAtAll) {
  // With u - c0 doubled and a loop on u: 4u = 2 c0 + c3 + v, 3v = c1 + c2 + u, so
  // u = (8/11, 16/11) and v = (32/11, 20/11).
  TwoInner t;
  t.d.join(4, 0);
  t.d.join(4, 4);
  ASSERT_TRUE(t.d.relax());
  expectNear(t.d.at(4), {8 / 11.0f, 16 / 11.0f, -1});
  expectNear(t.d.at(5), {32 / 11.0f, 20 / 11.0f, -2});
}

TEST(Barycenter, ComponentsWithoutHullNodesAndDuplicatesOfCornersStay) {
  TwoInner t;
  const Coord a(1.5f, 0.5f, 0), b(2.5f, 0.5f, 0), alone(2, 3.5f, 0), corner(4, 4, 9);
  t.d.add(a);  // 6
  t.d.add(b);  // 7
  t.d.join(6, 7);
  t.d.add(alone);   // 8
  t.d.add(corner);  // 9, on the hull vertex of node 2
  t.d.join(9, 5);
  ASSERT_TRUE(t.d.relax());
  EXPECT_TRUE(exactlyEqual(t.d.at(6), a));
  EXPECT_TRUE(exactlyEqual(t.d.at(7), b));
  EXPECT_TRUE(exactlyEqual(t.d.at(8), alone));
  EXPECT_TRUE(exactlyEqual(t.d.at(9), corner));
  // v now has four neighbours: 4v = c1 + c2 + c2' + u, and 3u = c0 + c3 + v.
  // x: 12 ux = 12 + ux, so ux = 12/11, vx = 36/11; y: 12 uy - 16 = 8 + uy, so uy = 24/11,
  // vy = 3 uy - 4 = 28/11.
  expectNear(t.d.at(4), {12 / 11.0f, 24 / 11.0f, -1});
  expectNear(t.d.at(5), {36 / 11.0f, 28 / 11.0f, -2});
}

TEST(Barycenter, OnASubgraphOnlyItsNodesAndEdgesCount) {
  TwoInner t;
  // A far node pulling u through an edge the subgraph does not hold.
  t.d.add({-50, 2});  // 6
  const edge pull = t.d.join(6, 4);
  Graph* sub = t.d.g->addCloneSubGraph("subgrid");
  sub->delNode(t.d.n[6]);
  ASSERT_FALSE(sub->isElement(pull));
  ASSERT_TRUE(t.d.relax(sub));
  expectNear(t.d.at(4), {1, 2, -1});
  expectNear(t.d.at(5), {3, 2, -2});
  EXPECT_TRUE(exactlyEqual(t.d.at(6), Coord(-50, 2)));
}

TEST(Barycenter, LargeLatticeEndsWithEveryMovingNodeAtItsNeighboursMean) {
  // A triangulated lattice whose hull vertices are its four corners (the other border nodes
  // lie on the sides and move too), inner nodes scattered: enough unknowns for several
  // multigrid levels.
  const unsigned side = 151;
  Drawing d;
  std::mt19937 random(3);
  std::uniform_real_distribution<float> jitter(-0.4f, 0.4f);
  std::vector<char> corner;
  for (unsigned i = 0; i < side; ++i)
    for (unsigned j = 0; j < side; ++j) {
      const bool border = i == 0 || j == 0 || i == side - 1 || j == side - 1;
      corner.push_back((i == 0 || i == side - 1) && (j == 0 || j == side - 1));
      d.add({float(j) + (border ? 0 : jitter(random)), float(i) + (border ? 0 : jitter(random))});
    }
  for (unsigned i = 0; i < side; ++i)
    for (unsigned j = 0; j < side; ++j) {
      const unsigned v = i * side + j;
      if (j + 1 < side) d.join(v, v + 1);
      if (i + 1 < side) d.join(v + side, v);
      if (i + 1 < side && j + 1 < side) d.join(v, v + side + 1);
    }
  ASSERT_TRUE(d.relax());
  double worst = 0;
  for (unsigned k = 0; k < d.n.size(); ++k) {
    const Coord p = d.at(k);
    if (corner[k]) {
      EXPECT_TRUE(exactlyEqual(p, Coord(float(k % side), float(k / side)))) << k;
      continue;
    }
    double x = 0, y = 0;
    unsigned degree = 0;
    for (node w : range(d.g->getInOutNodes(d.n[k]))) {
      x += d.layout->getNodeValue(w).x;
      y += d.layout->getNodeValue(w).y;
      ++degree;
    }
    worst = std::max({worst, std::abs(x / degree - p.x), std::abs(y / degree - p.y)});
  }
  EXPECT_LT(worst, 1e-3);
  // The lattice and its pinned corners are symmetric about the centre, and so is the unique
  // solution: the middle node lands on the centre.
  const float middle = float(side / 2);
  expectNear(d.at(side / 2 * side + side / 2), {middle, middle, 0});
}

TEST(Barycenter, RefusesAResultThatIsNotALayout) {
  Drawing d;
  d.add({0, 0});
  DoubleProperty wrong(d.g.get());
  std::string message;
  EXPECT_FALSE(d.g->applyPropertyAlgorithm("Barycenter", &wrong, message));
  EXPECT_NE(message.find("layout"), std::string::npos) << message;
  EXPECT_FALSE(d.g->applyPropertyAlgorithm("Barycenter", nullptr, message));
}

TEST(Barycenter, EmptyGraphAndAllFixedGraphsSucceedUnchanged) {
  Drawing empty;
  EXPECT_TRUE(empty.relax());
  Drawing triangle;
  for (const Coord& p : {Coord(0, 0), Coord(1, 0), Coord(0, 1)}) triangle.add(p);
  triangle.join(0, 1);
  EXPECT_TRUE(triangle.relax());
  EXPECT_TRUE(exactlyEqual(triangle.at(2), Coord(0, 1)));
}

}  // namespace
}  // namespace syb
