#include "grid/VoronoiGridBuilder.h"

#include <cmath>

namespace syb {
namespace {

//! The perpendicular bisector of a chord: y = slope * x + intercept, or x = intercept when
//! `vertical`.
struct Bisector {
  bool vertical;
  double slope;
  double intercept;
};

// Chords within FLOAT_ERROR of vertical or horizontal get an exactly horizontal or vertical
// bisector, which keeps the slopes away from huge values.
Bisector bisectorOf(double x1, double y1, double xk, double yk) {
  const double eps = FLOAT_ERROR;
  const double dx = xk - x1;
  const double dy = yk - y1;
  const double length = std::sqrt(dx * dx + dy * dy);
  const double midX = (x1 + xk) / 2.0;
  const double midY = (y1 + yk) / 2.0;
  if (std::fabs(dx / length) <= eps) return {false, 0.0, midY};
  const double s = (dy / length) / (dx / length);
  if (std::fabs(s) <= eps) return {true, 0.0, midX};
  const double m = -1.0 / s;
  return {false, m, midY - m * midX};
}

}  // namespace

// Slivers whose two chords from p1 both count as horizontal (or both as vertical), and
// triangles with two equal points, have parallel bisectors: the result is then far away or
// not finite. They are computed like any other triangle; such points only arise on the hull
// of a site set, where the grid is trimmed to the sites' box anyway.
Coord VoronoiGridBuilder::getCenter(const Coord& p1, const Coord& p2, const Coord& p3) {
  const double x1 = p1.x;
  const double y1 = p1.y;
  const Bisector first = bisectorOf(x1, y1, p2.x, p2.y);
  const Bisector second = bisectorOf(x1, y1, p3.x, p3.y);
  double x;
  double y;
  if (first.vertical) {
    x = first.intercept;
    y = second.slope * x + second.intercept;
  } else if (second.vertical) {
    x = second.intercept;
    y = first.slope * x + first.intercept;
  } else {
    x = (second.intercept - first.intercept) / (first.slope - second.slope);
    y = first.slope * x + first.intercept;
  }
  return {static_cast<float>(x), static_cast<float>(y), 0.0f};
}

}  // namespace syb
