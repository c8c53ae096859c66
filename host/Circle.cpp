#include "host/Circle.h"

#include <algorithm>
#include <cmath>

namespace syb {

namespace {
//! Centres closer than this in both coordinates count as the same centre (2^-26).
constexpr double SAME_CENTER = 1.4901161e-8;
}  // namespace

bool intersection(const Circle& c1, const Circle& c2, Vec2d& p1, Vec2d& p2) {
  const double dx = c2.center.x - c1.center.x;
  const double dy = c2.center.y - c1.center.y;
  const double d = std::hypot(dx, dy);
  const double r1 = c1.radius;
  const double r2 = c2.radius;
  if (d > r1 + r2) return false;
  if (std::fabs(dx) <= SAME_CENTER && std::fabs(dy) <= SAME_CENTER) return false;
  if (d < std::fabs(r1 - r2)) return false;

  // a: distance from c1's centre to the chord through the crossings, along the centre line;
  // h: half the chord. Rounding may push h² slightly below 0 when the circles touch.
  const double a = (r1 * r1 - r2 * r2 + d * d) / (2.0 * d);
  const double h = std::sqrt(std::max(0.0, r1 * r1 - a * a));
  const Vec2d along{dx / d, dy / d};
  const Vec2d mid = c1.center + along * a;
  const Vec2d left{-along.y, along.x};
  p1 = mid + left * h;
  p2 = mid - left * h;
  return true;
}

}  // namespace syb
