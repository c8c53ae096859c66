#pragma once
// After the exact-areas stage has moved the grid's nodes, the order of each node's edges
// must again be the order of their directions (what LayoutProperty::computeEmbedding
// gives). No triangle turns over, but that alone does not keep the order: a neighbour
// across a face that is no triangle (the outer face, a hole) can swing past another, and
// a neighbour that crosses the direction of angle pi moves from the end of the list to its
// front. So every node is checked, from the mesh's arrays and on all threads, and only the
// nodes found out of order are handed to computeEmbedding.

#include <vector>

#include "maplayout/AreaEqualiser.h"

namespace landweave {

//! The nodes whose neighbours, in the order mesh.adjacency lists them, are not in
//! increasing angle of their directions as LayoutProperty::computeEmbedding sorts them
//! (it would reorder them), or have a NaN coordinate. Ascending; the same for any thread
//! count.
std::vector<unsigned> nodesOutOfAngleOrder(const AreaMesh& mesh);

}  // namespace landweave
