#pragma once
// A debugging picture of the grid left in the graph after a run: grid edges, tree sites,
// filler nodes, Voronoi vertex nodes, bend nodes and border ring nodes, each in its own
// colour.

#include <ostream>

#include "host/Graph.h"

namespace landweave {

//! The node id ranges in which the layout created each kind of grid node, read off its
//! progress (ids are handed out in increasing order).
struct GridIdRanges {
  unsigned fillersFrom = 0;  //!< first id made by the grid phase
  unsigned gridTo = 0;       //!< first id after the grid phase
  unsigned ringsFrom = 0;    //!< first id made by the border phase
  unsigned ringsTo = 0;      //!< first id after the border phase
};

//! Draws the subgraph of `graph` that holds the grid (the child other than the tree
//! subgraph, found as the one with the most edges).
void writeGridSvg(std::ostream& out, const syb::Graph* graph, const GridIdRanges& ranges);

}  // namespace landweave
