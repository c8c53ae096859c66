#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "grid/VoronoiGridBuilder.h"

namespace syb {
namespace {

struct Point {
  long double x, y;
};

//! The exact circumcentre: the solution of |X - P1|² = |X - P2|² = |X - P3|², a 2 x 2 linear
//! system solved by Cramer's rule in long double.
Point circumcentre(const Coord& p1, const Coord& p2, const Coord& p3) {
  const long double a1 = 2.0L * (p2.x - p1.x), b1 = 2.0L * (p2.y - p1.y);
  const long double a2 = 2.0L * (p3.x - p1.x), b2 = 2.0L * (p3.y - p1.y);
  const long double c1 = (long double)p2.x * p2.x - (long double)p1.x * p1.x +
                         (long double)p2.y * p2.y - (long double)p1.y * p1.y;
  const long double c2 = (long double)p3.x * p3.x - (long double)p1.x * p1.x +
                         (long double)p3.y * p3.y - (long double)p1.y * p1.y;
  const long double det = a1 * b2 - a2 * b1;
  return {(c1 * b2 - c2 * b1) / det, (a1 * c2 - a2 * c1) / det};
}

//! Where the perpendicular bisector of p1 p3 meets the horizontal line y = c.
long double bisectorXAt(const Coord& p1, const Coord& p3, long double c) {
  // (X - M) . (p3 - p1) = 0 with M the midpoint.
  const long double mx = ((long double)p1.x + p3.x) / 2, my = ((long double)p1.y + p3.y) / 2;
  const long double dx = (long double)p3.x - p1.x, dy = (long double)p3.y - p1.y;
  return mx - (c - my) * dy / dx;
}

//! Where the perpendicular bisector of p1 p3 meets the vertical line x = c.
long double bisectorYAt(const Coord& p1, const Coord& p3, long double c) {
  const long double mx = ((long double)p1.x + p3.x) / 2, my = ((long double)p1.y + p3.y) / 2;
  const long double dx = (long double)p3.x - p1.x, dy = (long double)p3.y - p1.y;
  return my - (c - mx) * dx / dy;
}

constexpr double TOLERANCE = 1e-5;

TEST(GetCenter, MatchesTheExactCircumcentreOfWellShapedTriangles) {
  std::mt19937 rng(31);
  std::uniform_real_distribution<float> u(-100, 100);
  int tried = 0;
  while (tried < 300) {
    const Coord p1(u(rng), u(rng), u(rng)), p2(u(rng), u(rng), u(rng)), p3(u(rng), u(rng), u(rng));
    // Keep triangles whose angles are all above 15 degrees and whose chords from p1 are
    // clearly neither vertical nor horizontal.
    const auto angleOk = [](const Coord& a, const Coord& b, const Coord& c) {
      const double ux = b.x - a.x, uy = b.y - a.y, vx = c.x - a.x, vy = c.y - a.y;
      const double cosine = (ux * vx + uy * vy) / std::hypot(ux, uy) / std::hypot(vx, vy);
      return cosine < std::cos(15 * M_PI / 180);
    };
    const auto chordOk = [](const Coord& a, const Coord& b) {
      const double dx = b.x - a.x, dy = b.y - a.y, l = std::hypot(dx, dy);
      return std::fabs(dx / l) > 0.05 && std::fabs(dy / l) > 0.05;
    };
    if (!angleOk(p1, p2, p3) || !angleOk(p2, p3, p1) || !angleOk(p3, p1, p2)) continue;
    if (!chordOk(p1, p2) || !chordOk(p1, p3)) continue;
    ++tried;
    const Coord centre = VoronoiGridBuilder::getCenter(p1, p2, p3);
    const Point exact = circumcentre(p1, p2, p3);
    const double scale = 1 + std::hypot(double(exact.x), double(exact.y));
    EXPECT_NEAR(centre.x, double(exact.x), TOLERANCE * scale) << p1 << p2 << p3;
    EXPECT_NEAR(centre.y, double(exact.y), TOLERANCE * scale) << p1 << p2 << p3;
    EXPECT_EQ(centre.z, 0.0f);
  }
}

TEST(GetCenter, AxisParallelChordsTakeEachBranch) {
  struct Case {
    const char* name;
    Coord p1, p2, p3;
  };
  const Case cases[] = {
      {"right angle at p1, first chord horizontal", {0, 0}, {4, 0}, {0, 2}},
      {"right angle at p1, first chord vertical", {0, 0}, {0, 2}, {4, 0}},
      {"first chord horizontal, second slanted", {1, 1}, {5, 1}, {2, 4}},
      {"second chord horizontal, first slanted", {1, 1}, {2, 4}, {5, 1}},
      {"first chord vertical, second slanted", {1, 1}, {1, 5}, {4, 2}},
      {"second chord vertical, first slanted", {1, 1}, {4, 2}, {1, 5}},
  };
  for (const Case& c : cases) {
    const Coord centre = VoronoiGridBuilder::getCenter(c.p1, c.p2, c.p3);
    const Point exact = circumcentre(c.p1, c.p2, c.p3);
    EXPECT_NEAR(centre.x, double(exact.x), TOLERANCE) << c.name;
    EXPECT_NEAR(centre.y, double(exact.y), TOLERANCE) << c.name;
  }
}

TEST(GetCenter, NearlyVerticalChordWithinTheToleranceCountsAsVertical) {
  // |dx| / L = 2e-4 is within FLOAT_ERROR: the bisector of p1 p2 becomes y = 5 exactly,
  // while the exact circumcentre lies about 1e-3 lower.
  const Coord p1(0, 0), p2(0.002f, 10), p3(10, 1);
  const Coord centre = VoronoiGridBuilder::getCenter(p1, p2, p3);
  const long double y = ((long double)p1.y + p2.y) / 2;
  EXPECT_NEAR(centre.y, double(y), 1e-6);
  EXPECT_NEAR(centre.x, double(bisectorXAt(p1, p3, y)), 1e-5);
  EXPECT_GT(std::fabs(centre.y - double(circumcentre(p1, p2, p3).y)), 5e-4);

  // At |dx| / L = 1e-3 the chord is slanted and the result is the exact circumcentre.
  const Coord q2(0.01f, 10);
  const Coord slanted = VoronoiGridBuilder::getCenter(p1, q2, p3);
  const Point exact = circumcentre(p1, q2, p3);
  EXPECT_NEAR(slanted.x, double(exact.x), TOLERANCE);
  EXPECT_NEAR(slanted.y, double(exact.y), TOLERANCE);
}

TEST(GetCenter, NearlyHorizontalChordWithinTheToleranceCountsAsHorizontal) {
  // |dy / dx| = 2e-4: the bisector of p1 p2 becomes x = 5 exactly; the exact centre lies
  // about 1e-3 further left.
  const Coord p1(0, 0), p2(10, 0.002f), p3(1, 10);
  const Coord centre = VoronoiGridBuilder::getCenter(p1, p2, p3);
  const long double x = ((long double)p1.x + p2.x) / 2;
  EXPECT_NEAR(centre.x, double(x), 1e-6);
  EXPECT_NEAR(centre.y, double(bisectorYAt(p1, p3, x)), 1e-5);
  EXPECT_GT(std::fabs(centre.x - double(circumcentre(p1, p2, p3).x)), 5e-4);

  // The same on the second chord, so the other branch is taken.
  const Coord turned = VoronoiGridBuilder::getCenter(p1, p3, p2);
  EXPECT_NEAR(turned.x, double(x), 1e-6);
  EXPECT_NEAR(turned.y, double(bisectorYAt(p1, p3, x)), 1e-5);

  // At |dy / dx| = 1e-3 the chord is slanted and the result is the exact circumcentre.
  const Coord q2(10, 0.01f);
  const Coord slanted = VoronoiGridBuilder::getCenter(p1, q2, p3);
  const Point exact = circumcentre(p1, q2, p3);
  EXPECT_NEAR(slanted.x, double(exact.x), TOLERANCE);
  EXPECT_NEAR(slanted.y, double(exact.y), TOLERANCE);
}

TEST(GetCenter, IgnoresZAndReturnsZeroZ) {
  const Coord flat = VoronoiGridBuilder::getCenter({0, 0, 0}, {3, 1, 0}, {1, 4, 0});
  const Coord raised = VoronoiGridBuilder::getCenter({0, 0, 5}, {3, 1, -2}, {1, 4, 9});
  EXPECT_TRUE(exactlyEqual(flat, raised));
  EXPECT_EQ(raised.z, 0.0f);
}

}  // namespace
}  // namespace syb
