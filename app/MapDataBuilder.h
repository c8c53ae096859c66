#pragma once
// Reads the layout's results off the graph into the plain map the writers draw.

#include "app/GraphBuilder.h"
#include "app/MapData.h"
#include "app/TreeData.h"

namespace landweave {

//! One region per tree record, parents before children (depth-first, children in record
//! order), with the region polygon, inner border, band triangles, label path, weight and area
//! the layout wrote, and the band's texture coordinates.
MapData buildMapData(const TreeData& tree, const BuiltTree& built);

}  // namespace landweave
