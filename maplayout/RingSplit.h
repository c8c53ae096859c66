#pragma once
// Where a ring node sits: on the grid edge from a region corner to a far node that it
// split, at the fraction (depth + 1) / (depth + 2) of the way from the corner.

#include <cstdint>
#include <limits>
#include <vector>

#include "host/Elements.h"
#include "host/Vector.h"

namespace landweave {

//! One ring node and the edge it split. The far end may itself be a ring node made
//! earlier (the ring of a deeper region on the same edge): `farSplit` then gives its
//! entry, so that the rings on one edge keep their order and spacing wherever the edge's
//! two grid ends move. 20 bytes per ring node.
struct RingSplit {
  static constexpr std::uint32_t kNoSplit = std::numeric_limits<std::uint32_t>::max();

  syb::node ring;
  syb::node corner;
  syb::node far;
  std::uint32_t farSplit = kNoSplit;  //!< index of far's own entry, or kNoSplit
  std::uint32_t depth = 0;            //!< depth of the region whose ring this is

  double fraction() const { return (depth + 1.0) / (depth + 2.0); }
};

//! A position in double precision.
struct ExactPoint {
  double x = 0, y = 0, z = 0;
};

//! The position of a ring node from its corner's position and its far end's: far at
//! `fraction` of the way from the corner, in double precision.
inline ExactPoint splitPoint(const syb::Coord& corner, const ExactPoint& far, double fraction) {
  return {corner.x + (far.x - corner.x) * fraction, corner.y + (far.y - corner.y) * fraction,
          corner.z + (far.z - corner.z) * fraction};
}

inline ExactPoint exact(const syb::Coord& p) { return {p.x, p.y, p.z}; }
inline syb::Coord rounded(const ExactPoint& p) {
  return {static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z)};
}

//! The positions of the ring nodes, in the order of `splits`, from the positions of the
//! corners and of the far ends that are not ring nodes (`position(node)`). Computed in
//! double, so that a thousand rings on one edge add no rounding of their own.
template <typename Position>
std::vector<ExactPoint> ringPositions(const std::vector<RingSplit>& splits, Position position) {
  std::vector<ExactPoint> placed;
  placed.reserve(splits.size());
  for (const RingSplit& split : splits) {
    const ExactPoint far = split.farSplit == RingSplit::kNoSplit ? exact(position(split.far))
                                                                 : placed[split.farSplit];
    placed.push_back(splitPoint(position(split.corner), far, split.fraction()));
  }
  return placed;
}

}  // namespace landweave
