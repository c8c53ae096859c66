#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <iostream>

#include "maplayout/LayoutFixture.h"
#include "maplayout/RunStopped.h"
#include "support/CaptureStream.h"
#include "support/LatticeWalk.h"

namespace landweave {
namespace {

using syb::Coord;
using syb::node;
using test::LayoutFixture;

TEST(ExpandGrid, OneNodeGetsSixNeighboursAtTheLatticeStepsInOrder) {
  LayoutFixture f;
  f.makeSubgraphs();
  f.layout->curvePoints = test::latticeCurve();
  const node site = f.gridNode(10, 20);
  std::vector<node> added;
  f.layout->expandgrid(f.layout->gridGraph, added);
  ASSERT_EQ(added.size(), 6u);
  const std::vector<int> order = {191, 192, 197, 196, 195, 194};
  for (std::size_t i = 0; i < 6; ++i) {
    const syb::Vec2f step = f.layout->curvePoints[order[i]];
    const Coord p = f.layout->layout->getNodeValue(added[i]);
    EXPECT_NEAR(p.x, 10 + step.x, 1e-5);
    EXPECT_NEAR(p.y, 20 + step.y, 1e-5);
    EXPECT_EQ(p.z, 0);
    EXPECT_EQ(f.layout->positionIndex.find(syb::Vec2f(p.x, p.y)), added[i]);
  }
  EXPECT_EQ(f.layout->gridGraph->numberOfNodes(), 7u);
  EXPECT_TRUE(f.layout->gridGraph->isElement(site));
}

TEST(ExpandGrid, SecondCallAddsTheNextRingOnly) {
  LayoutFixture f;
  f.makeSubgraphs();
  f.layout->curvePoints = test::latticeCurve();
  f.gridNode(0, 0);
  std::vector<node> added;
  f.layout->expandgrid(f.layout->gridGraph, added);
  f.layout->expandgrid(f.layout->gridGraph, added);
  // The second hexagonal ring holds 12 lattice points; all 19 are distinct.
  EXPECT_EQ(added.size(), 18u);
  EXPECT_EQ(f.layout->gridGraph->numberOfNodes(), 19u);
  for (std::size_t i = 6; i < added.size(); ++i) {
    const Coord p = f.layout->layout->getNodeValue(added[i]);
    const double r = std::hypot(p.x, p.y);
    EXPECT_GT(r, 1.5) << "second-ring node " << i << " at the first ring";
    EXPECT_LT(r, 2.01);
  }
}

TEST(ExpandGrid, NeighbouringNodesShareTheirRing) {
  LayoutFixture f;
  f.makeSubgraphs();
  f.layout->curvePoints = test::latticeCurve();
  f.gridNode(0, 0);
  f.gridNode(1, 0);
  std::vector<node> added;
  f.layout->expandgrid(f.layout->gridGraph, added);
  // Two adjacent hexagons of neighbours overlap in two points and each holds the other.
  EXPECT_EQ(added.size(), 8u);
}

TEST(ExpandGrid, TwoNodesAtOnePositionStopTheRun) {
  LayoutFixture f;
  f.makeSubgraphs();
  f.layout->curvePoints = test::latticeCurve();
  f.gridNode(3, 3);
  f.gridNode(3.0001f, 3);
  std::vector<node> added;
  test::CaptureStream err(std::cerr);
  EXPECT_THROW(f.layout->expandgrid(f.layout->gridGraph, added), RunStopped);
  EXPECT_EQ(err.text(), "error\n");
  EXPECT_TRUE(added.empty());
}

TEST(ExpandGrid, ManyRingsInOneCallAddWhatOneCallPerRingAdds) {
  // On a curve that is no lattice walk, and on one that is, with sites on and off its lattice.
  const std::vector<syb::Vec2f> walk = test::latticeWalk({300, -200}, 2, 0.4);
  const std::vector<std::pair<std::vector<syb::Vec2f>, std::vector<syb::Vec2f>>> cases = {
      {test::latticeCurve(), {{0, 0}, {1, 0}, {4, std::sqrt(3.0f) * 2}}},
      {walk, {walk[193], walk[150], {walk[193].x + 0.3f, walk[193].y + 0.7f}, {walk[120].x + 5.1f, walk[120].y}}},
  };
  for (const auto& [curve, sites] : cases) {
    const auto expand = [&](unsigned calls, unsigned ringsPerCall) {
      LayoutFixture f;
      f.makeSubgraphs();
      f.layout->curvePoints = curve;
      for (const syb::Vec2f& p : sites) f.gridNode(p.x, p.y);
      std::vector<node> added;
      for (unsigned c = 0; c < calls; ++c)
        f.layout->expandgrid(f.layout->gridGraph, added, ringsPerCall);
      std::vector<std::pair<float, float>> positions;
      for (node n : added) {
        const Coord p = f.layout->layout->getNodeValue(n);
        positions.emplace_back(p.x, p.y);
      }
      return positions;
    };
    const auto oneByOne = expand(4, 1);
    EXPECT_EQ(expand(1, 4), oneByOne);
    EXPECT_EQ(expand(2, 2), oneByOne);
    // Rings of overlapping hexagons and one apart: more than one site's worth.
    EXPECT_GT(oneByOne.size(), 6u * (1 + 2 + 3 + 4));
  }
}

TEST(ExpandGrid, FarFromTheOriginEveryLatticePointGetsOneNode) {
  // Around 6000 a float step is about 5e-4: a position plus a step in single precision can
  // miss the node already at that lattice point by more than the tolerance.
  LayoutFixture f;
  f.makeSubgraphs();
  f.layout->curvePoints = test::latticeWalk({6000, -6000}, 3.8, 0.3);
  for (std::size_t k = 150; k < 198; ++k) f.gridNode(f.layout->curvePoints[k].x, f.layout->curvePoints[k].y);
  const unsigned sites = f.layout->gridGraph->numberOfNodes();
  std::vector<node> added;
  f.layout->expandgrid(f.layout->gridGraph, added, 8);
  // The sites are a line of 42 lattice points plus the hexagon around point 193; eight rings
  // around them are the lattice points at most eight steps from one of them.
  std::set<std::pair<int, int>> expected;
  for (std::size_t k = 150; k < 198; ++k) {
    const auto [i, j] = test::latticeWalkCoordinates(k);
    for (int di = -8; di <= 8; ++di)
      for (int dj = -8; dj <= 8; ++dj)
        if (std::max({std::abs(di), std::abs(dj), std::abs(di + dj)}) <= 8) expected.emplace(i + di, j + dj);
  }
  EXPECT_EQ(sites + added.size(), expected.size());
  // No two grid nodes closer than half a step.
  const std::vector<node> nodes = f.layout->gridGraph->nodes();
  std::vector<Coord> positions;
  for (node n : nodes) positions.push_back(f.layout->layout->getNodeValue(n));
  std::sort(positions.begin(), positions.end(),
            [](const Coord& a, const Coord& b) { return a.x < b.x; });
  for (std::size_t a = 0; a < positions.size(); ++a)
    for (std::size_t b = a + 1; b < positions.size() && positions[b].x - positions[a].x < 1.9f; ++b)
      ASSERT_GE(positions[a].dist(positions[b]), 1.9f) << "nodes " << a << " and " << b;
}

}  // namespace
}  // namespace landweave
