#include "tools/SiblingMerge.h"

#include <cmath>
#include <cstddef>

#include "tools/MergePolygon.h"

namespace landweave {

using syb::Coord;

namespace {

//! Side of the cells of the point table: any side of at least the tolerance puts every
//! point within the tolerance of p in p's cell or one of its eight neighbours.
constexpr double kCellSide = 2.0 * static_cast<double>(syb::FLOAT_ERROR);

//! How far the signed area must lie from zero, relative to the sum of the shoelace terms'
//! magnitudes, before its sign is trusted: far beyond what summing in another order can
//! change.
constexpr double kOrientationMargin = 1e-8;

//! The shoelace term of the side p -> q, in single precision as adjustPolygon takes it.
double shoelaceTerm(const Coord& p, const Coord& q) {
  const float term = p.x * q.y - p.y * q.x;
  return term;
}

bool clockwiseBeyondDoubt(double twiceArea, double magnitude) {
  return twiceArea < -kOrientationMargin * magnitude;
}

}  // namespace

SiblingMerge::SiblingMerge(const std::vector<Coord>& first) { reset(first); }

std::int64_t SiblingMerge::cellCoordinate(float v) {
  return static_cast<std::int64_t>(std::floor(static_cast<double>(v) / kCellSide));
}

std::uint64_t SiblingMerge::cellKey(std::int64_t cx, std::int64_t cy) {
  // Cells far out may share a key; lookups compare the points themselves, so that only
  // costs a longer chain.
  return (static_cast<std::uint64_t>(static_cast<std::uint32_t>(cx)) << 32) |
         static_cast<std::uint32_t>(cy);
}

std::uint32_t SiblingMerge::addPoint(const Coord& p) {
  const auto id = static_cast<std::uint32_t>(point_.size());
  point_.push_back(p);
  next_.push_back(kNone);
  prev_.push_back(kNone);
  auto [it, inserted] =
      cellHead_.try_emplace(cellKey(cellCoordinate(p.x), cellCoordinate(p.y)), id);
  nextInCell_.push_back(inserted ? kNone : it->second);
  it->second = id;
  return id;
}

void SiblingMerge::removePoint(std::uint32_t id) {
  const Coord& p = point_[id];
  const auto it = cellHead_.find(cellKey(cellCoordinate(p.x), cellCoordinate(p.y)));
  if (it->second == id) {
    if (nextInCell_[id] == kNone) {
      cellHead_.erase(it);
    } else {
      it->second = nextInCell_[id];
    }
    return;
  }
  for (std::uint32_t k = it->second; k != kNone; k = nextInCell_[k]) {
    if (nextInCell_[k] == id) {
      nextInCell_[k] = nextInCell_[id];
      return;
    }
  }
}

std::uint32_t SiblingMerge::near(const Coord& p, bool& several) const {
  const std::int64_t cx = cellCoordinate(p.x);
  const std::int64_t cy = cellCoordinate(p.y);
  std::uint32_t found = kNone;
  for (std::int64_t x = cx - 1; x <= cx + 1; ++x) {
    for (std::int64_t y = cy - 1; y <= cy + 1; ++y) {
      const auto it = cellHead_.find(cellKey(x, y));
      if (it == cellHead_.end()) continue;
      for (std::uint32_t k = it->second; k != kNone; k = nextInCell_[k]) {
        if (!(point_[k] == p)) continue;
        if (found != kNone && found != k) several = true;
        found = k;
      }
    }
  }
  return found;
}

void SiblingMerge::reset(const std::vector<Coord>& polygon) {
  point_.clear();
  next_.clear();
  prev_.clear();
  nextInCell_.clear();
  cellHead_.clear();
  regular_ = polygon.size() >= 3;
  for (const Coord& p : polygon) {
    bool several = false;
    if (regular_ && near(p, several) != kNone) regular_ = false;
    addPoint(p);
  }
  size_ = static_cast<std::uint32_t>(polygon.size());
  head_ = size_ == 0 ? kNone : 0;
  twiceArea_ = 0;
  termMagnitude_ = 0;
  for (std::uint32_t i = 0; i < size_; ++i) {
    const std::uint32_t j = i + 1 == size_ ? 0 : i + 1;
    next_[i] = j;
    prev_[j] = i;
    const double term = shoelaceTerm(point_[i], point_[j]);
    twiceArea_ += term;
    termMagnitude_ += std::fabs(term);
  }
  regular_ = regular_ && clockwiseBeyondDoubt(twiceArea_, termMagnitude_);
}

std::vector<Coord> SiblingMerge::ring() const {
  std::vector<Coord> out;
  out.reserve(size_);
  std::uint32_t k = head_;
  for (std::uint32_t i = 0; i < size_; ++i, k = next_[k]) out.push_back(point_[k]);
  return out;
}

void SiblingMerge::merge(const std::vector<Coord>& polygon) {
  if (!mergeAlongChain(polygon)) mergeGeneral(polygon);
}

void SiblingMerge::mergeGeneral(const std::vector<Coord>& polygon) {
  ++generalMerges_;
  reset(mergePolygon(ring(), polygon));
}

// mergePolygon on the union R (nodes first, in ring order from the head) and a polygon b
// that shares exactly the chain R[p] -> ... -> R[q] with it, b running it backwards
// (b = ..., R[q], ..., R[p], n_1, ..., n_k, ...): the chain's interior points have two
// distinct neighbours and go; its ends and every other point keep two sides each, so one
// ring is left, U = R[q] -> ... -> R[p] -> n_1 -> ... -> n_k -> R[q], clockwise.
// The walk starts at the first node of the node sequence. That is R's head unless the
// head was deleted; the first deletion (the head stands first) moves the last node made,
// b's last new point, into its place. The walk then goes to the first neighbour in edge
// order: from the head, its side to the next point of R (the side to the previous one was
// made last among R's) unless that side was in the chain (head = R[p]); from b's last new
// point b[j], its side from b[j - 1], unless j = 0. A walk against U's direction is turned
// round by adjustPolygon, which moves the first point one step along U.
bool SiblingMerge::mergeAlongChain(const std::vector<Coord>& polygon) {
  const std::size_t m = polygon.size();
  if (!regular_ || m < 3) return false;
  const auto firstNew = static_cast<std::uint32_t>(point_.size());
  std::vector<std::uint32_t> match(m);
  auto rollBack = [&] {
    for (std::uint32_t id = static_cast<std::uint32_t>(point_.size()); id-- > firstNew;)
      removePoint(id);
    point_.resize(firstNew);
    next_.resize(firstNew);
    prev_.resize(firstNew);
    nextInCell_.resize(firstNew);
    return false;
  };
  std::size_t shared = 0;
  std::size_t lastNew = m;
  for (std::size_t j = 0; j < m; ++j) {
    bool several = false;
    const std::uint32_t id = near(polygon[j], several);
    if (several || (id != kNone && id >= firstNew)) return rollBack();
    if (id == kNone) {
      match[j] = addPoint(polygon[j]);
      lastNew = j;
    } else {
      match[j] = id;
      ++shared;
    }
  }
  const std::size_t added = m - shared;
  if (shared < 2 || added == 0 || size_ < shared + 1) return rollBack();
  auto isNew = [&](std::size_t j) { return match[j % m] >= firstNew; };
  std::size_t j0 = 0;
  while (isNew(j0) || !isNew(j0 + m - 1)) ++j0;
  // The shared points must be one run of b, each the predecessor on R of the one before.
  for (std::size_t i = 0; i < shared; ++i) {
    if (isNew(j0 + i)) return rollBack();
    if (i > 0 && prev_[match[(j0 + i - 1) % m]] != match[(j0 + i) % m]) return rollBack();
  }
  const std::uint32_t q = match[j0];
  const std::uint32_t p = match[(j0 + shared - 1) % m];

  double twiceArea = twiceArea_;
  double magnitude = termMagnitude_;
  for (std::size_t i = 0; i + 1 < shared; ++i) {
    const std::uint32_t from = match[(j0 + i + 1) % m];
    const double term = shoelaceTerm(point_[from], point_[next_[from]]);
    twiceArea -= term;
    magnitude += std::fabs(term);
  }
  for (std::size_t i = shared - 1; i < m; ++i) {
    const double term =
        shoelaceTerm(point_[match[(j0 + i) % m]], point_[match[(j0 + i + 1) % m]]);
    twiceArea += term;
    magnitude += std::fabs(term);
  }
  if (!clockwiseBeyondDoubt(twiceArea, magnitude)) return rollBack();

  bool headDeleted = false;
  for (std::size_t i = 1; i + 1 < shared; ++i) headDeleted |= match[(j0 + i) % m] == head_;
  std::uint32_t head;
  if (headDeleted) {
    const std::uint32_t start = match[lastNew];
    head = lastNew == 0 ? start : match[(lastNew + 1) % m];
  } else {
    head = head_ == p ? match[(j0 + shared) % m] : head_;
  }

  for (std::size_t i = 1; i + 1 < shared; ++i) removePoint(match[(j0 + i) % m]);
  std::uint32_t current = p;
  for (std::size_t i = shared; i < m; ++i) {
    const std::uint32_t id = match[(j0 + i) % m];
    next_[current] = id;
    prev_[id] = current;
    current = id;
  }
  next_[current] = q;
  prev_[q] = current;
  size_ = size_ - static_cast<std::uint32_t>(shared - 2) + static_cast<std::uint32_t>(added);
  head_ = head;
  twiceArea_ = twiceArea;
  termMagnitude_ = magnitude;
  return true;
}

}  // namespace landweave
