/*
 * Finds overlaps by testing a box against those listed in the grid cells its bounds touch.
 * Inserting and querying take their cells from the same clamped range, so boxes whose bounds meet
 * share at least one cell, even beyond the page.
 */
#include "app/BoxIndex.h"

#include <algorithm>
#include <cmath>

namespace landweave {

BoxIndex::BoxIndex(double width, double height, double cell)
    : cell_(cell > 0 ? cell : 1),
      columns_(static_cast<std::size_t>(std::max(1.0, std::ceil(width / cell_)))),
      rows_(static_cast<std::size_t>(std::max(1.0, std::ceil(height / cell_)))),
      cells_(columns_ * rows_) {}

BoxIndex::CellRange BoxIndex::cellsOf(const LabelBox& box) const {
  const Bounds bounds = boundsOf(box);
  // Clamping before the cast keeps negative positions valid: with cells of 10 and 5 columns, x =
  // -3 gives column 0 and x = 73 gives column 4.
  const auto column = [this](double x) {
    return static_cast<std::size_t>(std::clamp(std::floor(x / cell_), 0.0, double(columns_ - 1)));
  };
  const auto row = [this](double y) {
    return static_cast<std::size_t>(std::clamp(std::floor(y / cell_), 0.0, double(rows_ - 1)));
  };
  return {column(bounds.minX), row(bounds.minY), column(bounds.maxX), row(bounds.maxY)};
}

void BoxIndex::insert(const LabelBox& box) {
  const std::size_t id = boxes_.size();
  boxes_.push_back(box);
  seen_.push_back(0);
  const CellRange range = cellsOf(box);
  for (std::size_t y = range.y0; y <= range.y1; ++y) {
    for (std::size_t x = range.x0; x <= range.x1; ++x) cells_[y * columns_ + x].push_back(id);
  }
}

bool BoxIndex::overlapsAny(const LabelBox& box) const {
  // A new number makes all boxes unseen without clearing seen_; it starts at 1, so the 0 stored on
  // insertion does not match.
  ++query_;
  const CellRange range = cellsOf(box);
  for (std::size_t y = range.y0; y <= range.y1; ++y) {
    for (std::size_t x = range.x0; x <= range.x1; ++x) {
      for (const std::size_t id : cells_[y * columns_ + x]) {
        if (seen_[id] == query_) continue;
        seen_[id] = query_;
        if (overlap(box, boxes_[id])) return true;
      }
    }
  }
  return false;
}

}  // namespace landweave
