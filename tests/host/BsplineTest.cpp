/*
 * Compares computeOpenUniformBsplinePoints with results worked out independently. The main
 * reference is a slow sum of recursive basis functions in long double; simpler shapes, such as a
 * polygon, a Bezier curve, a segment or a straight line, have closed forms. Sample i of n is taken
 * at parameter i / (n - 1), so the helpers and the function under test must agree on that spacing.
 * Curve ends are compared exactly and inner points within a tolerance.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "host/Bspline.h"

namespace syb {
namespace {

// Results are floats, and coordinates here reach 50, where neighbouring floats are about 4e-6
// apart; the tolerance leaves room for some accumulated rounding.
constexpr double TOLERANCE = 1e-4;

//! Parameter of curve point i of n, spread evenly over [0, 1].
long double parameter(unsigned i, unsigned n) {
  // A single point would divide 0 by 0, so it is put at the start of the curve.
  return n == 1 ? 0.0L : static_cast<long double>(i) / (n - 1);
}

//! Cox-de Boor basis function N(i, p) at t on the given knots; the last span is closed at 1.
long double basis(const std::vector<long double>& knots, std::size_t i, unsigned p, long double t) {
  if (p == 0) {
    // Spans are half-open, so at t = 1 every one of them would give 0 and the curve would collapse
    // to the origin. Closing the last span that has a width fixes this: on knots 0, 0, 1, 1 only i
    // = 1 gives 1 at t = 1. The repeated end knots form empty spans and stay at 0, which keeps the
    // sum of the basis functions at 1.
    const bool lastSpan = t == knots.back() && knots[i] < knots[i + 1] && knots[i + 1] == t;
    return (knots[i] <= t && t < knots[i + 1]) || lastSpan ? 1.0L : 0.0L;
  }
  long double value = 0;
  // Repeated end knots make this width 0; the term then counts as 0 instead of dividing by zero.
  // The same holds for the second term.
  if (knots[i + p] > knots[i])
    value += (t - knots[i]) / (knots[i + p] - knots[i]) * basis(knots, i, p - 1, t);
  if (knots[i + p + 1] > knots[i + 1])
    value +=
        (knots[i + p + 1] - t) / (knots[i + p + 1] - knots[i + 1]) * basis(knots, i + 1, p - 1, t);
  return value;
}

//! The clamped B-spline at t, evaluated as a sum of basis functions.
Coord referencePoint(const std::vector<Coord>& control, unsigned p, long double t) {
  const std::size_t c = control.size();
  // Needs c > p, as c - p is unsigned and also a divisor. The knots number c + p + 1: for 9
  // control points and degree 3 that is four zeros, the five inner knots 1/6 to 5/6 and four ones.
  // The p + 1 equal knots at each end pin the curve to the first and last control point.
  std::vector<long double> knots;
  for (unsigned i = 0; i <= p; ++i) knots.push_back(0);
  for (std::size_t i = 1; i < c - p; ++i) knots.push_back(static_cast<long double>(i) / (c - p));
  for (unsigned i = 0; i <= p; ++i) knots.push_back(1);
  long double x = 0, y = 0, z = 0;
  for (std::size_t i = 0; i < c; ++i) {
    const long double b = basis(knots, i, p, t);
    x += b * control[i].x;
    y += b * control[i].y;
    z += b * control[i].z;
  }
  return {static_cast<float>(x), static_cast<float>(y), static_cast<float>(z)};
}

void expectNear(const Coord& actual, const Coord& expected, const char* what, unsigned i) {
  EXPECT_NEAR(actual.x, expected.x, TOLERANCE) << what << " point " << i;
  EXPECT_NEAR(actual.y, expected.y, TOLERANCE) << what << " point " << i;
  EXPECT_NEAR(actual.z, expected.z, TOLERANCE) << what << " point " << i;
}

const std::vector<Coord> ZIGZAG = {{0, 0, 0},  {1, 3, 1}, {2, -1, 2}, {4, 2, 0},
                                   {5, 5, -1}, {7, 0, 3}, {8, 4, 1}};

TEST(ComputeOpenUniformBsplinePoints, EndsAreTheFirstAndLastControlPoints) {
  // Degree 5 is still below the seven control points, so no degree here has to be lowered. With a
  // count of 2 the curve consists of its ends alone.
  for (unsigned degree : {1u, 2u, 3u, 5u}) {
    for (unsigned count : {2u, 3u, 17u, 100u}) {
      std::vector<Coord> curve;
      computeOpenUniformBsplinePoints(ZIGZAG, curve, degree, count);
      ASSERT_EQ(curve.size(), count);
      EXPECT_TRUE(exactlyEqual(curve.front(), ZIGZAG.front())) << degree << " " << count;
      EXPECT_TRUE(exactlyEqual(curve.back(), ZIGZAG.back())) << degree << " " << count;
    }
  }
}

TEST(ComputeOpenUniformBsplinePoints, MatchesTheBasisFunctionSum) {
  std::mt19937 rng(3);
  std::uniform_real_distribution<float> u(-50, 50);
  // Degree 0 jumps from one control point to the next at the knots j/9. Samples lie at i/40, which
  // meets j/9 only at 0 and 1, so rounding at a jump cannot decide the result.
  for (unsigned degree : {0u, 1u, 2u, 3u, 4u}) {
    std::vector<Coord> control(9);
    for (Coord& c : control) c = {u(rng), u(rng), u(rng)};
    std::vector<Coord> curve;
    const unsigned count = 41;
    computeOpenUniformBsplinePoints(control, curve, degree, count);
    ASSERT_EQ(curve.size(), count);
    for (unsigned i = 0; i < count; ++i)
      expectNear(curve[i], referencePoint(control, degree, parameter(i, count)), "degree", degree);
  }
}

TEST(ComputeOpenUniformBsplinePoints, DegreeOneInterpolatesTheControlPolygon) {
  // With c control points, control point j sits at parameter j / (c - 1).
  std::vector<Coord> curve;
  // Seven control points give 13 samples, 1/12 apart. Control point j sits at j/6 = 2j/12, hence
  // at index 2j, and the odd indices fall halfway along the legs.
  const unsigned count = 2 * (static_cast<unsigned>(ZIGZAG.size()) - 1) + 1;
  computeOpenUniformBsplinePoints(ZIGZAG, curve, 1, count);
  ASSERT_EQ(curve.size(), count);
  for (std::size_t j = 0; j < ZIGZAG.size(); ++j)
    expectNear(curve[2 * j], ZIGZAG[j], "control", static_cast<unsigned>(j));
  expectNear(curve[1], (ZIGZAG[0] + ZIGZAG[1]) * 0.5f, "midpoint", 1);
}

TEST(ComputeOpenUniformBsplinePoints, FewControlPointsLowerTheDegree) {
  const std::vector<Coord> three = {{0, 0, 0}, {2, 4, 1}, {6, 0, 2}};
  const std::vector<Coord> two = {{1, 1, 1}, {5, -3, 2}};
  const unsigned count = 11;
  std::vector<Coord> curve;

  // Three points under degree 3 give the quadratic Bezier curve.
  computeOpenUniformBsplinePoints(three, curve, 3, count);
  ASSERT_EQ(curve.size(), count);
  for (unsigned i = 0; i < count; ++i) {
    const float t = static_cast<float>(parameter(i, count));
    // With three points and degree 2 there are no inner knots, so the basis functions reduce to
    // these three Bezier weights.
    const Coord bezier =
        three[0] * ((1 - t) * (1 - t)) + three[1] * (2 * t * (1 - t)) + three[2] * (t * t);
    expectNear(curve[i], bezier, "quadratic", i);
  }

  // Two points give the segment between them.
  computeOpenUniformBsplinePoints(two, curve, 3, count);
  ASSERT_EQ(curve.size(), count);
  for (unsigned i = 0; i < count; ++i) {
    const float t = static_cast<float>(parameter(i, count));
    expectNear(curve[i], two[0] * (1 - t) + two[1] * t, "segment", i);
  }

  // One point gives copies of it.
  computeOpenUniformBsplinePoints({{3, -2, 7}}, curve, 3, count);
  ASSERT_EQ(curve.size(), count);
  for (const Coord& p : curve) EXPECT_TRUE(exactlyEqual(p, Coord(3, -2, 7)));
}

TEST(ComputeOpenUniformBsplinePoints, ReplacesTheOutput) {
  // Stale points go in first, so a call that appended or left old entries would show in the size.
  std::vector<Coord> curve(5, Coord(9, 9, 9));
  computeOpenUniformBsplinePoints({}, curve, 3, 100);
  EXPECT_TRUE(curve.empty());

  curve.assign(5, Coord(9, 9, 9));
  computeOpenUniformBsplinePoints(ZIGZAG, curve, 3, 8);
  ASSERT_EQ(curve.size(), 8u);
  EXPECT_TRUE(exactlyEqual(curve.front(), ZIGZAG.front()));

  // One sample means parameter 0, which is the first control point and not the last.
  computeOpenUniformBsplinePoints(ZIGZAG, curve, 3, 1);
  ASSERT_EQ(curve.size(), 1u);
  EXPECT_TRUE(exactlyEqual(curve.front(), ZIGZAG.front()));

  computeOpenUniformBsplinePoints(ZIGZAG, curve, 3, 0);
  EXPECT_TRUE(curve.empty());
}

TEST(ComputeOpenUniformBsplinePoints, StraightControlPolygonGivesPointsOnTheLineInOrder) {
  // Unevenly spaced control points on a line through space.
  const Coord origin(1, 2, 3);
  const Coord direction(2, -1, 0.5f);
  std::vector<Coord> control;
  // The factors s never decrease, and a B-spline keeps that order and stays within their range, so
  // the curve must run from 0 to 10 without turning back.
  for (float s : {0.0f, 0.5f, 3.0f, 3.5f, 7.0f, 10.0f}) control.push_back(origin + direction * s);

  std::vector<Coord> curve;
  computeOpenUniformBsplinePoints(control, curve, 3, 60);
  ASSERT_EQ(curve.size(), 60u);
  const double length2 =
      direction.x * direction.x + direction.y * direction.y + direction.z * direction.z;
  double previous = -1;
  for (unsigned i = 0; i < curve.size(); ++i) {
    const Coord d = curve[i] - origin;
    // Projects the point onto the line to recover its factor s. Dividing by the squared length,
    // here 5.25, undoes the scale of direction, which is not a unit vector.
    const double s = (d.x * direction.x + d.y * direction.y + d.z * direction.z) / length2;
    const Coord offLine = d - direction * static_cast<float>(s);
    EXPECT_LT(offLine.norm(), TOLERANCE) << "point " << i;
    EXPECT_GE(s, previous - TOLERANCE) << "point " << i;
    EXPECT_LE(s, 10 + TOLERANCE) << "point " << i;
    previous = s;
  }
}

}  // namespace
}  // namespace syb
