#pragma once
// Rings inside cells, for leaves that must shrink well below the one cell they have.
//
// A leaf of a single cell (its own, or its one share node's) can only shrink by pulling the
// cell's corners in, or its outline beyond them, and those are its neighbours' too: a folder of
// such leaves can only shrink from its rim, and is drawn out into slivers along its middle. A ring
// of new mesh nodes inside the cell, on the spokes from the site to the corners, gives the leaf a
// boundary of its own: the leaf becomes the polygon of that ring, the rest of its cell is area
// outside the leaves, and the ring shrinks or grows on its own, keeping its shape. The ring's nodes
// are the equaliser's alone: the grid keeps the cell, and the polygon is read off the ring.

#include <vector>

#include "maplayout/AreaEqualiser.h"

namespace landweave {

struct CellRing {
  std::size_t region;             //!< the region whose cycle the ring becomes
  unsigned site;                  //!< the cell's site, inside the region
  std::vector<unsigned> corners;  //!< the cell's corners, in order around the site
  double scale;  //!< where the ring sits on the spokes, from the site (0) to the corners (1)
};

//! Adds a ring to every cell of `cells` whose triangles around the site are the fan of its
//! corners: nodes at `scale` of the way along the spokes, triangles that split every fan
//! triangle in three (the fan triangle itself stays, so the guard keeps the grid's face
//! too), the neighbours rebuilt, and the region's cycle replaced by the ring. Returns, per
//! entry of `cells`, the first new node of its ring (the ring's nodes follow in the order of
//! the corners), or -1 where the cell is no fan and nothing was added. The region's inside
//! is then the site alone.
std::vector<long> addCellRings(AreaMesh& mesh, std::vector<AreaRegion>& regions,
                               const std::vector<CellRing>& cells);

//! Takes the nodes from `nodes` on out of the mesh again, with their triangles and their
//! places in the neighbour lists: the mesh as it was before addCellRings, at the positions
//! its nodes have now. The triangles are no longer indexed around the nodes.
void removeCellRings(AreaMesh& mesh, std::size_t nodes);

}  // namespace landweave
