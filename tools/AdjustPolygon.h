#pragma once
// Orientation of region polygons: every region polygon runs clockwise (y axis up).

#include <vector>

#include "host/Vector.h"

namespace landweave {

//! Reverses `polygon` in place when its signed area is positive (counter-clockwise), so that
//! the former last point comes first; a clockwise or degenerate (zero area) polygon keeps
//! its order. Only x and y take part; z is carried along.
void adjustPolygon(std::vector<syb::Coord>& polygon);

}  // namespace landweave
