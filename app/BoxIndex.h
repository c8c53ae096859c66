#pragma once
// Boxes already placed on the page, found by where they lie: a uniform grid of cells over the
// page, each cell listing the boxes whose bounds reach into it. Placing n labels then costs
// about n times the few boxes near each one, not n squared.

#include <cstddef>
#include <vector>

#include "app/LabelBox.h"

namespace landweave {

class BoxIndex {
 public:
  //! A page of `width` by `height` units in square cells of `cell` units; boxes reaching
  //! beyond the page are kept in the border cells.
  BoxIndex(double width, double height, double cell);

  void insert(const LabelBox& box);

  //! Whether `box` overlaps any box inserted so far.
  bool overlapsAny(const LabelBox& box) const;

  const std::vector<LabelBox>& boxes() const { return boxes_; }

 private:
  struct CellRange {
    std::size_t x0, y0, x1, y1;
  };
  CellRange cellsOf(const LabelBox& box) const;

  double cell_;
  std::size_t columns_, rows_;
  std::vector<std::vector<std::size_t>> cells_;
  std::vector<LabelBox> boxes_;
  // Which query last looked at a box, so that a box spanning several cells is tested once.
  mutable std::vector<std::size_t> seen_;
  mutable std::size_t query_ = 0;
};

}  // namespace landweave
