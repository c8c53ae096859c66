#pragma once
// The convex hull of many points, computed on the few that can be on it.

#include <vector>

#include "host/Vector.h"

namespace syb {

//! What convexHull(points) returns. The extreme points in eight directions span a polygon
//! inside the hull; the points strictly inside it, by a margin that rounding cannot cross,
//! are no hull vertices and are dropped before the hull is computed on the rest, so that
//! on a filled region the sort behind the hull sees a small share of the points.
std::vector<unsigned> filteredConvexHull(const std::vector<Coord>& points);

}  // namespace syb
