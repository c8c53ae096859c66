#include "oracle/GosperCurve.h"

#include <array>
#include <cassert>
#include <cmath>
#include <cstdint>

namespace landweave {

using syb::Vec2f;
using Complex = std::complex<double>;

namespace {

//! cos(pi/3) + i sin(pi/3), the turn by 60 degrees.
constexpr Complex kW(0.5000000000000001, 0.8660254037844386);
//! cos(theta) - i sin(theta) with theta = atan(sqrt(3) / 5): the angle between the line
//! from a to b and the first segment of the next level.
constexpr Complex kR(0.944911182523068, -0.32732683535398854);
//! Ratio of the lengths of one segment and the seven segments replacing it.
constexpr double kSqrt7 = 2.6457513110645907;

Vec2f toFloat(const Complex& z) {
  return Vec2f(static_cast<float>(z.real()), static_cast<float>(z.imag()));
}

double roundedToFloat(double v) { return static_cast<double>(static_cast<float>(v)); }

std::uint64_t powerOf(std::uint64_t base, unsigned exponent) {
  std::uint64_t power = 1;
  for (unsigned k = 0; k < exponent; ++k) power *= base;
  return power;
}

//! Appends the points of the curve of depth n built from a to b, in the order a path
//! through it meets them, without the point it ends at: from a towards b, or from b towards
//! a when `backwards`.
void appendPath(const Complex& a, const Complex& b, unsigned n, bool backwards,
                std::vector<Vec2f>& out) {
  if (n == 0) {
    out.push_back(toFloat(backwards ? b : a));
    return;
  }
  const Complex u = (b - a) * kR / kSqrt7;
  const Complex p1 = a + u;
  const Complex p2 = p1 + kW * u;
  const Complex p3 = p2 - u;
  const Complex p4 = p3 + (kW * kW) * u;
  const Complex p5 = p4 + u;
  const Complex p6 = p5 + u;
  // The seven parts as built, each with whether the path from a to b runs through it from
  // its far end. The path from b to a takes them in the other order, each the other way.
  struct Part {
    const Complex& from;
    const Complex& to;
    bool reversed;
  };
  const std::array<Part, 7> parts{{{a, p1, false},
                                   {p2, p1, true},
                                   {p3, p2, true},
                                   {p3, p4, false},
                                   {p4, p5, false},
                                   {p5, p6, false},
                                   {b, p6, true}}};
  for (std::size_t k = 0; k < parts.size(); ++k) {
    const Part& part = parts[backwards ? parts.size() - 1 - k : k];
    appendPath(part.from, part.to, n - 1, part.reversed != backwards, out);
  }
}

}  // namespace

std::vector<Vec2f> GosperCurve::rawCurve(const Complex& a, const Complex& b, unsigned depth) {
  std::vector<Vec2f> points;
  points.reserve(powerOf(7, depth) + 1);
  appendPath(a, b, depth, false, points);
  points.push_back(toFloat(b));
  return points;
}

void GosperCurve::createCurve(unsigned level, std::vector<Vec2f>& points) {
  assert(level >= 1 && "the Gosper curve needs a level of at least 1");
  points.clear();
  if (level == 0) return;

  // The length of the curve's base line is the square root of level^7 (not of 7^level).
  const double s = std::sqrt(static_cast<double>(powerOf(level, 7)));
  const Complex a(roundedToFloat(-0.5 * s), 0.0);
  const Complex b(roundedToFloat(0.5 * s), 0.0);
  points = rawCurve(a, b, level);

  // Normalise so that the first segment has length 2, in single precision.
  const Vec2f first = points[0] - points[1];
  const double firstLength =
      std::sqrt(static_cast<double>(first.x) * first.x + static_cast<double>(first.y) * first.y);
  const float h = static_cast<float>(firstLength * 0.5);
  for (Vec2f& p : points) {
    p.x /= h;
    p.y /= h;
  }

  // Shear onto the frame spanned by the first segment and half the step from the second
  // point to the sixth.
  const Vec2f d = points[0] - points[1];
  const Vec2f e = (points[5] - points[1]) * 0.5f;
  for (Vec2f& p : points) {
    const float x = p.x;
    const float y = p.y;
    p.x = d.x * y + e.x * x;
    p.y = d.y * y + e.y * x;
  }
}

}  // namespace landweave
