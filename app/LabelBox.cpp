/*
 * Tests rectangles turned to any angle against each other and against a polygon. Two boxes are
 * compared by their projections; a box is tested against a ring by its corners first, then by
 * clipping the ring's sides in the box's own frame. The box's axis must have unit length, since
 * dot products with it are read as distances.
 */
#include "app/LabelBox.h"

#include <algorithm>
#include <cmath>

namespace landweave {

namespace {

double dot(const MapPoint& a, const MapPoint& b) { return a.x * b.x + a.y * b.y; }

//! The interval of `box` projected on `direction`.
std::pair<double, double> projection(const LabelBox& box, const MapPoint& direction) {
  const MapPoint normal{-box.axis.y, box.axis.x};
  const double middle = dot(box.centre, direction);
  // The farthest corner's distance from the middle along the direction; the absolute values pick
  // that corner whichever way the box is turned.
  const double reach = box.halfLength * std::abs(dot(box.axis, direction)) +
                       box.halfHeight * std::abs(dot(normal, direction));
  return {middle - reach, middle + reach};
}

//! Whether the segment from `a` to `b`, in the box's own frame, enters the open rectangle
//! |u| < halfLength, |v| < halfHeight (clipping the segment against the four slabs).
bool segmentEnters(const LabelBox& box, const MapPoint& a, const MapPoint& b) {
  const MapPoint normal{-box.axis.y, box.axis.x};
  const MapPoint da{a.x - box.centre.x, a.y - box.centre.y};
  const MapPoint db{b.x - box.centre.x, b.y - box.centre.y};
  const double u0 = dot(da, box.axis), v0 = dot(da, normal);
  const double du = dot(db, box.axis) - u0, dv = dot(db, normal) - v0;
  double enter = 0, leave = 1;
  // Both calls share enter and leave, so the second narrows what the first left. With start -4,
  // step 8 and half 2, t runs from 0.25 to 0.75.
  const auto clip = [&](double start, double step, double half) {
    // Keep the part of the segment where -half < start + t step < half.
    if (std::abs(step) < 1e-15) return std::abs(start) < half;
    double t0 = (-half - start) / step, t1 = (half - start) / step;
    if (t0 > t1) std::swap(t0, t1);
    enter = std::max(enter, t0);
    leave = std::min(leave, t1);
    return enter < leave;
  };
  // A hair of tolerance lets a box touch a side without counting it as crossed.
  constexpr double touch = 1e-9;
  return clip(u0, du, box.halfLength - touch) && clip(v0, dv, box.halfHeight - touch);
}

}  // namespace

std::array<MapPoint, 4> LabelBox::corners() const {
  const MapPoint along{axis.x * halfLength, axis.y * halfLength};
  const MapPoint across{-axis.y * halfHeight, axis.x * halfHeight};
  return {MapPoint{centre.x - along.x + across.x, centre.y - along.y + across.y},
          MapPoint{centre.x + along.x + across.x, centre.y + along.y + across.y},
          MapPoint{centre.x + along.x - across.x, centre.y + along.y - across.y},
          MapPoint{centre.x - along.x - across.x, centre.y - along.y - across.y}};
}

Bounds boundsOf(const LabelBox& box) {
  // For half sizes 3 and 1 and axis (0.6, 0.8), reachX is 1.8 + 0.8 = 2.6 and reachY 2.4 + 0.6 =
  // 3.
  const double reachX =
      box.halfLength * std::abs(box.axis.x) + box.halfHeight * std::abs(box.axis.y);
  const double reachY =
      box.halfLength * std::abs(box.axis.y) + box.halfHeight * std::abs(box.axis.x);
  return {box.centre.x - reachX, box.centre.y - reachY, box.centre.x + reachX,
          box.centre.y + reachY};
}

bool overlap(const LabelBox& a, const LabelBox& b) {
  // Two rectangles are apart exactly when one of their side directions separates them, and each
  // has two.
  const MapPoint axes[4] = {a.axis, {-a.axis.y, a.axis.x}, b.axis, {-b.axis.y, b.axis.x}};
  for (const MapPoint& direction : axes) {
    const auto [aLow, aHigh] = projection(a, direction);
    const auto [bLow, bHigh] = projection(b, direction);
    if (aHigh <= bLow || bHigh <= aLow) return false;
  }
  return true;
}

bool inside(const MapPoint& p, const std::vector<MapPoint>& ring) {
  bool in = false;
  // Starting j at the last point includes the closing side. For an empty ring size() - 1 wraps,
  // but the loop never runs.
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const MapPoint& a = ring[i];
    const MapPoint& b = ring[j];
    // The first test passes only when the side's ends differ in y, so the division never meets a
    // zero b.y - a.y.
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) {
      in = !in;
    }
  }
  return in;
}

bool inside(const LabelBox& box, const std::vector<MapPoint>& ring) {
  if (ring.size() < 3) return false;
  for (const MapPoint& corner : box.corners()) {
    if (!inside(corner, ring)) return false;
  }
  const Bounds bounds = boundsOf(box);
  // Corners alone are not enough: a notch of the ring can reach into the box between them.
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    const MapPoint& a = ring[j];
    const MapPoint& b = ring[i];
    if (std::max(a.x, b.x) <= bounds.minX || std::min(a.x, b.x) >= bounds.maxX ||
        std::max(a.y, b.y) <= bounds.minY || std::min(a.y, b.y) >= bounds.maxY) {
      continue;
    }
    if (segmentEnters(box, a, b)) return false;
  }
  return true;
}

}  // namespace landweave
