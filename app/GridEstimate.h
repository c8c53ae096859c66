#pragma once
// The size of the grid a layout would build, worked out from the tree before the layout
// starts, so that a run that cannot fit is refused at once instead of failing hours later.

#include <cstdint>
#include <optional>

#include "app/TreeData.h"

namespace landweave {

struct GridEstimate {
  std::uint64_t leaves = 0;  //!< leaves of the tree
  //! Voronoi sites: the share nodes of every leaf, and each leaf without a share node, as the
  //! layout's leaf weight step makes them.
  std::uint64_t sites = 0;
  unsigned level = 0;      //!< the Gosper curve level the layout picks for `sites`
  double curvePoints = 0;  //!< 7^level + 1
  double gridNodes = 0;    //!< about; sites, filler rings, Voronoi vertices and bends
  double bytes = 0;        //!< about, the peak memory of the run
  //! Whether exact areas raise the discretisation for the weights (a lower one given then
  //! makes no smaller grid).
  bool raisedForExactAreas = false;
};

//! The estimate for laying out `tree` (validated) with `discretisation` (at least 1), with
//! the glyph data or without, and with exact areas at the given minimum area or without:
//! with them the layout may lay the map out on a finer grid, and the estimate counts that
//! grid.
GridEstimate estimateGrid(const TreeData& tree, int discretisation, bool glyphData,
                          std::optional<double> exactAreasMinimum = std::nullopt);

//! Throws InputError naming the tree's source when the estimated grid has more nodes than
//! the graph can number, or needs more than `memoryLimit` bytes; the message gives the
//! estimate and what to change.
void checkGridFits(const TreeData& tree, const GridEstimate& estimate, std::uint64_t memoryLimit);

}  // namespace landweave
