/*
 * Builds and applies a multigrid preconditioner for a graph Laplacian, working on two right-hand
 * sides at once. The algorithms are templates over small row views, so one sweep, aggregation and
 * Galerkin product serve plain, compacted and weighted storage. Callers first take a numbering
 * from aggregateOrder, renumber the Laplacian with it, then call build, and after that apply as
 * often as needed. build groups rows, forms coarser operators until one is small enough or shrinks
 * too little, and factorises that last one. apply descends through cycle and writes each level's
 * right-hand side and solution into scratch vectors of the hierarchy, so one object serves one
 * apply at a time.
 */
#include "host/AggregationMultigrid.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "host/Threads.h"

namespace syb {

namespace {

//! At most this many unknowns are solved exactly.
constexpr int kCoarsestSize = 2000;
//! A coarse level must shrink the problem at least this much to be worth keeping.
constexpr double kMinReduction = 0.9;
//! Rows each thread of a split loop gets at least (see threadsFor).
constexpr std::size_t kRowsPerThread = 50000;
//! The coarse correction is scaled by this: the piecewise constant correction of plain
//! aggregates falls short on smooth errors. Any positive factor keeps the cycle symmetric
//! and positive definite; on the map's grids 1.8 with the W-cycle takes a third fewer
//! iterations than 1.
constexpr float kOverCorrection = 1.8f;

// The qualified name is needed: unqualified lookup would stop at this one-argument function and
// not find the two-argument one.
int threadsFor(int rows) { return syb::threadsFor(std::size_t(rows), kRowsPerThread); }

//! The rows of the finest level: unit couplings, the degree on the diagonal.
struct UnitRows {
  int size;
  const std::uint32_t* start;
  // Borrowed from the Laplacian. compactColumns releases this array, so a view made before
  // compaction must not be used after it.
  const std::int32_t* column;
  static float weight(std::uint32_t) { return 1.0f; }
  // The row length counts couplings to fixed slots too. Other code skips those columns, so the
  // diagonal is where their effect on the operator remains.
  float diagonal(int i) const { return float(start[i + 1] - start[i]); }
  int columnAt(int, std::uint32_t k) const { return column[k]; }
};

//! The rows of the finest level once its columns are compacted.
struct CompactUnitRows {
  int size;
  const std::uint32_t* start;
  // The whole Laplacian rather than an array, because a column has to be worked out from the row
  // number as well as the entry index.
  const GraphLaplacian* l;
  static float weight(std::uint32_t) { return 1.0f; }
  float diagonal(int i) const { return float(start[i + 1] - start[i]); }
  int columnAt(int i, std::uint32_t k) const { return l->columnAt(i, k); }
};

//! The rows of a coarse level.
struct WeightedRows {
  int size;
  const std::uint32_t* start;
  const std::int32_t* column;
  const float* weights;
  const float* diagonals;
  // Weights are stored positive and stand for minus the off-diagonal entry, so code that needs the
  // matrix entry itself must negate them.
  float weight(std::uint32_t k) const { return weights[k]; }
  float diagonal(int i) const { return diagonals[i]; }
  int columnAt(int, std::uint32_t k) const { return column[k]; }
};

//! `from` plus the weighted sum of row i's neighbours in x, for both columns, the terms
//! added in the row's order.
template <typename Rows>
Float2 neighbourSum(const Rows& a, int i, const Float2* x, Float2 from) {
  for (std::uint32_t k = a.start[i]; k < a.start[i + 1]; ++k) {
    // The column may be a fixed slot, at or beyond a.size, so on the finest level x has to be long
    // enough to cover those slots too.
    const Float2& v = x[a.columnAt(i, k)];
    const float w = a.weight(k);
    from[0] += w * v[0];
    from[1] += w * v[1];
  }
  return from;
}

//! Row i of b - A x, for both columns.
template <typename Rows>
Float2 residualRow(const Rows& a, int i, const Float2* b, const Float2* x) {
  const Float2 s = neighbourSum(a, i, x, Float2{0, 0});
  const float d = a.diagonal(i);
  // Off-diagonal entries are minus the weights, so A x is d * x[i] - s and the residual becomes b
  // + s - d * x[i]. With d = 2, neighbours 1 and 3, x[i] = 1 and b = 0 this gives 0 + 4 - 2 = 2.
  return {b[i][0] + s[0] - d * x[i][0], b[i][1] + s[1] - d * x[i][1]};
}

//! Groups the rows into aggregates: `aggregate[i]` receives the aggregate of row i; returns
//! their number. Columns from a.size on (fixed slots) couple to nothing that moves.
template <typename Rows>
int aggregateRows(const Rows& a, std::vector<int>& aggregate) {
  // Three passes, with -1 meaning not yet assigned. On the path 0-1-2-3-4-5, row 0 takes 1, row 2
  // is refused because 1 is taken, row 3 takes 2 and 4, and row 5 is refused because of 4. The
  // second pass then puts row 5 with 3, giving {0, 1} and {2, 3, 4, 5}.
  const int n = a.size;
  aggregate.assign(n, -1);
  int count = 0;
  // Roots: a row whose neighbours are all free takes them all.
  for (int i = 0; i < n; ++i) {
    if (aggregate[i] != -1) continue;
    // `any` stays false for a row coupled only to fixed slots or to nothing. Such a row does not
    // become a root here and is left for the last pass.
    bool any = false, allFree = true;
    for (std::uint32_t k = a.start[i]; k < a.start[i + 1] && allFree; ++k) {
      const int j = a.columnAt(i, k);
      if (j >= n || j == i) continue;
      any = true;
      allFree = aggregate[j] == -1;
    }
    if (!any || !allFree) continue;
    aggregate[i] = count;
    for (std::uint32_t k = a.start[i]; k < a.start[i + 1]; ++k)
      if (a.columnAt(i, k) < n) aggregate[a.columnAt(i, k)] = count;
    ++count;
  }
  // The rest join the root aggregate they are most strongly coupled to (marked -2 - c until
  // all have chosen, so that none joins through another joiner).
  for (int i = 0; i < n; ++i) {
    if (aggregate[i] != -1) continue;
    // The strict comparison below lets the first of equally strong neighbours win, so with unit
    // weights a row joins the first assigned neighbour in its row order. The result depends on the
    // order of entries, not on threads.
    float best = 0;
    int chosen = -1;
    for (std::uint32_t k = a.start[i]; k < a.start[i + 1]; ++k) {
      const int j = a.columnAt(i, k);
      // Negative values cover both unassigned rows and rows that have just chosen, so only members
      // of root aggregates can be joined.
      if (j >= n || aggregate[j] < 0) continue;
      if (a.weight(k) > best) {
        best = a.weight(k);
        chosen = aggregate[j];
      }
    }
    // The mark is its own inverse: aggregate 1 is stored as -3, and -2 - (-3) gives 1 again.
    // Aggregate 0 becomes -2, which stays distinct from the unassigned -1.
    if (chosen >= 0) aggregate[i] = -2 - chosen;
  }
  for (int i = 0; i < n; ++i)
    if (aggregate[i] < -1) aggregate[i] = -2 - aggregate[i];
  // Whatever is still alone forms aggregates with its free neighbours.
  for (int i = 0; i < n; ++i) {
    // With positive weights, a row refused as a root because of a taken neighbour has joined that
    // or another neighbour by now. What remains are rows without moving neighbours, which become
    // aggregates of one.
    if (aggregate[i] != -1) continue;
    aggregate[i] = count;
    for (std::uint32_t k = a.start[i]; k < a.start[i + 1]; ++k) {
      const int j = a.columnAt(i, k);
      if (j < n && aggregate[j] == -1) aggregate[j] = count;
    }
    ++count;
  }
  return count;
}

//! Members of each aggregate, ascending: those of c are members[first[c]] to
//! members[first[c + 1] - 1].
void membersOf(const std::vector<int>& aggregate, int count, std::vector<int>& first,
               std::vector<int>& members) {
  // A counting sort. Sizes are counted one place to the right so that the running sum turns them
  // into start positions. For aggregate {1, 0, 1} and count 2, first becomes {0, 1, 3} and members
  // {1, 0, 2}. Each entry must already lie in 0 to count - 1.
  first.assign(std::size_t(count) + 1, 0);
  for (int c : aggregate) ++first[c + 1];
  for (int c = 0; c < count; ++c) first[c + 1] += first[c];
  members.resize(aggregate.size());
  // A separate copy of the start positions is advanced while filling, so that `first` keeps its
  // values for the caller.
  std::vector<int> fill(first.begin(), first.end() - 1);
  for (std::size_t i = 0; i < aggregate.size(); ++i) members[fill[aggregate[i]]++] = int(i);
}

//! Blocks of a level: a size fixed by the level's size alone, so that the sweep order does
//! not depend on the threads.
int blockSizeFor(int rows) { return std::clamp(rows / 512, 64, 2048); }

//! Colours the blocks greedily in block order: each takes the smallest colour none of the
//! blocks coupled to it and coloured before has.
template <typename Rows>
BlockColouring colourBlocks(const Rows& a) {
  BlockColouring result;
  result.blockSize = blockSizeFor(a.size);
  {
    // The band is the largest distance between a row and a moving column it is coupled to. The
    // maximum is the same however the rows are split, so the block size does not depend on the
    // thread count.
    int band = 0;
#pragma omp parallel for num_threads(threadsFor(a.size)) schedule(static) reduction(max : band)
    for (int i = 0; i < a.size; ++i)
      for (std::uint32_t k = a.start[i]; k < a.start[i + 1]; ++k)
        if (a.columnAt(i, k) < a.size) band = std::max(band, std::abs(a.columnAt(i, k) - i));
    // Blocks longer than the band are coupled only to the blocks next to them, so two colours are
    // enough. The cap keeps a wide band from leaving too few blocks to share out. For 100,000 rows
    // the base size is 195: a band of 300 raises it to 301, while a band of 50,000 stops at 6251,
    // which makes 16 blocks.
    result.blockSize = std::max(result.blockSize, std::min(band + 1, a.size / 16 + 1));
  }
  const int blockCount = (a.size + result.blockSize - 1) / result.blockSize;
  // For each block, the other blocks its rows are coupled to, sorted and without repeats. One
  // thread fills each list, so no locking is needed.
  std::vector<std::vector<int>> coupled(static_cast<std::size_t>(blockCount));
#pragma omp parallel for num_threads(threadsFor(a.size)) schedule(static)
  for (int block = 0; block < blockCount; ++block) {
    std::vector<int>& list = coupled[block];
    const int begin = block * result.blockSize;
    const int end = std::min(a.size, begin + result.blockSize);
    for (int i = begin; i < end; ++i)
      for (std::uint32_t k = a.start[i]; k < a.start[i + 1]; ++k) {
        const int j = a.columnAt(i, k);
        if (j < a.size && (j < begin || j >= end)) list.push_back(j / result.blockSize);
      }
    std::sort(list.begin(), list.end());
    list.erase(std::unique(list.begin(), list.end()), list.end());
  }
  std::vector<int> colour(std::size_t(blockCount), -1);
  std::vector<char> taken;
  int colours = 0;
  // Runs serially, because each choice depends on the earlier ones. Only a block's own list is
  // consulted, so the couplings must be stored in both rows, as they are for a symmetric operator.
  for (int block = 0; block < blockCount; ++block) {
    // One place more than the colours in use. That last place cannot be marked, so the search for
    // a free colour below always ends, at worst by opening a new colour.
    taken.assign(std::size_t(colours) + 1, 0);
    for (int other : coupled[block])
      if (colour[other] >= 0) taken[colour[other]] = 1;
    int c = 0;
    while (taken[c]) ++c;
    colour[block] = c;
    colours = std::max(colours, c + 1);
  }
  // The same counting sort as in membersOf, grouping blocks by colour. Going through them in
  // ascending order keeps each colour's blocks ascending.
  result.colourStart.assign(std::size_t(colours) + 1, 0);
  for (int c : colour) ++result.colourStart[c + 1];
  for (int c = 0; c < colours; ++c) result.colourStart[c + 1] += result.colourStart[c];
  result.blocks.resize(std::size_t(blockCount));
  std::vector<int> fill(result.colourStart.begin(), result.colourStart.end() - 1);
  for (int block = 0; block < blockCount; ++block) result.blocks[fill[colour[block]]++] = block;
  return result;
}

//! One Gauss-Seidel sweep on A x = b over the coloured blocks, forward or exactly backward.
template <typename Rows>
void sweep(const Rows& a, const BlockColouring& colouring, const Float2* b, Float2* x,
           bool forward) {
  const int colours = colouring.colours();
  const int threads = threadsFor(a.size);
  for (int step = 0; step < colours; ++step) {
    // Colours must run one after another, since a block reads values that blocks of other colours
    // have written. The implicit barrier at the end of the parallel loop enforces this.
    const int c = forward ? step : colours - 1 - step;
    const int first = colouring.colourStart[c];
    const int count = colouring.colourStart[c + 1] - first;
#pragma omp parallel for num_threads(threads) schedule(dynamic, 1)
    for (int q = 0; q < count; ++q) {
      const int block = colouring.blocks[first + q];
      const int begin = block * colouring.blockSize;
      const int end = std::min(a.size, begin + colouring.blockSize);
      for (int s = begin; s < end; ++s) {
        // The backward sweep also reverses the rows within a block: for rows 64 to 127, s = 64
        // visits row 127 first. Reversing only the colours would not give the exact reverse order.
        const int i = forward ? s : end - 1 - (s - begin);
        // Reads x while it is being updated, so rows visited earlier already contribute their new
        // values. Blocks swept at the same time are uncoupled and never read each other's rows.
        const Float2 sum = neighbourSum(a, i, x, b[i]);
        // The diagonal must not be zero, so each swept row needs a coupling to another aggregate
        // or to a fixed slot.
        const float d = a.diagonal(i);
        x[i] = {sum[0] / d, sum[1] / d};
      }
    }
  }
}

//! The Galerkin product T^T A T of a level whose rows are grouped by `aggregate`
//! (members listed by `first` and `members`, or runs when `members` is empty).
template <typename Rows>
void galerkin(const Rows& a, const std::vector<int>& aggregate, const std::vector<int>& first,
              const std::vector<int>& members, std::vector<std::uint32_t>& start,
              std::vector<std::int32_t>& column, std::vector<float>& weight,
              std::vector<float>& diagonal) {
  // Two passes over the same helper: the first finds the row lengths, the second fills the arrays
  // once their sizes are known. The helper must give the same list both times, or the rows would
  // not fit their ranges.
  const int count = static_cast<int>(first.size()) - 1;
  start.assign(std::size_t(count) + 1, 0);
  diagonal.assign(std::size_t(count), 0.0f);
  // The couplings of aggregate c to the others, ascending, their weights summed; every value
  // is a sum of integers, exact in any order.
  const auto couplings = [&](int c, std::vector<std::pair<int, float>>& list) {
    list.clear();
    double d = 0;
    for (int m = first[c]; m < first[c + 1]; ++m) {
      const int i = members.empty() ? m : members[m];
      // The coarse diagonal is the members' diagonals less the weights inside the aggregate, where
      // an inner edge is met once from each end. On the path 0 to 5 with aggregate {2, 3, 4, 5},
      // the degrees sum to 2 + 2 + 2 + 1 = 7 and three inner edges take off 6. That leaves 1, the
      // edge from 1 to 2.
      d += a.diagonal(i);
      for (std::uint32_t k = a.start[i]; k < a.start[i + 1]; ++k) {
        const int j = a.columnAt(i, k);
        // Couplings to fixed slots get no coarse column, but their share stays in the diagonal
        // through the members' diagonals.
        if (j >= a.size) continue;
        if (aggregate[j] == c) {
          d -= a.weight(k);
        } else {
          list.emplace_back(aggregate[j], a.weight(k));
        }
      }
    }
    // Sorting brings equal aggregates together, so the loop below can merge them in place: {(2,
    // 1), (5, 1), (2, 1)} becomes {(2, 2), (5, 1)}.
    std::sort(list.begin(), list.end());
    std::size_t kept = 0;
    for (std::size_t k = 0; k < list.size(); ++k) {
      if (kept > 0 && list[kept - 1].first == list[k].first) {
        list[kept - 1].second += list[k].second;
      } else {
        list[kept++] = list[k];
      }
    }
    list.resize(kept);
    return float(d);
  };
  const int threads = threadsFor(a.size);
#pragma omp parallel num_threads(threads)
  {
    std::vector<std::pair<int, float>> list;
#pragma omp for schedule(dynamic, 1024)
    for (int c = 0; c < count; ++c) {
      diagonal[c] = couplings(c, list);
      // Holds the row length for now. Each thread writes different elements, and the serial
      // running sum below turns lengths into start positions.
      start[c + 1] = std::uint32_t(list.size());
    }
  }
  for (int c = 0; c < count; ++c) start[c + 1] += start[c];
  column.resize(start[count]);
  weight.resize(start[count]);
#pragma omp parallel num_threads(threads)
  {
    std::vector<std::pair<int, float>> list;
#pragma omp for schedule(dynamic, 1024)
    for (int c = 0; c < count; ++c) {
      couplings(c, list);
      for (std::size_t k = 0; k < list.size(); ++k) {
        column[start[c] + k] = list[k].first;
        weight[start[c] + k] = list[k].second;
      }
    }
  }
}

//! The operator of a level as an Eigen matrix in double, for the exact solve.
template <typename Rows>
Eigen::SparseMatrix<double> toEigen(const Rows& a) {
  std::vector<Eigen::Triplet<double>> entries;
  for (int i = 0; i < a.size; ++i) {
    // Fixed columns are dropped, as in the Galerkin product, which makes the matrix square.
    // Entries given twice for one position are added up by setFromTriplets.
    entries.emplace_back(i, i, a.diagonal(i));
    for (std::uint32_t k = a.start[i]; k < a.start[i + 1]; ++k)
      if (a.columnAt(i, k) < a.size) entries.emplace_back(i, a.columnAt(i, k), -double(a.weight(k)));
  }
  Eigen::SparseMatrix<double> m(a.size, a.size);
  m.setFromTriplets(entries.begin(), entries.end());
  return m;
}

UnitRows rowsOf(const GraphLaplacian& l) { return {l.size, l.start.data(), l.column.data()}; }

CompactUnitRows compactRowsOf(const GraphLaplacian& l) { return {l.size, l.start.data(), &l}; }

}  // namespace

GraphLaplacian renumbered(const GraphLaplacian& l, const std::vector<int>& order) {
  GraphLaplacian out;
  out.size = l.size;
  out.fixedSlots = l.fixedSlots;
  std::vector<int> position(static_cast<std::size_t>(l.size));
  // The inverse of `order`: old row order[r] moves to r. `order` must therefore be a permutation
  // of all rows, or some positions would stay 0.
  for (int r = 0; r < l.size; ++r) position[order[r]] = r;
  out.start.assign(std::size_t(l.size) + 1, 0);
  // Row starts are settled before the parallel loop, so each row copies into its own range without
  // coordination.
  for (int r = 0; r < l.size; ++r) out.start[r + 1] = out.start[r] + l.degree(order[r]);
  out.column.resize(l.column.size());
#pragma omp parallel for num_threads(threadsFor(l.size)) schedule(dynamic, 4096)
  for (int r = 0; r < l.size; ++r) {
    std::uint32_t to = out.start[r];
    for (std::uint32_t k = l.start[order[r]]; k < l.start[order[r] + 1]; ++k) {
      const int j = l.column[k];
      // Moving columns take their new number, while fixed slots keep theirs. The entries of a row
      // stay in their old order and are not sorted.
      out.column[to++] = j < l.size ? position[j] : j;
    }
  }
  return out;
}

// Gives the renumbered Laplacian straight in compacted form, without ever holding a full
// renumbered column array. The input must still have its plain columns.
GraphLaplacian compactRenumbered(const GraphLaplacian& l, const std::vector<int>& order) {
  GraphLaplacian out;
  out.size = l.size;
  out.fixedSlots = l.fixedSlots;
  std::vector<int> position(static_cast<std::size_t>(l.size));
#pragma omp parallel for num_threads(threadsFor(l.size)) schedule(static)
  for (int r = 0; r < l.size; ++r) position[order[r]] = r;
  out.start.resize(std::size_t(l.size) + 1);
  out.start[0] = 0;
  for (int r = 0; r < l.size; ++r) out.start[r + 1] = out.start[r] + l.degree(order[r]);
  out.offset.resize(3 * std::size_t(out.start.back()) + 1);
  constexpr int kPiece = 65536;
  const int pieces = (l.size + kPiece - 1) / kPiece;
  // One list per piece of 65,536 rows, filled by a single thread. Joining the lists in piece order
  // below leaves the far entries ascending by entry index whichever thread finished first. 200,000
  // rows make 4 pieces.
  std::vector<std::vector<GraphLaplacian::FarColumn>> far(static_cast<std::size_t>(pieces));
#pragma omp parallel for num_threads(threadsFor(l.size)) schedule(dynamic, 1)
  for (int piece = 0; piece < pieces; ++piece) {
    const int end = std::min(l.size, (piece + 1) * kPiece);
    for (int r = piece * kPiece; r < end; ++r) {
      std::uint32_t to = out.start[r];
      for (std::uint32_t k = l.start[order[r]]; k < l.start[order[r] + 1]; ++k, ++to) {
        const int j = l.column[k];
        const std::int64_t column = j < l.size ? position[j] : j;
        const std::int64_t d = column - r;
        // kFar has to be negative for this range around zero to hold anything. Both ends are
        // excluded, so the value kFar itself is free to mark a column stored in the far list.
        const bool near = d > GraphLaplacian::kFar && d < -std::int64_t(GraphLaplacian::kFar);
        const std::uint32_t bits = std::uint32_t(near ? std::int32_t(d) : GraphLaplacian::kFar);
        std::uint8_t* bytes = out.offset.data() + 3 * std::size_t(to);
        // The low three bytes of the two's complement offset, lowest first: an offset of -2 is
        // stored as FE, FF, FF. A reader has to extend the sign from the third byte.
        bytes[0] = std::uint8_t(bits);
        bytes[1] = std::uint8_t(bits >> 8);
        bytes[2] = std::uint8_t(bits >> 16);
        if (!near) far[piece].push_back({to, std::int32_t(column)});
      }
    }
  }
  std::size_t farCount = 0;
  for (const auto& list : far) farCount += list.size();
  out.far.reserve(farCount);
  for (const auto& list : far) out.far.insert(out.far.end(), list.begin(), list.end());
  out.compacted = true;
  return out;
}

// Converts in place and must run only once, since it reads the plain columns that it releases at
// the end. From then on rows have to be read through compactRowsOf, which build and apply choose
// by the `compacted` flag.
void compactColumns(GraphLaplacian& l) {
  l.offset.assign(3 * l.column.size() + 1, 0);
  l.far.clear();
  // Rows in order: the far entries come out ascending.
  for (int i = 0; i < l.size; ++i)
    for (std::uint32_t k = l.start[i]; k < l.start[i + 1]; ++k) {
      const std::int64_t d = std::int64_t(l.column[k]) - i;
      const bool near = d > GraphLaplacian::kFar && d < -std::int64_t(GraphLaplacian::kFar);
      const std::uint32_t bits = std::uint32_t(near ? std::int32_t(d) : GraphLaplacian::kFar);
      for (int b = 0; b < 3; ++b) l.offset[3 * std::size_t(k) + b] = std::uint8_t(bits >> (8 * b));
      if (!near) l.far.push_back({k, l.column[k]});
    }
  // Copying and swapping drops the spare capacity that growth left in the far list. The next line
  // uses the same swap to release the column memory, which clear() would keep.
  std::vector<GraphLaplacian::FarColumn>(l.far).swap(l.far);
  std::vector<std::int32_t>().swap(l.column);
  l.compacted = true;
}

AggregateRuns AggregationMultigrid::aggregateOrder(const GraphLaplacian& fine) {
  AggregateRuns runs;
  std::vector<int> aggregate;
  // Reads the plain columns, so this has to be called before they are compacted.
  const int count = aggregateRows(rowsOf(fine), aggregate);
  membersOf(aggregate, count, runs.first, runs.order);
  return runs;
}

bool AggregationMultigrid::build(const GraphLaplacian& fine, std::vector<int> first) {
  // Only the address is kept, and each apply reads the rows through it again. That is why the
  // Laplacian may change its storage between build and apply, but not its numbering.
  fine_ = &fine;
  coarse_.clear();
  coarsest_.reset();
  return fine.compacted ? buildFrom(compactRowsOf(fine), std::move(first))
                        : buildFrom(rowsOf(fine), std::move(first));
}

template <typename Rows>
bool AggregationMultigrid::buildFrom(const Rows& fineRows, std::vector<int> first) {
  const GraphLaplacian& fine = *fine_;
  // Too few rows, no aggregates or too little reduction: the finest level is factorised directly
  // and coarse_ stays empty, which apply takes as the sign to solve exactly. For 10,000 rows,
  // 9,500 aggregates would count as too little reduction.
  if (fine.size <= kCoarsestSize || first.size() <= 1 ||
      double(first.size() - 1) >= kMinReduction * fine.size) {
    coarsest_ =
        std::make_unique<Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>>>(toEigen(fineRows));
    return coarsest_->info() == Eigen::Success;
  }
  fineColouring_ = colourBlocks(fineRows);
  fineAggregates_.first = std::move(first);
  fineAggregates_.members.clear();
  {
    std::vector<int> aggregate(static_cast<std::size_t>(fine.size));
    const std::vector<int>& f = fineAggregates_.first;
    // Spells the runs out as one aggregate number per row, which the Galerkin product needs to
    // look up columns: {0, 3, 5} becomes {0, 0, 0, 1, 1}. The runs must cover all rows, as
    // uncovered ones would stay in aggregate 0.
    for (int c = 0; c + 1 < int(f.size()); ++c)
      std::fill(aggregate.begin() + f[c], aggregate.begin() + f[c + 1], c);
    coarse_.emplace_back();
    CoarseLevel& level = coarse_.back();
    galerkin(fineRows, aggregate, f, {}, level.start, level.column, level.weight, level.diagonal);
    level.size = int(f.size()) - 1;
  }
  while (true) {
    // Fetched anew in each round, because push_back at the end may move the levels and leave this
    // reference dangling. Whatever belongs in the current level has to be set before that call.
    CoarseLevel& level = coarse_.back();
    const WeightedRows rows{level.size, level.start.data(), level.column.data(),
                            level.weight.data(), level.diagonal.data()};
    // Allocated before the loop can end, because the last level needs both vectors for the exact
    // solve even though it gets no colouring and no aggregates.
    level.b.assign(std::size_t(level.size), Float2{});
    level.x.assign(std::size_t(level.size), Float2{});
    if (level.size <= kCoarsestSize) break;
    std::vector<int> aggregate;
    const int count = aggregateRows(rows, aggregate);
    // Stopping here can leave a last level with more than kCoarsestSize unknowns, which is then
    // factorised all the same.
    if (count == 0 || count >= kMinReduction * level.size) break;
    level.colouring = colourBlocks(rows);
    membersOf(aggregate, count, level.next.first, level.next.members);
    CoarseLevel next;
    galerkin(rows, aggregate, level.next.first, level.next.members, next.start, next.column,
             next.weight, next.diagonal);
    next.size = count;
    coarse_.push_back(std::move(next));
  }
  const CoarseLevel& last = coarse_.back();
  coarsest_ = std::make_unique<Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>>>(
      toEigen(WeightedRows{last.size, last.start.data(), last.column.data(), last.weight.data(),
                           last.diagonal.data()}));
  return coarsest_->info() == Eigen::Success;
}

void AggregationMultigrid::solveCoarsest(const Float2* b, Float2* x) const {
  // The size comes from the factorised matrix, so this serves both the last coarse level and a
  // finest level solved directly. In the latter case the fixed slots of x are not touched.
  const Eigen::Index n = coarsest_->rows();
  Eigen::VectorXd column(n);
  for (int c = 0; c < 2; ++c) {
    for (Eigen::Index i = 0; i < n; ++i) column[i] = b[i][c];
    const Eigen::VectorXd solution = coarsest_->solve(column);
    for (Eigen::Index i = 0; i < n; ++i) x[i][c] = float(solution[i]);
  }
}

template <typename Rows>
void AggregationMultigrid::cycle(std::size_t level, const Rows& a, const BlockColouring& colouring,
                                 const Aggregates& aggregates, const Float2* b, Float2* x) const {
  sweep(a, colouring, b, x, true);
  // `level` counts from the finest, but coarse_ starts one level below it, so coarse_[level] is
  // the level under the rows in `a`.
  const CoarseLevel& next = coarse_[level];
  const int count = next.size;
  const int threads = threadsFor(a.size);
  // The residual, summed over each aggregate as it is computed: the fine residual is never
  // stored.
#pragma omp parallel for num_threads(threads) schedule(dynamic, 256)
  for (int c = 0; c < count; ++c) {
    float s0 = 0, s1 = 0;
    for (int m = aggregates.first[c]; m < aggregates.first[c + 1]; ++m) {
      // Each aggregate writes only its own entry of next.b and x is only read here, so the loop
      // needs no locking. Members are added in a fixed order, which keeps the float sums
      // independent of the threads.
      const int i = aggregates.members.empty() ? m : aggregates.members[m];
      const Float2 r = residualRow(a, i, b, x);
      s0 += r[0];
      s1 += r[1];
    }
    next.b[c] = {s0, s1};
  }
  // The vector still holds the result of an earlier visit, and the first visit below must start
  // from zero for its result to be a correction.
  std::memset(static_cast<void*>(next.x.data()), 0, next.x.size() * sizeof(Float2));
  if (level + 1 == coarse_.size()) {
    solveCoarsest(next.b.data(), next.x.data());
  } else {
    const WeightedRows rows{next.size, next.start.data(), next.column.data(), next.weight.data(),
                            next.diagonal.data()};
    // With three coarse levels, cycle runs once on the finest level, twice on the next and four
    // times on the one after, so the last level is solved four times per apply. The right-hand
    // side next.b is left unchanged by the first visit, so the second can use it again.
    cycle(level + 1, rows, next.colouring, next.next, next.b.data(), next.x.data());
    // A W-cycle: the second visit sweeps on from the x the first left, which adds the
    // cycle's correction of b - A x.
    cycle(level + 1, rows, next.colouring, next.next, next.b.data(), next.x.data());
  }
#pragma omp parallel for num_threads(threads) schedule(dynamic, 256)
  for (int c = 0; c < count; ++c) {
    const Float2 e = {next.x[c][0] * kOverCorrection, next.x[c][1] * kOverCorrection};
    for (int m = aggregates.first[c]; m < aggregates.first[c + 1]; ++m) {
      const int i = aggregates.members.empty() ? m : aggregates.members[m];
      // Each row belongs to exactly one aggregate, so no two threads update the same entry of x.
      x[i][0] += e[0];
      x[i][1] += e[1];
    }
  }
  sweep(a, colouring, b, x, false);
}

void AggregationMultigrid::apply(const Float2* b, Float2* z) const {
  const int n = fine_->size;
  // Clears only the moving unknowns. The sweeps read the fixed slots behind them but never write
  // them, so the caller must supply those as zero.
  std::memset(static_cast<void*>(z), 0, std::size_t(n) * sizeof(Float2));
  if (coarse_.empty()) {
    solveCoarsest(b, z);
    return;
  }
  if (fine_->compacted)
    cycle(0, compactRowsOf(*fine_), fineColouring_, fineAggregates_, b, z);
  else
    cycle(0, rowsOf(*fine_), fineColouring_, fineAggregates_, b, z);
}

int AggregationMultigrid::levelSize(std::size_t level) const {
  return level == 0 ? fine_->size : coarse_[level - 1].size;
}

double AggregationMultigrid::coarseEntry(std::size_t level, int row, int column) const {
  const CoarseLevel& l = coarse_[level - 1];
  // The diagonal is kept apart from the couplings, so it needs its own case. Other entries are
  // found by a linear scan of the row and negated to give the matrix entry.
  if (row == column) return l.diagonal[row];
  for (std::uint32_t k = l.start[row]; k < l.start[row + 1]; ++k)
    if (l.column[k] == column) return -double(l.weight[k]);
  return 0.0;
}

std::size_t AggregationMultigrid::coarseNonZeros(std::size_t level) const {
  const CoarseLevel& l = coarse_[level - 1];
  return l.column.size() + std::size_t(l.size);
}

std::vector<int> AggregationMultigrid::aggregatesOf(std::size_t level) const {
  const Aggregates& a = level == 0 ? fineAggregates_ : coarse_[level - 1].next;
  // Entries stay -1 where the level has no aggregates, as on the last coarse level, whose `first`
  // is empty so that the loop does not run.
  std::vector<int> result(std::size_t(levelSize(level)), -1);
  for (int c = 0; c + 1 < int(a.first.size()); ++c)
    for (int m = a.first[c]; m < a.first[c + 1]; ++m)
      result[a.members.empty() ? m : a.members[m]] = c;
  return result;
}

const BlockColouring& AggregationMultigrid::colouring(std::size_t level) const {
  return level == 0 ? fineColouring_ : coarse_[level - 1].colouring;
}

bool AggregationMultigrid::colouringCouples(std::size_t level) const {
  const BlockColouring& colouring = this->colouring(level);
  const int n = levelSize(level);
  // Turns the lists of blocks per colour into a colour per block. This needs a level that has been
  // coloured, so not the last one, which is solved instead of swept.
  std::vector<int> colourOf(colouring.blocks.size());
  for (int c = 0; c < colouring.colours(); ++c)
    for (int q = colouring.colourStart[c]; q < colouring.colourStart[c + 1]; ++q)
      colourOf[colouring.blocks[q]] = c;
  const auto check = [&](const auto& rows) {
    for (int i = 0; i < n; ++i)
      for (std::uint32_t k = rows.start[i]; k < rows.start[i + 1]; ++k) {
        const int j = rows.columnAt(i, k);
        if (j >= n) continue;
        const int bi = i / colouring.blockSize, bj = j / colouring.blockSize;
        // Couplings within one block are allowed, since a single thread sweeps its rows in order.
        // Only two different blocks of one colour would race.
        if (bi != bj && colourOf[bi] == colourOf[bj]) return true;
      }
    return false;
  };
  if (level == 0)
    return fine_->compacted ? check(compactRowsOf(*fine_)) : check(rowsOf(*fine_));
  const CoarseLevel& l = coarse_[level - 1];
  return check(WeightedRows{l.size, l.start.data(), l.column.data(), l.weight.data(),
                            l.diagonal.data()});
}

}  // namespace syb
