#pragma once
// The linear solve behind the "Barycenter" relaxation: the x and y columns of L X = B, L a
// graph Laplacian restricted to the moving nodes (symmetric positive definite, stored in
// full, column-major), by conjugate gradients preconditioned with an aggregation multigrid
// cycle, both columns in one loop so that each product reads the matrix once.
//
// Positions end in single precision, so the solve stops as soon as it is exact to that
// precision: when in the last iteration no unknown moved by more than kStepBound of its
// local edge length (the mean length of its edges at the current positions). On the map's
// grids the preconditioned iteration shrinks the steps by a factor of about 0.4 each, so
// the error left is below the last step (0.4 + 0.4^2 + ... = 2/3 of it), three times inside
// the bound of 1e-4 edge lengths that the relaxation promises. A relative residual of
// kResidualFloor ends it in any case.
//
// Threads: products split by rows, the multigrid cycle splits its sweeps by colour, and
// every sum is taken over fixed blocks added up in order, so the result does not depend on
// the number of threads.

#include <Eigen/Sparse>
#include <functional>

#include "host/AggregationMultigrid.h"

namespace syb {

struct RelaxationSolve {
  //! Largest last step, relative to the local edge length, at which the solve stops.
  static constexpr double kStepBound = 3e-5;
  static constexpr double kResidualFloor = 1e-12;
  static constexpr int kMaxIterations = 1000;

  //! Per unknown, the mean length of its edges with the moving nodes at `positions`.
  using LocalLengths = std::function<Eigen::VectorXd(const Eigen::MatrixX2d& positions)>;

  //! Solves laplacian * x = rhs from the start `x`; false when the preconditioner cannot be
  //! built or the iteration does not settle. Sets `iterations`.
  static bool solve(const Eigen::SparseMatrix<double>& laplacian, const Eigen::MatrixX2d& rhs,
                    const LocalLengths& localLengths, Eigen::MatrixX2d& x, int& iterations);
};

}  // namespace syb
