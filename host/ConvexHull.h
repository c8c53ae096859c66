#pragma once
// Convex hull of a plane point set, as indices into the given sequence.

#include <vector>

#include "host/Vector.h"

namespace syb {

//! Indices of the vertices of the convex hull of `points` (x and y only), counter-clockwise
//! with the y axis up, starting from the lowest point (the leftmost among equally low ones).
//! Points inside the hull or on its sides are left out; of exact duplicates the one with the
//! smallest index stands for the others. One distinct position gives that single index (so
//! {0} for one point or for equal points), two distinct positions give both, no point gives
//! an empty result. Positions are compared exactly, not with FLOAT_ERROR. O(n log n).
std::vector<unsigned> convexHull(const std::vector<Coord>& points);

//! The same for points of the plane.
std::vector<unsigned> convexHull(const std::vector<Vec2f>& points);

}  // namespace syb
