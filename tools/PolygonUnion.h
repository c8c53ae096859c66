#pragma once
// The union of two region polygons by polygon overlay, for the unions that the merge of
// shared chains cannot walk.

#include <optional>
#include <vector>

#include "host/Vector.h"

namespace landweave {

//! The outline of the union of the polygons a and b (rings of either orientation, at least
//! three points each): its outer ring, clockwise, without the closing point, every hole
//! left out. None when the union is not one piece (the polygons are disjoint or only touch
//! at points) or the overlay fails. The points of a and b keep their coordinates and z;
//! points where sides cross are new, with z 0.
std::optional<std::vector<syb::Coord>> overlayOutline(const std::vector<syb::Coord>& a,
                                                      const std::vector<syb::Coord>& b);

}  // namespace landweave
