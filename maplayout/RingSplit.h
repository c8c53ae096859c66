#pragma once
// Where a ring node sits: on the grid edge from a region corner to a far node that it
// split, at the fraction (depth + 1) / (depth + 2) of the way from the corner.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <limits>
#include <stdexcept>
#include <vector>

#include "host/Elements.h"
#include "host/Vector.h"

namespace landweave {

//! One ring node and the edge it split. The far end may itself be a ring node made
//! earlier (the ring of a deeper region on the same edge): `farSplit` then gives its
//! entry, so that the rings on one edge keep their order and spacing wherever the edge's
//! two grid ends move.
struct RingSplit {
  static constexpr std::uint32_t kNoSplit = std::numeric_limits<std::uint32_t>::max();

  syb::node ring;
  syb::node corner;
  syb::node far;
  std::uint32_t farSplit = kNoSplit;  //!< index of far's own entry, or kNoSplit
  std::uint32_t depth = 0;            //!< depth of the region whose ring this is

  double fraction() const { return (depth + 1.0) / (depth + 2.0); }
};

//! Every ring node made, in creation order, with the edge it split: 8 bytes per ring node.
//! A graph never hands out a node id twice, so ring ids grow with their entries and come
//! in runs of consecutive ids (one per ring building pass): a ring id is its run's first id
//! plus its offset, and a far end's entry is found again by a binary search of the runs.
//! The rings of one region share their depth, kept once per run of equal depths.
class RingSplits {
 public:
  std::size_t size() const { return corners_.size(); }
  bool empty() const { return corners_.empty(); }

  //! Appends a split; `ring` must have a larger id than every ring before it.
  void push_back(const RingSplit& split) {
    const auto index = static_cast<std::uint32_t>(size());
    if (!idRuns_.empty() &&
        split.ring.id <= idRuns_.back().firstId + (index - 1 - idRuns_.back().firstIndex))
      throw std::logic_error("ring nodes must come in increasing id order");
    if (idRuns_.empty() ||
        split.ring.id != idRuns_.back().firstId + (index - idRuns_.back().firstIndex))
      idRuns_.push_back({split.ring.id, index});
    if (depthRuns_.empty() || depthRuns_.back().depth != split.depth)
      depthRuns_.push_back({split.depth, index});
    corners_.push_back(split.corner);
    fars_.push_back(split.far);
  }

  void swap(RingSplits& other) noexcept {
    idRuns_.swap(other.idRuns_);
    depthRuns_.swap(other.depthRuns_);
    corners_.swap(other.corners_);
    fars_.swap(other.fars_);
  }

  //! The entry of ring node n, else RingSplit::kNoSplit.
  std::uint32_t indexOf(syb::node n) const {
    auto run = std::upper_bound(idRuns_.begin(), idRuns_.end(), n.id,
                                [](unsigned id, const IdRun& r) { return id < r.firstId; });
    if (run == idRuns_.begin()) return RingSplit::kNoSplit;
    --run;
    const auto end =
        run + 1 == idRuns_.end() ? static_cast<std::uint32_t>(size()) : run[1].firstIndex;
    const std::uint64_t index = std::uint64_t(run->firstIndex) + (n.id - run->firstId);
    return index < end ? static_cast<std::uint32_t>(index) : RingSplit::kNoSplit;
  }

  RingSplit operator[](std::size_t i) const {
    const auto index = static_cast<std::uint32_t>(i);
    const IdRun& ids = *std::prev(
        std::upper_bound(idRuns_.begin(), idRuns_.end(), index,
                         [](std::uint32_t k, const IdRun& r) { return k < r.firstIndex; }));
    const DepthRun& depth = *std::prev(
        std::upper_bound(depthRuns_.begin(), depthRuns_.end(), index,
                         [](std::uint32_t k, const DepthRun& r) { return k < r.firstIndex; }));
    return {syb::node(ids.firstId + (index - ids.firstIndex)), corners_[i], fars_[i],
            indexOf(fars_[i]), depth.depth};
  }

  //! Walks the entries in order; each step gives a RingSplit by value.
  class const_iterator {
   public:
    using value_type = RingSplit;
    using difference_type = std::ptrdiff_t;
    const_iterator(const RingSplits* splits, std::size_t i) : splits_(splits), i_(i) {}
    RingSplit operator*() const { return (*splits_)[i_]; }
    const_iterator& operator++() {
      ++i_;
      return *this;
    }
    bool operator==(const const_iterator& other) const { return i_ == other.i_; }

   private:
    const RingSplits* splits_;
    std::size_t i_;
  };
  const_iterator begin() const { return {this, 0}; }
  const_iterator end() const { return {this, size()}; }

 private:
  struct IdRun {
    unsigned firstId;
    std::uint32_t firstIndex;
  };
  struct DepthRun {
    std::uint32_t depth;
    std::uint32_t firstIndex;
  };
  std::vector<IdRun> idRuns_;
  std::vector<DepthRun> depthRuns_;
  std::vector<syb::node> corners_;
  std::vector<syb::node> fars_;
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
std::vector<ExactPoint> ringPositions(const RingSplits& splits, Position position) {
  std::vector<ExactPoint> placed;
  placed.reserve(splits.size());
  for (const RingSplit split : splits) {
    const ExactPoint far =
        split.farSplit == RingSplit::kNoSplit ? exact(position(split.far)) : placed[split.farSplit];
    placed.push_back(splitPoint(position(split.corner), far, split.fraction()));
  }
  return placed;
}

}  // namespace landweave
