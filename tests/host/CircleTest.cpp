/*
 * Checks when two circle boundaries meet and which points they share. A table covers the yes-or-no
 * answer, including touching, nested and nearly concentric circles; fixed examples then pin the
 * coordinates and their order, and random pairs check the general case against the distance
 * condition. When there is no crossing, the output points must keep their old values.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "host/Circle.h"

namespace syb {
namespace {

constexpr double TOLERANCE = 1e-9;
const Vec2d UNTOUCHED{-777, 777};

// Touching counts as crossing; equal circles, although they share every point, do not.
struct Case {
  const char* name;
  Circle c1, c2;
  bool crosses;
};

TEST(Intersection, TellsWhetherTheBoundariesMeet) {
  // 2^-26 is about 1.5e-8, so centres 1e-8 apart on each axis count as equal and centres 1e-7
  // apart do not.
  const Case cases[] = {
      {"crossing", {{0, 0}, 5}, {{8, 0}, 5}, true},
      {"apart", {{0, 0}, 1}, {{3, 0}, 1}, false},
      {"one inside the other", {{0, 0}, 5}, {{1, 0}, 1}, false},
      {"the other inside the one", {{1, 0}, 1}, {{0, 0}, 5}, false},
      {"equal circles", {{2, 3}, 4}, {{2, 3}, 4}, false},
      {"centres equal within 2^-26", {{0, 0}, 1}, {{1e-8, -1e-8}, 1}, false},
      {"centres just apart", {{0, 0}, 1}, {{1e-7, 0}, 1}, true},
      {"touching outside", {{0, 0}, 1}, {{2, 0}, 1}, true},
      {"touching inside", {{0, 0}, 2}, {{1, 0}, 1}, true},
  };
  for (const Case& c : cases) {
    Vec2d p1 = UNTOUCHED, p2 = UNTOUCHED;
    EXPECT_EQ(intersection(c.c1, c.c2, p1, p2), c.crosses) << c.name;
    if (!c.crosses) {
      EXPECT_EQ(p1, UNTOUCHED) << c.name;
      EXPECT_EQ(p2, UNTOUCHED) << c.name;
    }
  }
}

TEST(Intersection, GivesBothCrossingPointsLeftOneFirst) {
  Vec2d p1, p2;
  // The chord crosses the axis halfway, at x = 4, and reaches sqrt(25 - 16) = 3 to either side.
  // Seen from the first centre towards the second, +y is on the left, so (4, 3) comes first.
  ASSERT_TRUE(intersection({{0, 0}, 5}, {{8, 0}, 5}, p1, p2));
  EXPECT_NEAR(p1.x, 4, TOLERANCE);
  EXPECT_NEAR(p1.y, 3, TOLERANCE);
  EXPECT_NEAR(p2.x, 4, TOLERANCE);
  EXPECT_NEAR(p2.y, -3, TOLERANCE);

  // Going the other way swaps which point is on the left.
  ASSERT_TRUE(intersection({{8, 0}, 5}, {{0, 0}, 5}, p1, p2));
  EXPECT_NEAR(p1.y, -3, TOLERANCE);
  EXPECT_NEAR(p2.y, 3, TOLERANCE);
}

TEST(Intersection, TouchingCirclesGiveOnePointTwice) {
  Vec2d p1, p2;
  ASSERT_TRUE(intersection({{0, 0}, 1}, {{2, 0}, 1}, p1, p2));
  EXPECT_NEAR(p1.x, 1, TOLERANCE);
  EXPECT_NEAR(p1.y, 0, TOLERANCE);
  EXPECT_NEAR(p1.dist(p2), 0, TOLERANCE);

  ASSERT_TRUE(intersection({{0, 0}, 2}, {{1, 0}, 1}, p1, p2));
  EXPECT_NEAR(p1.x, 2, TOLERANCE);
  EXPECT_NEAR(p1.y, 0, TOLERANCE);
  EXPECT_NEAR(p1.dist(p2), 0, TOLERANCE);
}

TEST(Intersection, CrossingPointsLieOnBothCircles) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<double> u(-10, 10);
  std::uniform_real_distribution<double> r(0.5, 8);
  int crossings = 0;
  for (int i = 0; i < 500; ++i) {
    const Circle c1({u(rng), u(rng)}, r(rng));
    const Circle c2({u(rng), u(rng)}, r(rng));
    const double d = c1.center.dist(c2.center);
    Vec2d p1, p2;
    const bool crosses = intersection(c1, c2, p1, p2);
    // Boundaries meet when the distance lies between the difference and the sum of the radii.
    EXPECT_EQ(crosses, d <= c1.radius + c2.radius && d >= std::fabs(c1.radius - c2.radius));
    if (!crosses) continue;
    ++crossings;
    for (const Vec2d& p : {p1, p2}) {
      EXPECT_NEAR(p.dist(c1.center), c1.radius, 1e-9 * (1 + d));
      EXPECT_NEAR(p.dist(c2.center), c2.radius, 1e-9 * (1 + d));
    }
  }
  // Keeps the test from passing with hardly any pair having reached the point checks.
  EXPECT_GT(crossings, 50);
}

}  // namespace
}  // namespace syb
