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

//! The same map, with the polygons, inner borders, band triangles, band texture coordinates,
//! label paths and label sizes released from the graph once copied (each property set back to
//! its default for every node, which frees its values, before the next is copied): for when
//! nothing reads them afterwards, so that the map and the graph never hold the data twice.
MapData takeMapData(const TreeData& tree, BuiltTree& built);

}  // namespace landweave
