#pragma once
// The union of a row of sibling polygons, merged one after the other: the same ring as
// folding mergePolygon over them, at a cost per polygon that does not grow with the union.
//
// Folding mergePolygon rebuilds a graph of the whole accumulated ring for every sibling, so
// n siblings cost n times the union's size. Here the union is kept as a linked ring with a
// cell table of its points. When the next polygon shares exactly one chain of sides with
// the union (the usual case: neighbours along the curve), the chain's interior is unlinked
// and the polygon's other points are spliced in; where mergePolygon's walk would start and
// in which direction it would run follow from the same rules it applies (the first node of
// its node sequence after the deletions, the first neighbour in edge order), so the ring
// and its first point come out the same. Every other configuration (no shared chain, two
// chains, points of one ring within the tolerance of each other, a ring that is not
// clockwise) is handed to mergePolygon itself on the materialised union.

#include <cstdint>
#include <unordered_map>
#include <vector>

#include "host/Vector.h"

namespace landweave {

class SiblingMerge {
 public:
  //! Starts the union with the first sibling's polygon, kept as it stands.
  explicit SiblingMerge(const std::vector<syb::Coord>& first);

  //! The union becomes mergePolygon(union, polygon).
  void merge(const std::vector<syb::Coord>& polygon);

  //! The union's ring from its first point on.
  std::vector<syb::Coord> ring() const;

  //! How many merges so far went through mergePolygon (for tests and benchmarks).
  unsigned generalMerges() const { return generalMerges_; }

 private:
  static constexpr std::uint32_t kNone = 0xffffffffu;

  //! Empties the union and sets it to `polygon`, point by point.
  void reset(const std::vector<syb::Coord>& polygon);
  //! Makes a point, entered in the cell table; returns its id.
  std::uint32_t addPoint(const syb::Coord& p);
  void removePoint(std::uint32_t id);
  //! The only live point within the tolerance of p (kNone when there is none); sets
  //! `several` when more than one qualifies.
  std::uint32_t near(const syb::Coord& p, bool& several) const;
  //! Merges along one shared chain; false (and nothing changed) when `polygon` does not
  //! share exactly one chain with the union.
  bool mergeAlongChain(const std::vector<syb::Coord>& polygon);
  void mergeGeneral(const std::vector<syb::Coord>& polygon);

  static std::uint64_t cellKey(std::int64_t cx, std::int64_t cy);
  static std::int64_t cellCoordinate(float v);

  std::vector<syb::Coord> point_;
  std::vector<std::uint32_t> next_, prev_;
  //! The next point of the same cell, for the cell table's chains.
  std::vector<std::uint32_t> nextInCell_;
  std::unordered_map<std::uint64_t, std::uint32_t> cellHead_;
  std::uint32_t head_ = kNone;
  std::uint32_t size_ = 0;
  //! Twice the signed area of the ring and the sum of the shoelace terms' magnitudes, so
  //! that the orientation is only trusted when rounding cannot have decided it.
  double twiceArea_ = 0;
  double termMagnitude_ = 0;
  //! The ring has pairwise distinct points and runs clockwise: merges along a chain apply.
  bool regular_ = false;
  unsigned generalMerges_ = 0;
};

}  // namespace landweave
