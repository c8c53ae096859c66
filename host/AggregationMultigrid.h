#pragma once
// An aggregation multigrid W-cycle for the Laplacian of the "Barycenter" relaxation, used as
// the preconditioner of its conjugate gradients, in single precision, on the x and y columns
// at once.
//
// The hierarchy: the unknowns of a level are grouped into aggregates (a node and its free
// neighbours, the rest joining their strongest neighbouring aggregate); an aggregate is one
// unknown of the next level, and the coarse operator is the Galerkin product T^T A T with the
// aggregates' indicator T. For a Laplacian that is again a Laplacian, with integer weights:
// the number of edges between two aggregates off the diagonal, the number leaving the
// aggregate on it. The prolongator is never stored: on the finest level the aggregates are
// runs of consecutive rows (the caller numbers the unknowns so, see aggregateOrder), on the
// coarser ones a list of members per aggregate. Coarsening stops at a few thousand unknowns,
// solved exactly by a sparse Cholesky factorisation.
//
// The smoother is a symmetric Gauss-Seidel sweep over blocks of consecutive rows coloured so
// that no two blocks of one colour are coupled: the blocks of a colour are swept at once by
// several threads, each row in order within its block, and the result is the sweep in that
// fixed order whatever the number of threads (the blocks depend on the level's size alone).
// A cycle sweeps forward before the coarse correction and exactly backward after it, so that
// the preconditioner is symmetric as conjugate gradients need. Below the finest level each
// level is visited twice (a W-cycle, the second visit going on from the first's result), and
// the coarse correction is scaled up (see kOverCorrection): plain aggregates alone give a
// weak cycle, and these two bring the iterations on the map's grids from about 58 to 22.

#include <Eigen/Sparse>
#include <Eigen/SparseCholesky>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "host/GraphLaplacian.h"

namespace syb {

using Float2 = std::array<float, 2>;

//! Blocks of consecutive rows by colour: the blocks of colour c are
//! blocks[colourStart[c]] to blocks[colourStart[c + 1] - 1], ascending.
struct BlockColouring {
  int blockSize = 1;
  std::vector<int> blocks;
  std::vector<int> colourStart;
  int colours() const { return static_cast<int>(colourStart.size()) - 1; }
};

//! Unknowns grouped into aggregates, each a run: new row r is old row order[r], and aggregate
//! c holds new rows first[c] to first[c + 1] - 1.
struct AggregateRuns {
  std::vector<int> order;
  std::vector<int> first;
};

class AggregationMultigrid {
 public:
  //! Groups the unknowns of `fine` into the aggregates of the finest level.
  static AggregateRuns aggregateOrder(const GraphLaplacian& fine);

  //! Builds the hierarchy over `fine`, numbered so that the aggregates `first` (as
  //! aggregateOrder gives them, after renumbering) are runs. `fine` must outlive this object;
  //! its columns may be compacted (compactColumns) before or after the build.
  //! False when the coarsest level cannot be factorised.
  bool build(const GraphLaplacian& fine, std::vector<int> first);

  //! One cycle on L z = b from z = 0. `z` has fine.columns() entries, the fixed slots zero
  //! (they stay so); `b` has fine.size.
  void apply(const Float2* b, Float2* z) const;

  // For tests and measurements.
  std::size_t levelCount() const { return coarse_.size() + 1; }
  int levelSize(std::size_t level) const;
  //! Entry (row, column) of the operator of a coarse level (level >= 1), 0 when not stored.
  double coarseEntry(std::size_t level, int row, int column) const;
  //! Stored entries of the operator of a coarse level, the diagonal included.
  std::size_t coarseNonZeros(std::size_t level) const;
  //! Per unknown of `level`, the unknown of the next level its aggregate is.
  std::vector<int> aggregatesOf(std::size_t level) const;
  const BlockColouring& colouring(std::size_t level) const;
  //! Whether the blocks of any colour of a level are coupled (they must not be).
  bool colouringCouples(std::size_t level) const;

 private:
  //! Restriction to the next level: the members of next-level unknown c are
  //! members[first[c]] to members[first[c + 1] - 1], or those rows themselves when `members`
  //! is empty (runs).
  struct Aggregates {
    std::vector<int> first;
    std::vector<int> members;
  };
  struct CoarseLevel {
    int size = 0;
    std::vector<std::uint32_t> start;
    std::vector<std::int32_t> column;
    std::vector<float> weight;  //!< minus the off-diagonal entry
    std::vector<float> diagonal;
    BlockColouring colouring;
    Aggregates next;  //!< empty on the coarsest level
    mutable std::vector<Float2> b, x;
  };

  template <typename Rows>
  bool buildFrom(const Rows& fineRows, std::vector<int> first);
  template <typename Rows>
  void cycle(std::size_t level, const Rows& rows, const BlockColouring& colouring,
             const Aggregates& aggregates, const Float2* b, Float2* x) const;
  void solveCoarsest(const Float2* b, Float2* x) const;

  const GraphLaplacian* fine_ = nullptr;
  BlockColouring fineColouring_;
  Aggregates fineAggregates_;
  std::vector<CoarseLevel> coarse_;
  std::unique_ptr<Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>>> coarsest_;
};

}  // namespace syb
