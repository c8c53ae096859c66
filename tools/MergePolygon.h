#pragma once
// Union of two region polygons that share a chain of sides.

#include <vector>

#include "host/Vector.h"

namespace landweave {

//! Merges two clockwise region polygons into the outline of their union, clockwise.
//!
//! Both rings become one graph of points (points equal within FLOAT_ERROR are one point,
//! placed where it first occurs, a's points first) and sides (a side of both rings is two
//! parallel edges). The interior points of shared chains go, then the doubled sides still
//! left, and one ring is walked from the first point of the remaining sequence.
//!
//! Inputs without one shared chain give a single ring: disjoint or touching inputs give a
//! (b is dropped). Inputs that meet and leave more than one ring (sharing two separate
//! chains around a hole, or crossing along a sliver) give the outer outline of their
//! union, by polygon overlay (`overlayOutline`): the walk would give only the ring that
//! holds the start point, which may be the hole's. An empty input gives the other input,
//! possibly starting at another point; two empty inputs give an empty polygon.
std::vector<syb::Coord> mergePolygon(const std::vector<syb::Coord>& a,
                                     const std::vector<syb::Coord>& b);

}  // namespace landweave
