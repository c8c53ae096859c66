#pragma once
// Axis-aligned box grown point by point.

#include <cstddef>
#include <limits>

#include "host/Vector.h"

namespace syb {

//! Axis-aligned box of the points it was expanded with. A new box is empty (not valid):
//! its min corner holds the largest float and its max corner the lowest, so the first
//! `expand` sets both corners to that point. The measures are meaningful on valid boxes only.
struct BoundingBox {
  Coord min{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
            std::numeric_limits<float>::max()};
  Coord max{std::numeric_limits<float>::lowest(), std::numeric_limits<float>::lowest(),
            std::numeric_limits<float>::lowest()};

  BoundingBox() = default;
  //! The box of two points (in any order).
  BoundingBox(const Coord& a, const Coord& b) {
    expand(a);
    expand(b);
  }

  void expand(const Coord& p) {
    for (std::size_t i = 0; i < 3; ++i) {
      if (p[i] < min[i]) min[i] = p[i];
      if (p[i] > max[i]) max[i] = p[i];
    }
  }

  //! True once the box holds at least one point.
  bool isValid() const { return min.x <= max.x && min.y <= max.y && min.z <= max.z; }

  Coord center() const { return (min + max) / 2.0f; }
  float width() const { return max.x - min.x; }
  float height() const { return max.y - min.y; }
  float depth() const { return max.z - min.z; }

  //! 0: the min corner, 1: the max corner.
  Coord& operator[](std::size_t i) { return i == 0 ? min : max; }
  const Coord& operator[](std::size_t i) const { return i == 0 ? min : max; }
};

}  // namespace syb
