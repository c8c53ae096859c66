#pragma once
// Circles of the plane and the crossing points of two circles.

#include "host/Vector.h"

namespace syb {

struct Circle {
  Vec2d center;
  double radius = 0;

  Circle() = default;
  Circle(Vec2d c, double r) : center(c), radius(r) {}
};

//! Whether the boundaries of `c1` and `c2` meet, with D the distance between the centres:
//! false when D > r1 + r2 (apart), when the centres coincide (both coordinate differences
//! within 2^-26) or when D < |r1 - r2| (one inside the other); then p1 and p2 are left as
//! they were. Otherwise true, with p1 and p2 the two crossing points, p1 on the left of the
//! direction from c1's centre to c2's; they are equal when the circles touch.
bool intersection(const Circle& c1, const Circle& c2, Vec2d& p1, Vec2d& p2);

}  // namespace syb
