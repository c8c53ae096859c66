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
//
// Once numbered for good, the columns are stored narrower (compactColumns): each as its
// offset from its row in 24 bits, the few that do not fit marked and listed apart by entry.
// Rows read the same columns in the same order either way.

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

namespace syb {

struct GraphLaplacian {
  int size = 0;                      //!< unknowns (rows)
  int fixedSlots = 0;                //!< columns from `size` on
  std::vector<std::uint32_t> start;  //!< size + 1 row starts into `column`
  std::vector<std::int32_t> column;  //!< empty once compacted

  //! A column whose offset from its row does not fit: entry k of `column` before compacting.
  struct FarColumn {
    std::uint32_t entry;
    std::int32_t column;
  };
  //! Offsets are 24-bit signed, this one marking a far column.
  static constexpr std::int32_t kFar = -(1 << 23);
  bool compacted = false;
  //! Per entry, 3 bytes: column - row, little-endian, or kFar; one byte of padding at the end.
  std::vector<std::uint8_t> offset;
  std::vector<FarColumn> far;  //!< the kFar entries, ascending

  //! Entry k (of row `row`) of the compacted columns.
  int columnAt(int row, std::uint32_t k) const {
    std::uint32_t bits;
    std::memcpy(&bits, offset.data() + 3 * std::size_t(k), sizeof bits);
    const std::int32_t d = std::int32_t(bits << 8) >> 8;
    return d != kFar ? row + d : farColumn(k);
  }
  int farColumn(std::uint32_t k) const {
    const auto it = std::lower_bound(far.begin(), far.end(), k,
                                     [](const FarColumn& f, std::uint32_t e) { return f.entry < e; });
    return it->column;
  }

  int degree(int row) const { return static_cast<int>(start[row + 1] - start[row]); }
  int columns() const { return size + fixedSlots; }
};

//! The same Laplacian with its unknowns renumbered: new row r is old row order[r]. Fixed
//! slots keep their numbers.
GraphLaplacian renumbered(const GraphLaplacian& l, const std::vector<int>& order);

//! renumbered(l, order) with its columns compacted at once, without the full form between:
//! the same rows, columns and far list. Rows are filled over threads, the far columns
//! gathered per piece of rows and joined in order, so the split decides nothing.
GraphLaplacian compactRenumbered(const GraphLaplacian& l, const std::vector<int>& order);

//! Moves the columns of `l` into their compacted form (`offset` and `far`), releasing
//! `column`. Renumbering needs the full form.
void compactColumns(GraphLaplacian& l);

}  // namespace syb
