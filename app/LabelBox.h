#pragma once
// The box a line of text takes on the page: a rectangle turned along the text's direction.

#include <array>
#include <vector>

#include "app/MapData.h"

namespace landweave {

struct LabelBox {
  MapPoint centre;
  MapPoint axis{1, 0};  //!< unit vector along the text, left to right
  double halfLength = 0;
  double halfHeight = 0;

  //! The four corners in order around the box, starting at the text's start.
  std::array<MapPoint, 4> corners() const;

  //! The same box `margin` larger on every side.
  LabelBox grown(double margin) const {
    return {centre, axis, halfLength + margin, halfHeight + margin};
  }
};

struct Bounds {
  double minX = 0, minY = 0, maxX = 0, maxY = 0;
};

Bounds boundsOf(const LabelBox& box);

//! Whether the two boxes share interior points; boxes that only touch do not overlap.
bool overlap(const LabelBox& a, const LabelBox& b);

//! Whether `box` lies inside the simple polygon `ring` (first point not repeated): every corner
//! inside and no side of the ring entering the box.
bool inside(const LabelBox& box, const std::vector<MapPoint>& ring);

//! Even-odd point-in-polygon test.
bool inside(const MapPoint& p, const std::vector<MapPoint>& ring);

}  // namespace landweave
