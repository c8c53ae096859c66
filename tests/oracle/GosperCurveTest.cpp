#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numbers>
#include <vector>

#include "host/Vector.h"
#include "oracle/GosperCurve.h"

namespace landweave {
namespace {

using syb::Vec2f;

// Curve points of levels up to 4 stay within about 100 of the origin, where a float step
// is below 1e-5; lattice steps are longer than 3. An absolute 1e-3 separates rounding from
// real differences.
constexpr double kTolerance = 1e-3;

std::vector<Vec2f> curve(unsigned level) {
  std::vector<Vec2f> points;
  GosperCurve::createCurve(level, points);
  return points;
}

bool near(const Vec2f& p, const Vec2f& q, double tolerance = kTolerance) {
  return std::abs(static_cast<double>(p.x) - q.x) <= tolerance &&
         std::abs(static_cast<double>(p.y) - q.y) <= tolerance;
}

//! Index pairs of points that are equal within FLOAT_ERROR in both coordinates.
std::vector<std::pair<std::size_t, std::size_t>> repeatedPoints(const std::vector<Vec2f>& points) {
  std::vector<std::size_t> order(points.size());
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::sort(order.begin(), order.end(),
            [&](std::size_t i, std::size_t j) { return points[i].x < points[j].x; });
  std::vector<std::pair<std::size_t, std::size_t>> repeats;
  for (std::size_t k = 0; k < order.size(); ++k) {
    const Vec2f& p = points[order[k]];
    for (std::size_t l = k + 1; l < order.size(); ++l) {
      const Vec2f& q = points[order[l]];
      if (static_cast<double>(q.x) - p.x > syb::FLOAT_ERROR) break;
      if (std::abs(static_cast<double>(q.y) - p.y) <= syb::FLOAT_ERROR)
        repeats.emplace_back(order[k], order[l]);
    }
  }
  return repeats;
}

//! The six differences from point 193 to its lattice neighbours 191, 192, 197, 196, 195
//! and 194: the first 344 points of every curve from level 3 on form a level-3 curve.
std::array<Vec2f, 6> latticeSteps(const std::vector<Vec2f>& points) {
  const Vec2f centre = points[193];
  return {points[191] - centre, points[192] - centre, points[197] - centre,
          points[196] - centre, points[195] - centre, points[194] - centre};
}

double cross(const Vec2f& p, const Vec2f& q) {
  return static_cast<double>(p.x) * q.y - static_cast<double>(p.y) * q.x;
}

// The raw curve, before normalisation, in path order from a to b.
struct RawCurve {
  std::vector<Vec2f> points;

  RawCurve(std::complex<double> a, std::complex<double> b, unsigned depth)
      : points(GosperCurve::rawCurve(a, b, depth)) {}
};

TEST(GosperCurve, CreateCurveGivesSevenToTheLevelPlusOnePoints) {
  const std::vector<std::pair<unsigned, std::size_t>> cases = {
      {1, 8}, {2, 50}, {3, 344}, {4, 2402}, {5, 16808}};
  for (const auto& [level, count] : cases) EXPECT_EQ(curve(level).size(), count) << level;
}

TEST(GosperCurve, CreateCurveEndsAreSymmetricAboutTheOrigin) {
  for (unsigned level = 1; level <= 4; ++level) {
    const std::vector<Vec2f> points = curve(level);
    const Vec2f& first = points.front();
    const Vec2f& last = points.back();
    EXPECT_GT(first.norm(), 1.0f) << level;
    EXPECT_TRUE(near(first, Vec2f(-last.x, -last.y))) << level << ": " << first << " " << last;
    // Symmetric ends lie on one line through the origin.
    EXPECT_NEAR(cross(first, last) / (first.norm() * last.norm()), 0.0, 1e-5) << level;
  }
}

TEST(GosperCurve, CreateCurveNeverRepeatsAPoint) {
  for (unsigned level = 1; level <= 4; ++level) {
    const std::vector<Vec2f> points = curve(level);
    for (std::size_t i = 1; i < points.size(); ++i)
      ASSERT_NE(points[i - 1], points[i]) << "level " << level << " at " << i;
    const auto repeats = repeatedPoints(points);
    EXPECT_TRUE(repeats.empty()) << "level " << level << ": points " << repeats.front().first
                                 << " and " << repeats.front().second;
  }
}

TEST(GosperCurve, PointsAroundPoint193AreThreeStepsAndTheirNegatives) {
  for (unsigned level : {3u, 4u}) {
    const std::array<Vec2f, 6> steps = latticeSteps(curve(level));
    for (int k = 0; k < 3; ++k) {
      EXPECT_TRUE(near(steps[k], Vec2f(-steps[k + 3].x, -steps[k + 3].y)))
          << "level " << level << ": " << steps[k] << " " << steps[k + 3];
    }
    // Three lattice directions: pairwise independent, and one is the sum of the other two.
    for (int k = 0; k < 3; ++k)
      EXPECT_GT(std::abs(cross(steps[k], steps[(k + 1) % 3])), 1.0) << level;
    EXPECT_TRUE(near(steps[1], steps[0] + steps[2])) << level;
    // The first segment has length 2 before the shear, so a lattice triangle has area
    // sqrt(3); the shear's frame (the first segment and a perpendicular of length sqrt(3))
    // scales areas by 2 sqrt(3), to 6.
    for (int k = 0; k < 6; ++k)
      EXPECT_NEAR(std::abs(cross(steps[k], steps[(k + 1) % 6])), 12.0, 1e-3) << level << " " << k;
  }
}

TEST(GosperCurve, ConsecutivePointsDifferByOneLatticeStep) {
  for (unsigned level : {3u, 4u}) {
    const std::vector<Vec2f> points = curve(level);
    const std::array<Vec2f, 6> steps = latticeSteps(points);
    for (std::size_t i = 1; i < points.size(); ++i) {
      const Vec2f step = points[i] - points[i - 1];
      const auto matches =
          std::count_if(steps.begin(), steps.end(), [&](const Vec2f& s) { return near(step, s); });
      ASSERT_EQ(matches, 1) << "level " << level << " between " << i - 1 << " and " << i << ": "
                            << step;
    }
  }
}

TEST(GosperCurve, CreateCurveIsDeterministicAndReplacesContent) {
  const std::vector<Vec2f> fresh = curve(4);
  std::vector<Vec2f> reused(5000, Vec2f(7, 7));
  GosperCurve::createCurve(4, reused);
  ASSERT_EQ(reused.size(), fresh.size());
  for (std::size_t i = 0; i < fresh.size(); ++i) {
    ASSERT_EQ(reused[i].x, fresh[i].x) << i;
    ASSERT_EQ(reused[i].y, fresh[i].y) << i;
  }
}

TEST(GosperCurve, CreateCurveRejectsLevelZero) {
  std::vector<Vec2f> points(3, Vec2f(1, 1));
  EXPECT_DEBUG_DEATH(GosperCurve::createCurve(0, points), "level");
#ifdef NDEBUG
  EXPECT_TRUE(points.empty());
#endif
}

TEST(GosperCurve, RawCurveDepthOneFollowsTheSevenDirections) {
  const std::complex<double> a(-1.5, 2.0);
  const std::complex<double> b(4.0, -3.0);
  const RawCurve raw(a, b, 1);
  ASSERT_EQ(raw.points.size(), 8u);

  // The first segment is (b - a) turned by -atan(sqrt(3) / 5) and shortened by sqrt(7).
  const std::complex<double> w = std::polar(1.0, std::numbers::pi / 3);
  const std::complex<double> u =
      (b - a) * std::polar(1.0, -std::atan(std::sqrt(3.0) / 5)) / std::sqrt(7.0);
  const std::array<std::complex<double>, 7> directions = {u, w * u,           -u, w * w * u, u,
                                                          u, std::conj(w) * u};
  std::complex<double> expected = a;
  EXPECT_TRUE(near(raw.points[0], Vec2f(a.real(), a.imag()), 1e-6));
  for (std::size_t k = 0; k < directions.size(); ++k) {
    expected += directions[k];
    EXPECT_TRUE(near(raw.points[k + 1], Vec2f(expected.real(), expected.imag()), 1e-5))
        << k + 1 << ": " << raw.points[k + 1];
  }
  EXPECT_TRUE(near(raw.points[7], Vec2f(b.real(), b.imag()), 1e-5));
}

TEST(GosperCurve, RawCurveDepthTwoRunsFromAToBInEqualSegments) {
  const std::complex<double> a(-24.5, 0.0);
  const std::complex<double> b(24.5, 0.0);
  const RawCurve raw(a, b, 2);
  ASSERT_EQ(raw.points.size(), 50u);
  EXPECT_TRUE(near(raw.points.front(), Vec2f(-24.5f, 0.0f), 1e-6));
  EXPECT_TRUE(near(raw.points.back(), Vec2f(24.5f, 0.0f), 1e-6));
  // Two levels shorten every segment by sqrt(7) twice: 49 / 7 = 7.
  for (std::size_t i = 1; i < raw.points.size(); ++i)
    EXPECT_NEAR((raw.points[i] - raw.points[i - 1]).norm(), 7.0, 1e-4) << i;
  EXPECT_TRUE(repeatedPoints(raw.points).empty());
}

TEST(GosperCurve, CreateCurveIsTheRawCurveNormalisedAndSheared) {
  // Bit for bit: the base line's length, the rounding of its ends and the single precision
  // of normalisation and shear all show in the low bits.
  for (unsigned level : {1u, 3u}) {
    // The base line of level L has length sqrt(L^7), its ends rounded to float.
    const double s = std::sqrt(std::pow(static_cast<double>(level), 7));
    const RawCurve raw({static_cast<float>(-0.5 * s), 0.0}, {static_cast<float>(0.5 * s), 0.0},
                       level);
    std::vector<Vec2f> expected = raw.points;
    const float dx = expected[0].x - expected[1].x;
    const float dy = expected[0].y - expected[1].y;
    const float h = static_cast<float>(
        std::sqrt(static_cast<double>(dx) * dx + static_cast<double>(dy) * dy) / 2);
    for (Vec2f& p : expected) p = Vec2f(p.x / h, p.y / h);
    const Vec2f d(expected[0].x - expected[1].x, expected[0].y - expected[1].y);
    const Vec2f e((expected[5].x - expected[1].x) * 0.5f, (expected[5].y - expected[1].y) * 0.5f);
    for (Vec2f& p : expected) p = Vec2f(d.x * p.y + e.x * p.x, d.y * p.y + e.y * p.x);

    const std::vector<Vec2f> points = curve(level);
    ASSERT_EQ(points.size(), expected.size());
    for (std::size_t i = 0; i < points.size(); ++i) {
      ASSERT_EQ(points[i].x, expected[i].x) << level << " at " << i;
      ASSERT_EQ(points[i].y, expected[i].y) << level << " at " << i;
    }
  }
}

}  // namespace
}  // namespace landweave
