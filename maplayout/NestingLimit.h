#pragma once
// How deep regions can nest. Every level of the tree that shares a corner of the map puts
// one more ring on the grid edges at that corner, all within one grid cell, so the rings of
// a tree D levels deep lie a (D + 2)-th of a cell's radius apart. Positions are single
// precision: once that spacing comes near the float step at the map's coordinates, rings
// can no longer be told apart and regions would lose their polygons.

#include <vector>

#include "host/Elements.h"
#include "host/Graph.h"
#include "host/Vector.h"

namespace landweave {

//! The depth of the deepest node of `tree` below `root` that has children (root: 0), or -1
//! when `root` has none. Iterative.
long deepestInnerDepth(const syb::Graph* tree, syb::node root);

//! The deepest inner depth whose rings stay at least a few float steps apart on a map
//! drawn on `curvePoints` (the grid reaches `rings` lattice steps beyond them).
long deepestNestingAllowed(const std::vector<syb::Vec2f>& curvePoints, unsigned rings);

}  // namespace landweave
