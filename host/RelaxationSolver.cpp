#include "host/RelaxationSolver.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/Threads.h"

namespace syb {

namespace {

using Matrix = Eigen::SparseMatrix<double>;
using Block = Eigen::MatrixX2d;

//! Rows per block of a sum: fixed, so that the sum does not depend on the threads.
constexpr Eigen::Index kSumBlock = 8192;
//! Rows each thread of a split loop gets at least (see threadsFor).
constexpr std::size_t kRowsPerThread = 200000;

int threadsFor(Eigen::Index rows) {
  return syb::threadsFor(static_cast<std::size_t>(rows), kRowsPerThread);
}

//! The column-wise dot products of a and b.
Eigen::Array2d dots(const Block& a, const Block& b) {
  const Eigen::Index rows = a.rows();
  const Eigen::Index blocks = (rows + kSumBlock - 1) / kSumBlock;
  std::vector<Eigen::Array2d> partial(static_cast<std::size_t>(blocks));
#pragma omp parallel for num_threads(threadsFor(rows)) schedule(static)
  for (Eigen::Index k = 0; k < blocks; ++k) {
    const Eigen::Index begin = k * kSumBlock;
    const Eigen::Index length = std::min(kSumBlock, rows - begin);
    partial[static_cast<std::size_t>(k)] =
        (a.middleRows(begin, length).array() * b.middleRows(begin, length).array())
            .colwise()
            .sum()
            .transpose();
  }
  Eigen::Array2d sum = Eigen::Array2d::Zero();
  for (const Eigen::Array2d& p : partial) sum += p;
  return sum;
}

//! out = m * in; m is symmetric, so row i is column i, read in place.
void multiply(const Matrix& m, const Block& in, Block& out) {
  const int* outer = m.outerIndexPtr();
  const int* inner = m.innerIndexPtr();
  const double* values = m.valuePtr();
  const Eigen::Index size = m.cols();
#pragma omp parallel for num_threads(threadsFor(size)) schedule(static, 1024)
  for (Eigen::Index i = 0; i < size; ++i) {
    double sx = 0, sy = 0;
    for (int k = outer[i]; k < outer[i + 1]; ++k) {
      sx += values[k] * in(inner[k], 0);
      sy += values[k] * in(inner[k], 1);
    }
    out(i, 0) = sx;
    out(i, 1) = sy;
  }
}

//! The largest step of any unknown relative to its local edge length.
double largestRelativeStep(const Block& direction, const Eigen::Array2d& alpha,
                           const Eigen::VectorXd& lengths) {
  double largest = 0;
  const Eigen::Index size = direction.rows();
#pragma omp parallel for num_threads(threadsFor(size)) schedule(static) reduction(max : largest)
  for (Eigen::Index i = 0; i < size; ++i) {
    const double step = std::max(std::abs(alpha[0] * direction(i, 0)),
                                 std::abs(alpha[1] * direction(i, 1)));
    // A node whose edges have no length can only stop the solve by the residual floor.
    const double ratio = lengths[i] > 0 ? step / lengths[i] : (step > 0 ? HUGE_VAL : 0.0);
    largest = std::max(largest, ratio);
  }
  return largest;
}

}  // namespace

bool RelaxationSolve::solve(const Matrix& laplacian, const Block& rhs,
                            const LocalLengths& localLengths, Block& x, int& iterations) {
  iterations = 0;
  AggregationMultigrid multigrid;
  multigrid.compute(laplacian);
  if (multigrid.info() != Eigen::Success) return false;

  const Eigen::Index size = laplacian.rows();
  Block residual(size, 2), product(size, 2), z(size, 2);
  multiply(laplacian, x, product);
  residual = rhs - product;
  const Eigen::Array2d rhsNorm = dots(rhs, rhs).sqrt();
  auto settled = [&](const Eigen::Array2d& residualNorm) {
    return (residualNorm <= kResidualFloor * rhsNorm.max(1e-300)).all();
  };
  if (settled(dots(residual, residual).sqrt())) return true;

  z = multigrid.solve(residual);
  Block direction = z;
  Eigen::Array2d rz = dots(residual, z);
  Eigen::VectorXd lengths = localLengths(x);
  for (iterations = 1; iterations <= kMaxIterations; ++iterations) {
    multiply(laplacian, direction, product);
    const Eigen::Array2d pq = dots(direction, product);
    // A column already solved has a zero direction: it takes no step.
    const Eigen::Array2d alpha = (pq > 0).select(rz / pq, 0.0);
    x += direction * alpha.matrix().asDiagonal();
    residual -= product * alpha.matrix().asDiagonal();
    if (settled(dots(residual, residual).sqrt())) return true;
    if (largestRelativeStep(direction, alpha, lengths) <= kStepBound) {
      // The lengths of the start may be longer than those of the solution: confirm with
      // the lengths at the positions reached.
      lengths = localLengths(x);
      if (largestRelativeStep(direction, alpha, lengths) <= kStepBound) return true;
    }
    z = multigrid.solve(residual);
    const Eigen::Array2d rzNext = dots(residual, z);
    const Eigen::Array2d beta = (rz > 0).select(rzNext / rz, 0.0);
    rz = rzNext;
    direction = z + direction * beta.matrix().asDiagonal();
  }
  return false;
}

}  // namespace syb
