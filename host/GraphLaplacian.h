#pragma once
// The Laplacian of a graph restricted to its moving nodes, stored as its pattern alone.
//
// Row i lists one column per edge of unknown i (parallel edges as often as they occur, loops
// not at all), so every off-diagonal entry is -1 per listed column and the diagonal is the
// row's length: no value array is needed. A column below `size` is another unknown; a column
// from `size` on is a fixed node's slot: vectors indexed by columns have `size + fixedSlots`
// entries, the fixed nodes' positions in the slots of a position vector and zeros in those of
// a correction. So (L x)_i = deg_i x_i - sum of x over row i, and the residual of the
// relaxation is -(L x) with the fixed positions in place.

#include <cstdint>
#include <vector>

namespace syb {

struct GraphLaplacian {
  int size = 0;                      //!< unknowns (rows)
  int fixedSlots = 0;                //!< columns from `size` on
  std::vector<std::uint32_t> start;  //!< size + 1 row starts into `column`
  std::vector<std::int32_t> column;

  int degree(int row) const { return static_cast<int>(start[row + 1] - start[row]); }
  int columns() const { return size + fixedSlots; }
};

//! The same Laplacian with its unknowns renumbered: new row r is old row order[r]. Fixed
//! slots keep their numbers.
GraphLaplacian renumbered(const GraphLaplacian& l, const std::vector<int>& order);

}  // namespace syb
