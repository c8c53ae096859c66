#pragma once
// The outer contour of an embedded grid and the point-in-polygon test.

#include <list>
#include <vector>

#include "host/Graph.h"
#include "host/Vector.h"

namespace landweave {

//! The edges of the outer face of an embedded graph in walking order, starting from the
//! lowest node; empty when the graph has fewer than two nodes or the start node is isolated.
//! Stops the run when no first step can be chosen.
std::list<syb::edge> findContours(syb::Graph* graph);

//! True when p lies inside the closed ring `polygon` by the even-odd rule (x and y only).
//! A polygon of fewer than three points writes "poly < 3" and answers false.
bool isInside(const std::vector<syb::Coord>& polygon, const syb::Coord& p);

}  // namespace landweave
