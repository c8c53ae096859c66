#pragma once
// The last check of a run: a map that lacks the region of a tree node is a failure, never a
// map with a piece silently missing.

#include <cstddef>
#include <vector>

#include "app/GraphBuilder.h"
#include "app/TreeData.h"

namespace landweave {

//! The indices of the records whose node has no region: a "viewPolygonCoords" of fewer than
//! three distinct finite points, or of no area. In record order.
std::vector<std::size_t> recordsWithoutRegion(const TreeData& tree, const BuiltTree& built);

}  // namespace landweave
