#pragma once
// A short curve on a triangular lattice, laid out the way the layout reads the Gosper curve:
// points 191, 192, 197, 196, 195 and 194 are the six neighbours of point 193 in the order of
// the lattice steps, and points 0 to 190 run straight out from point 191. Positions are
// computed in double and rounded to float once, so far from the origin the points carry the
// rounding a large curve has.

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "host/Vector.h"

namespace landweave::test {

//! Lattice coordinates (in the frame of the steps to points 191 and 192) of walk point k.
inline std::array<int, 2> latticeWalkCoordinates(std::size_t k) {
  switch (k) {
    case 192: return {0, 1};
    case 193: return {0, 0};
    case 194: return {1, -1};
    case 195: return {0, -1};
    case 196: return {-1, 0};
    case 197: return {-1, 1};
    default: return {static_cast<int>(192 - k), 0};
  }
}

inline std::vector<syb::Vec2f> latticeWalk(syb::Vec2d origin, double step, double angle) {
  const syb::Vec2d a(step * std::cos(angle), step * std::sin(angle));
  const double turned = angle + std::numbers::pi / 3;
  const syb::Vec2d b(step * std::cos(turned), step * std::sin(turned));
  std::vector<syb::Vec2f> points;
  for (std::size_t k = 0; k < 198; ++k) {
    const auto [i, j] = latticeWalkCoordinates(k);
    points.emplace_back(static_cast<float>(origin.x + i * a.x + j * b.x),
                        static_cast<float>(origin.y + i * a.y + j * b.y));
  }
  return points;
}

}  // namespace landweave::test
