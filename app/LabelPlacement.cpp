#include "app/LabelPlacement.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "app/BoxIndex.h"
#include "app/DisplayText.h"
#include "host/Threads.h"

namespace landweave {

namespace {

// Each failed size is this much smaller than the one before.
constexpr double shrinkFactor = 0.85;
// Positions tried on each side of the path's middle, evenly spread out to its ends.
constexpr int stepsAside = 6;
// Index cells about as large as a label of the middle sizes.
constexpr double indexCell = 24;

bool finite(const MapPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

//! A polyline in drawing units with its length walked so far at every point.
class Path {
 public:
  explicit Path(std::vector<MapPoint> points) : points_(std::move(points)) {
    walked_.resize(points_.size(), 0);
    for (std::size_t k = 1; k < points_.size(); ++k) {
      walked_[k] = walked_[k - 1] +
                   std::hypot(points_[k].x - points_[k - 1].x, points_[k].y - points_[k - 1].y);
    }
  }

  double length() const { return walked_.back(); }

  //! The point at `distance` along the path, clamped to its ends.
  MapPoint at(double distance) const {
    distance = std::clamp(distance, 0.0, length());
    const auto after = std::upper_bound(walked_.begin(), walked_.end(), distance);
    if (after == walked_.end()) return points_.back();
    const auto k = static_cast<std::size_t>(after - walked_.begin());
    const double step = walked_[k] - walked_[k - 1];
    const double t = step > 0 ? (distance - walked_[k - 1]) / step : 0;
    return {points_[k - 1].x + t * (points_[k].x - points_[k - 1].x),
            points_[k - 1].y + t * (points_[k].y - points_[k - 1].y)};
  }

  //! The unit direction of the chord between `from` and `to` along the path, reading left to
  //! right; the whole path's chord when that one is too short, else horizontal.
  MapPoint direction(double from, double to) const {
    for (const auto& [a, b] : {std::pair{at(from), at(to)}, {points_.front(), points_.back()}}) {
      double dx = b.x - a.x, dy = b.y - a.y;
      const double length = std::hypot(dx, dy);
      if (length < 1e-9) continue;
      if (dx < 0) dx = -dx, dy = -dy;
      return {dx / length, dy / length};
    }
    return {1, 0};
  }

 private:
  std::vector<MapPoint> points_;
  std::vector<double> walked_;
};

struct Candidate {
  std::size_t region;
  bool inner;
  int depth;
  double area;
};

//! Inner labels first, shallow before deep; then leaves; larger before smaller, then by index.
bool placedBefore(const Candidate& a, const Candidate& b) {
  if (a.inner != b.inner) return a.inner;
  if (a.inner && a.depth != b.depth) return a.depth < b.depth;
  if (a.area != b.area) return a.area > b.area;
  return a.region < b.region;
}

double regionSize(const MapRegion& region) {
  if (std::isfinite(region.area) && region.area != 0) return std::abs(region.area);
  return std::isfinite(region.weight) ? region.weight : 0;
}

//! Whether a label could fit `region` at all: a drawable polygon whose box on the page is at
//! least `minimum` across both ways. Placing a label checks the same, but only reads the
//! map, so that the many regions too small for any label are found on all threads first.
bool roomForALabel(const MapRegion& region, const MapFrame& frame, double minimum) {
  if (region.polygon.size() < 3 ||
      !std::all_of(region.polygon.begin(), region.polygon.end(), finite))
    return false;
  Bounds bounds{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (const MapPoint& q : region.polygon) {
    const MapPoint p = frame(q);
    bounds.minX = std::min(bounds.minX, p.x), bounds.maxX = std::max(bounds.maxX, p.x);
    bounds.minY = std::min(bounds.minY, p.y), bounds.maxY = std::max(bounds.maxY, p.y);
  }
  return std::min(bounds.maxX - bounds.minX, bounds.maxY - bounds.minY) >= minimum;
}

Bounds boundsOf(const std::vector<MapPoint>& ring) {
  Bounds bounds{std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                -std::numeric_limits<double>::infinity(), -std::numeric_limits<double>::infinity()};
  for (const MapPoint& p : ring) {
    bounds.minX = std::min(bounds.minX, p.x), bounds.maxX = std::max(bounds.maxX, p.x);
    bounds.minY = std::min(bounds.minY, p.y), bounds.maxY = std::max(bounds.maxY, p.y);
  }
  return bounds;
}

//! The region's label path in drawing units with its half-height, or a horizontal line
//! through the middle of its box (half as high as the box) when it has no usable path.
std::pair<Path, double> labelLine(const MapRegion& region, const MapFrame& frame,
                                  const Bounds& ring) {
  const bool usable = region.labelPath.size() >= 2 && !region.labelSizes.empty() &&
                      std::all_of(region.labelPath.begin(), region.labelPath.end(), finite) &&
                      std::isfinite(region.labelSizes.front()) && region.labelSizes.front() > 0;
  if (usable) {
    std::vector<MapPoint> points;
    points.reserve(region.labelPath.size());
    for (const MapPoint& p : region.labelPath) points.push_back(frame(p));
    if (points.back().x < points.front().x) std::reverse(points.begin(), points.end());
    return {Path(std::move(points)), region.labelSizes.front() * frame.scale};
  }
  const double middle = (ring.minY + ring.maxY) / 2;
  return {Path({{ring.minX, middle}, {ring.maxX, middle}}), (ring.maxY - ring.minY) / 4};
}

//! Font sizes to try, largest first, the last one the minimum; all in hundredths, as the
//! picture writes them, so that the size checked is the size drawn.
std::vector<double> sizeLadder(double preferred, double minimum) {
  const double least = std::ceil(minimum * 100) / 100;
  std::vector<double> sizes;
  for (double size = std::max(preferred, least); size > least; size *= shrinkFactor) {
    const double written = std::floor(size * 100) / 100;
    if (written > least && (sizes.empty() || written < sizes.back())) sizes.push_back(written);
  }
  sizes.push_back(least);
  return sizes;
}

//! Distances along a path of `length` to try, the middle first, then alternately further out.
std::vector<double> positions(double length) {
  std::vector<double> at{length / 2};
  if (length <= 0) return at;
  const double step = length / (2 * stepsAside);
  for (int k = 1; k <= stepsAside; ++k) {
    at.push_back(length / 2 + k * step);
    at.push_back(length / 2 - k * step);
  }
  return at;
}

class Placer {
 public:
  Placer(const MapData& map, const MapFrame& frame, const TextMeasure& measure,
         const LabelPlacementOptions& options)
      : map_(map),
        frame_(frame),
        measure_(measure),
        options_(options),
        index_(frame.width, frame.top + frame.height, indexCell) {}

  //! The label of `candidate`, placed, or nothing. Only for a region with room for a label
  //! (roomForALabel): one too small for any text at the minimum size is not measured.
  std::optional<PlacedLabel> place(const Candidate& candidate) {
    const MapRegion& region = map_.regions[candidate.region];
    std::vector<MapPoint> ring;
    ring.reserve(region.polygon.size());
    for (const MapPoint& p : region.polygon) ring.push_back(frame_(p));
    const Bounds bounds = boundsOf(ring);
    const double minimum = options_.minFontSize;

    PlacedLabel label;
    label.region = candidate.region;
    label.text = displayText(region.name);
    label.inner = candidate.inner;
    const TextExtent extent = measure_.measure(label.text, label.inner);
    const double height = extent.ascent + extent.descent;
    if (!(extent.width > 0) || !(height > 0)) return {};

    const auto [path, halfHeight] = labelLine(region, frame_, bounds);
    const double preferred =
        std::min({largest(candidate), 2 * halfHeight * heightShare(candidate) / height,
                  path.length() > 0 ? path.length() / extent.width : largest(candidate)});
    const std::vector<double> sizes = sizeLadder(preferred, minimum);
    const std::vector<double> along = positions(path.length());
    for (const double size : sizes) {
      for (const double distance : along) {
        const double halfLength = size * extent.width / 2;
        LabelBox box{path.at(distance),
                     path.direction(distance - halfLength, distance + halfLength), halfLength,
                     size * height / 2};
        const LabelBox haloed = box.grown(options_.halo * size);
        if (index_.overlapsAny(haloed) || !inside(box, ring)) continue;
        index_.insert(haloed);
        label.fontSize = size;
        label.box = box;
        label.baseline = size * (extent.ascent - extent.descent) / 2;
        return label;
      }
    }
    return {};
  }

 private:
  //! How much of the height its path offers a label takes at most: an inner region's label
  //! leaves room beside it for its children's.
  static double heightShare(const Candidate& candidate) { return candidate.inner ? 0.6 : 0.9; }

  double largest(const Candidate& candidate) const {
    if (!candidate.inner) return options_.maxLeafFontSize;
    return std::max(options_.maxLeafFontSize,
                    options_.maxInnerFontSize * std::pow(0.75, std::max(candidate.depth - 1, 0)));
  }

  const MapData& map_;
  const MapFrame& frame_;
  const TextMeasure& measure_;
  const LabelPlacementOptions& options_;
  BoxIndex index_;
};

}  // namespace

LabelPlan placeLabels(const MapData& map, const MapFrame& frame, const TextMeasure& measure,
                      const LabelPlacementOptions& options) {
  // Which regions are candidates, and which of them have room for a label, on all threads:
  // each region's flags are its own.
  const std::size_t count = map.regions.size();
  std::vector<char> named(count, 0), room(count, 0);
  const auto regions = static_cast<std::ptrdiff_t>(count);
#pragma omp parallel for schedule(dynamic, 256) num_threads(syb::threadsFor(count, 1024))
  for (std::ptrdiff_t k = 0; k < regions; ++k) {
    const auto i = static_cast<std::size_t>(k);
    const MapRegion& region = map.regions[i];
    named[i] = region.parent >= 0 && !displayText(region.name).empty();
    room[i] = named[i] && roomForALabel(region, frame, options.minFontSize);
  }
  std::vector<Candidate> candidates;
  for (std::size_t i = 0; i < count; ++i) {
    const MapRegion& region = map.regions[i];
    if (named[i]) candidates.push_back({i, !region.leaf, region.depth, regionSize(region)});
  }
  std::sort(candidates.begin(), candidates.end(), placedBefore);

  LabelPlan plan;
  Placer placer(map, frame, measure, options);
  for (const Candidate& candidate : candidates) {
    std::optional<PlacedLabel> label;
    if (room[candidate.region]) label = placer.place(candidate);
    if (label) {
      plan.labels.push_back(std::move(*label));
      ++plan.tally.drawn;
    } else {
      ++plan.tally.dropped;
    }
  }
  return plan;
}

}  // namespace landweave
