#pragma once
// The linear solve behind the "Barycenter" relaxation: L x = 0 for the x and y columns of
// the moving nodes, L the graph Laplacian (GraphLaplacian) with the fixed positions in its
// fixed slots, by conjugate gradients preconditioned with an aggregation multigrid cycle,
// both columns in one loop so that each product reads the matrix once.
//
// Precision where it matters only: the positions are accumulated in double, the residual,
// the direction and the product with it are single precision, and so is the preconditioner.
// Every few iterations the residual is recomputed in double from the positions and rounded,
// so that rounding in its update never piles up.
//
// Positions end in single precision, so the solve stops as soon as it is exact to that
// precision: when in the last iteration no unknown moved by more than kStepBound of its
// local edge length (the mean length of its edges at the current positions). The
// preconditioned iteration shrinks the steps by a factor well below 0.7 each, so the error
// left is below twice the last step (0.7 + 0.7^2 + ... < 2.4 times it), inside the bound of
// 1e-4 edge lengths that the relaxation promises. A relative residual of kResidualFloor ends
// it in any case.
//
// Threads: products and updates split by rows, the multigrid cycle sweeps coloured blocks,
// and every sum is taken over fixed blocks added up in order, so the result does not depend
// on the number of threads.

#include <array>
#include <vector>

#include "host/GraphLaplacian.h"

namespace syb {

using Double2 = std::array<double, 2>;

struct RelaxationSolve {
  //! Largest last step, relative to the local edge length, at which the solve stops.
  static constexpr double kStepBound = 3e-5;
  static constexpr double kResidualFloor = 1e-12;
  static constexpr int kMaxIterations = 1000;
  //! Iterations between two recomputations of the residual from the positions.
  static constexpr int kResidualRefresh = 8;

  //! Solves for the unknowns of `laplacian` from the start in `x`, which has
  //! laplacian.columns() entries, the fixed positions in its fixed slots. `first`: the
  //! finest aggregates, runs of rows (AggregationMultigrid::aggregateOrder). False when the
  //! preconditioner cannot be built or the iteration does not settle. Sets `iterations`.
  //! The columns of `laplacian` must be compacted (compactColumns).
  static bool solve(const GraphLaplacian& laplacian, std::vector<int> first,
                    std::vector<Double2>& x, int& iterations);
};

}  // namespace syb
