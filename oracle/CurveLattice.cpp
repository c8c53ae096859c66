/*
 * Recovers exact integer lattice coordinates from a curve's float points and keeps sets of such
 * coordinates. `fit` first walks the curve step by step to give every point its integers, then
 * fits the frame to those pairs by least squares, once for x and once for y. `pointAt` inverts
 * that frame for a single position and rejects what lies too far from a lattice point. The point
 * set is independent of the frame: it hashes the packed coordinates into a table of its own.
 */
#include "oracle/CurveLattice.h"

#include <cmath>

namespace landweave {

using syb::Vec2d;
using syb::Vec2f;

namespace {

Vec2d toDouble(const Vec2f& v) { return {v.x, v.y}; }

double cross(const Vec2d& a, const Vec2d& b) { return a.x * b.y - a.y * b.x; }

//! Coordinates of v in the frame (a, b), not rounded.
Vec2d inFrame(const Vec2d& v, const Vec2d& a, const Vec2d& b, double det) {
  // Cramer's rule: for v = i·a + j·b, crossing with b removes the b term and leaves i·det, and
  // crossing a with v leaves j·det.
  return {cross(v, b) / det, cross(a, v) / det};
}

//! Least-squares fit of value ≈ c + i·u + j·w over the samples; returns (c, u, w).
struct LinearFit {
  double c, u, w;
};

LinearFit fitPlane(const std::vector<LatticePoint>& points, const std::vector<double>& values) {
  // Centred sums keep the normal equations well conditioned for long curves.
  const double n = static_cast<double>(points.size());
  double mi = 0, mj = 0, mv = 0;
  for (std::size_t k = 0; k < points.size(); ++k) {
    mi += points[k].i;
    mj += points[k].j;
    mv += values[k];
  }
  mi /= n;
  mj /= n;
  mv /= n;
  double sii = 0, sij = 0, sjj = 0, siv = 0, sjv = 0;
  for (std::size_t k = 0; k < points.size(); ++k) {
    const double di = points[k].i - mi, dj = points[k].j - mj, dv = values[k] - mv;
    sii += di * di;
    sij += di * dj;
    sjj += dj * dj;
    siv += di * dv;
    sjv += dj * dv;
  }
  // An exact zero here, as for a single point, makes the divisions below give values that are not
  // finite; `fit` tests for that instead of a status.
  const double det = sii * sjj - sij * sij;
  const double u = (siv * sjj - sjv * sij) / det;
  const double w = (sii * sjv - sij * siv) / det;
  return {mv - u * mi - w * mj, u, w};
}

}  // namespace

std::optional<CurveLattice> CurveLattice::fit(const std::vector<Vec2f>& curve,
                                              std::size_t originIndex,
                                              const std::array<Vec2f, 6>& steps) {
  if (originIndex >= curve.size()) return std::nullopt;
  const Vec2d a = toDouble(steps[0]), b = toDouble(steps[1]);
  const double det = cross(a, b);
  const double stepLength = a.norm();
  // For steps 60 degrees apart the determinant is about 0.87 of the squared length, well above the
  // bound. The negated comparison also rejects NaN and steps of length zero.
  if (!(std::abs(det) > 0.5 * stepLength * stepLength)) return std::nullopt;

  CurveLattice lattice;
  std::array<Vec2d, 6> stepVectors;
  for (std::size_t k = 0; k < 6; ++k) {
    stepVectors[k] = toDouble(steps[k]);
    const Vec2d c = inFrame(stepVectors[k], a, b, det);
    // A step equal to b - a, for example, rounds to (-1, 1).
    lattice.offsets_[k] = {static_cast<std::int32_t>(std::lround(c.x)),
                           static_cast<std::int32_t>(std::lround(c.y))};
  }

  // Walk the curve: each move is the nearest of the six steps, or the curve is no walk.
  const double tolerance2 = 0.01 * stepLength * stepLength;
  std::vector<LatticePoint> coordinates(curve.size());
  for (std::size_t k = 1; k < curve.size(); ++k) {
    const Vec2d move = toDouble(curve[k]) - toDouble(curve[k - 1]);
    std::size_t best = 0;
    double bestDistance2 = INFINITY;
    for (std::size_t s = 0; s < 6; ++s) {
      const Vec2d d = move - stepVectors[s];
      const double d2 = d.x * d.x + d.y * d.y;
      if (d2 < bestDistance2) {
        bestDistance2 = d2;
        best = s;
      }
    }
    // With NaN coordinates no step compares as nearer, so the distance stays infinite and the walk
    // is rejected here.
    if (!(bestDistance2 < tolerance2)) return std::nullopt;
    coordinates[k] = coordinates[k - 1] + lattice.offsets_[best];
  }
  // Has to be a copy: the loop below overwrites this very element with (0, 0) and would shift the
  // later points by nothing.
  const LatticePoint shift = coordinates[originIndex];
  for (LatticePoint& c : coordinates) c = {c.i - shift.i, c.j - shift.j};

  std::vector<double> values(curve.size());
  for (std::size_t k = 0; k < curve.size(); ++k) values[k] = curve[k].x;
  const LinearFit x = fitPlane(coordinates, values);
  for (std::size_t k = 0; k < curve.size(); ++k) values[k] = curve[k].y;
  const LinearFit y = fitPlane(coordinates, values);
  // One infinity or NaN among the six terms makes the whole sum non-finite, so a single test
  // covers both fits.
  if (!std::isfinite(x.u + x.w + y.u + y.w + x.c + y.c)) {
    // Too few distinct points to fix the frame (a curve along one line): the steps serve.
    lattice.origin_ = toDouble(curve[originIndex]);
    lattice.axisI_ = a;
    lattice.axisJ_ = b;
  } else {
    lattice.origin_ = {x.c, y.c};
    lattice.axisI_ = {x.u, y.u};
    lattice.axisJ_ = {x.w, y.w};
  }
  lattice.reach_ = 0.01 * stepLength;
  return lattice;
}

std::optional<LatticePoint> CurveLattice::pointAt(const Vec2f& p) const {
  const double det = cross(axisI_, axisJ_);
  const Vec2d c = inFrame(toDouble(p) - origin_, axisI_, axisJ_, det);
  // Keeps the casts to 32-bit integers below in range, and turns away NaN as well.
  if (!(std::abs(c.x) < 2e9 && std::abs(c.y) < 2e9)) return std::nullopt;
  const double i = std::round(c.x), j = std::round(c.y);
  const Vec2d onLattice(origin_.x + i * axisI_.x + j * axisJ_.x,
                        origin_.y + i * axisI_.y + j * axisJ_.y);
  if (!(toDouble(p).dist(onLattice) <= reach_)) return std::nullopt;
  return LatticePoint{static_cast<std::int32_t>(i), static_cast<std::int32_t>(j)};
}

// Returns the slot that holds the key, or else the empty slot where it belongs. The mask needs a
// power-of-two table and the probe needs an empty slot to stop at; `grow` and the half-full limit
// in `insert` provide both.
std::size_t LatticePointSet::slotOf(std::uint64_t key) const {
  std::uint64_t h = key;
  h ^= h >> 33;
  h *= 0xff51afd7ed558ccdULL;
  h ^= h >> 33;
  h *= 0xc4ceb9fe1a85ec53ULL;
  h ^= h >> 33;
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = h & mask;
  while (slots_[slot] != kEmpty && slots_[slot] != key) slot = (slot + 1) & mask;
  return slot;
}

bool LatticePointSet::contains(const LatticePoint& p) const {
  const std::uint64_t key = p.key();
  if (key == kEmpty) return holdsEmptyKey_;
  return !slots_.empty() && slots_[slotOf(key)] == key;
}

bool LatticePointSet::insert(const LatticePoint& p) {
  const std::uint64_t key = p.key();
  if (key == kEmpty) {
    const bool inserted = !holdsEmptyKey_;
    holdsEmptyKey_ = true;
    return inserted;
  }
  // Growing comes before the slot is looked up, since it moves every key. With 16 slots the ninth
  // point triggers it: 2 · 9 > 16.
  if (2 * (size_ + 1) > slots_.size()) grow();
  std::uint64_t& slot = slots_[slotOf(key)];
  if (slot == key) return false;
  slot = key;
  ++size_;
  return true;
}

// Doubles the table, starting at 16, and places each key anew because its slot depends on the
// table's size.
void LatticePointSet::grow() {
  std::vector<std::uint64_t> old(slots_.empty() ? 16 : slots_.size() * 2, kEmpty);
  old.swap(slots_);
  for (std::uint64_t key : old)
    if (key != kEmpty) slots_[slotOf(key)] = key;
}

// For 100 points an empty set grows to 256 slots, the first doubling that reaches 200.
void LatticePointSet::reserve(std::size_t points) {
  while (slots_.size() < 2 * points) grow();
}

}  // namespace landweave
