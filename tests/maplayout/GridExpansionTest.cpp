#include <gtest/gtest.h>

#include <cmath>
#include <iostream>

#include "maplayout/LayoutFixture.h"
#include "maplayout/RunStopped.h"
#include "support/CaptureStream.h"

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
    EXPECT_EQ(f.layout->positionIndex.at(syb::Vec2f(p.x, p.y)), added[i]);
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

}  // namespace
}  // namespace landweave
