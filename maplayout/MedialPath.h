#pragma once
// The longest line through the middle of a region: the root and the two deepest branches of
// a spanning tree of the region graph's skeleton.

#include <set>
#include <vector>

#include "host/Elements.h"
#include "host/Graph.h"
#include "maplayout/PathFitting.h"

namespace landweave {

//! The skeleton path of the region graph `g`: the outline nodes are dropped from a clone
//! sub-graph "A" of g, a rooted spanning tree of what is left is taken, and the result runs
//! from the far end of the root's deepest branch, through the root, to the far end of its
//! second deepest branch (children of equal depth: the first one met wins). The clone, the
//! tree and the tree's edge lengths "dist" stay in g. Writes "Bad root : " and returns an
//! empty path when no skeleton node is left; stops the run when the depth measure fails.
std::vector<syb::node> findLonguestMedialPath(syb::Graph* g, const std::set<syb::node>& outline);
std::vector<syb::node> findLonguestMedialPath(syb::Graph* g, const OutlineFlags& outline);

}  // namespace landweave
