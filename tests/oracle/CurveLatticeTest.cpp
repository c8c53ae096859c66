/*
 * Checks the mapping from float curve positions to integer lattice points, and the set that stores
 * such points. Each lattice test takes the six steps around point 193, fits a lattice to the curve
 * with that point as origin, and then asks for the lattice point of given positions. Real Gosper
 * curves and synthetic walks are used, as are curves and steps that the fit has to refuse.
 */
#include "oracle/CurveLattice.h"

#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "oracle/GosperCurve.h"
#include "support/LatticeWalk.h"

namespace landweave {
namespace {

using syb::Vec2f;

// The steps go around point 193 in order, so steps s and s + 3 are opposite. The curve needs at
// least 198 points.
std::array<Vec2f, 6> stepsOf(const std::vector<Vec2f>& curve) {
  const Vec2f c = curve[193];
  return {curve[191] - c, curve[192] - c, curve[197] - c,
          curve[196] - c, curve[195] - c, curve[194] - c};
}

class CurveLatticeOfGosperCurve : public ::testing::TestWithParam<unsigned> {};

// Level 3 is the lowest usable level: its curve has 344 points, while level 2 has only 50 and no
// point 193.
INSTANTIATE_TEST_SUITE_P(Levels, CurveLatticeOfGosperCurve, ::testing::Values(3u, 4u, 5u));

TEST_P(CurveLatticeOfGosperCurve, EveryPointHasItsOwnLatticePointOneStepFromTheNext) {
  std::vector<Vec2f> curve;
  GosperCurve::createCurve(GetParam(), curve);
  const std::array<Vec2f, 6> steps = stepsOf(curve);
  const std::optional<CurveLattice> lattice = CurveLattice::fit(curve, 193, steps);
  ASSERT_TRUE(lattice.has_value());
  const std::optional<LatticePoint> origin = lattice->pointAt(curve[193]);
  ASSERT_TRUE(origin.has_value());
  EXPECT_EQ(*origin, (LatticePoint{0, 0}));
  std::set<std::pair<int, int>> seen;
  std::optional<LatticePoint> previous;
  for (std::size_t k = 0; k < curve.size(); ++k) {
    const std::optional<LatticePoint> p = lattice->pointAt(curve[k]);
    ASSERT_TRUE(p.has_value()) << "point " << k;
    EXPECT_TRUE(seen.emplace(p->i, p->j).second) << "point " << k << " repeats a lattice point";
    if (previous) {
      bool oneStep = false;
      for (std::size_t s = 0; s < 6; ++s) oneStep |= *previous + lattice->offset(s) == *p;
      EXPECT_TRUE(oneStep) << "points " << k - 1 << " and " << k;
    }
    previous = p;
  }
}

TEST(CurveLattice, FarFromTheOriginThePointOfASummedStepIsExact) {
  // Around 6000 a float step is about 5e-4, more than the positional tolerance.
  const std::vector<Vec2f> walk = test::latticeWalk({6000, -6000}, 3.8, 0.3);
  const std::array<Vec2f, 6> steps = stepsOf(walk);
  const std::optional<CurveLattice> lattice = CurveLattice::fit(walk, 193, steps);
  ASSERT_TRUE(lattice.has_value());
  for (std::size_t k = 0; k < walk.size(); ++k) {
    const auto [i, j] = test::latticeWalkCoordinates(k);
    ASSERT_EQ(lattice->pointAt(walk[k]), (LatticePoint{i, j})) << "point " << k;
    for (std::size_t s = 0; s < 6; ++s) {
      // The sum is rounded to float once more, so q may differ slightly from the curve's own point
      // there; its lattice point must still match exactly.
      const Vec2f q(walk[k].x + steps[s].x, walk[k].y + steps[s].y);
      EXPECT_EQ(lattice->pointAt(q), (LatticePoint{i, j}) + lattice->offset(s));
    }
  }
  // Steps 0 and 1 are the basis, step 2 is step 1 minus step 0, and the rest are their negatives.
  const std::array<LatticePoint, 6> expected = {
      LatticePoint{1, 0}, {0, 1}, {-1, 1}, {-1, 0}, {0, -1}, {1, -1}};
  for (std::size_t s = 0; s < 6; ++s) EXPECT_EQ(lattice->offset(s), expected[s]);
}

TEST(CurveLattice, APositionBetweenLatticePointsHasNone) {
  const std::vector<Vec2f> walk = test::latticeWalk({10, 20}, 2, 0);
  const std::optional<CurveLattice> lattice = CurveLattice::fit(walk, 193, stepsOf(walk));
  ASSERT_TRUE(lattice.has_value());
  // Steps are 2 long here, so x = 11 is halfway between two points. An error of 0.05 is refused
  // and one of 0.01 accepted. At 1e30 the coordinate would be about 5e29, far outside the range of
  // int.
  EXPECT_FALSE(lattice->pointAt(Vec2f(11, 20)).has_value());
  EXPECT_FALSE(lattice->pointAt(Vec2f(10.05f, 20)).has_value());
  EXPECT_TRUE(lattice->pointAt(Vec2f(10.01f, 20)).has_value());
  EXPECT_FALSE(lattice->pointAt(Vec2f(1e30f, 0)).has_value());
}

TEST(CurveLattice, ACurveThatIsNoLatticeWalkHasNoLattice) {
  std::vector<Vec2f> walk = test::latticeWalk({0, 0}, 2, 0);
  const std::array<Vec2f, 6> steps = stepsOf(walk);
  std::vector<Vec2f> repeated = walk;
  repeated[50] = repeated[49];
  EXPECT_FALSE(CurveLattice::fit(repeated, 193, steps).has_value());
  std::vector<Vec2f> jump = walk;
  // Half a step of length 2, which puts point 10 between lattice points.
  jump[10].x += 1;
  EXPECT_FALSE(CurveLattice::fit(jump, 193, steps).has_value());
  // All six steps lie on one line, so they span no plane and give no basis.
  const std::array<Vec2f, 6> flat = {Vec2f(1, 0), Vec2f(2, 0), Vec2f(1, 0),
                                     Vec2f(-1, 0), Vec2f(-2, 0), Vec2f(-1, 0)};
  EXPECT_FALSE(CurveLattice::fit(walk, 193, flat).has_value());
  // The walk has 198 points, so index 500 is past its end.
  EXPECT_FALSE(CurveLattice::fit(walk, 500, steps).has_value());
}

TEST(LatticePointSet, HoldsEachPointOnceWhateverItsCoordinates) {
  LatticePointSet set;
  const std::vector<LatticePoint> points = {{0, 0}, {-1, -1}, {-1, 0}, {5, -7}, {INT32_MIN, INT32_MAX}};
  for (const LatticePoint& p : points) {
    EXPECT_FALSE(set.contains(p));
    EXPECT_TRUE(set.insert(p));
    EXPECT_FALSE(set.insert(p));
    EXPECT_TRUE(set.contains(p));
  }
  // Inserts 90000 points, of which only {0, 0} is already there. The first coordinates are
  // multiples of 3 up to 897, so 898 must be absent, and the five earlier points must survive the
  // growth.
  for (int i = 0; i < 300; ++i)
    for (int j = 0; j < 300; ++j) set.insert({i * 3, -j});
  EXPECT_TRUE(set.contains({897, -299}));
  EXPECT_FALSE(set.contains({898, -299}));
  for (const LatticePoint& p : points) EXPECT_TRUE(set.contains(p));
}

}  // namespace
}  // namespace landweave
