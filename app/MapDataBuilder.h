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

//! The same map, with each region's polygon, inner border, band triangles, label path and
//! label sizes released from the graph (set to the property's default) once copied: for
//! when nothing reads them afterwards, so the map and the graph never hold the data twice.
MapData takeMapData(const TreeData& tree, BuiltTree& built);

}  // namespace landweave
