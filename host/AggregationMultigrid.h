#pragma once
// A smoothed-aggregation multigrid V-cycle, used as the preconditioner of Eigen's
// ConjugateGradient for large graph Laplacians (symmetric positive definite, stored in full,
// column-major). On a grid Laplacian of a million unknowns it brings the conjugate-gradient
// iterations from thousands down to about fifteen.
//
// The hierarchy: nodes are grouped into aggregates of strongly coupled neighbours; the
// piecewise-constant prolongator of the aggregates is smoothed by one damped Jacobi step;
// the coarse operator is the Galerkin product P^T A P. Coarsening stops at a few thousand
// unknowns, where a sparse Cholesky factorisation solves exactly. One V-cycle runs a
// forward Gauss-Seidel sweep before the coarse correction and a backward one after it, so
// that the preconditioner is symmetric as conjugate gradients need.
//
// A cycle carries one right-hand side or two (the x and y of a relaxation) through the same
// sweeps, so that the matrix is read once for both; each column comes out with the bits a
// cycle of it alone gives. The sweeps run in index order on one thread; the residual and
// the restriction split by rows over several, with the same result for any number of them.

#include <Eigen/Sparse>
#include <Eigen/SparseCholesky>
#include <deque>
#include <memory>
#include <vector>

namespace syb {

//! A compressed column-major square matrix read in place.
struct SparseView {
  int size = 0;
  const int* outer = nullptr;
  const int* inner = nullptr;
  const double* values = nullptr;
  Eigen::Map<const Eigen::SparseMatrix<double>> map() const {
    return Eigen::Map<const Eigen::SparseMatrix<double>>(size, size, outer[size], outer, inner,
                                                         values);
  }
};

class AggregationMultigrid {
 public:
  using Matrix = Eigen::SparseMatrix<double>;
  using Vector = Eigen::VectorXd;
  using Pair = Eigen::MatrixX2d;

  // The interface Eigen's iterative solvers expect of a preconditioner. The matrix handed
  // to compute() must outlive this object: the finest level reads it in place.
  template <typename MatrixType>
  AggregationMultigrid& analyzePattern(const MatrixType&) {
    return *this;
  }
  template <typename MatrixType>
  AggregationMultigrid& factorize(const MatrixType& matrix) {
    return compute(matrix);
  }
  template <typename MatrixType>
  AggregationMultigrid& compute(const MatrixType& matrix) {
    build(SparseView{static_cast<int>(matrix.rows()), matrix.outerIndexPtr(),
                     matrix.innerIndexPtr(), matrix.valuePtr()});
    return *this;
  }
  Eigen::ComputationInfo info() const { return info_; }
  //! One V-cycle applied to `b` from a zero start.
  Vector solve(const Vector& b) const;
  //! One V-cycle applied to both columns of `b` at once; each column comes out as solve()
  //! gives it alone.
  Pair solve(const Pair& b) const;

  //! Number of levels, the finest included (for tests and measurements).
  std::size_t levelCount() const { return levels_.size(); }
  int levelSize(std::size_t level) const { return levels_[level].view.size; }
  //! The operator of a level, its prolongator from the next level and the inverse of its
  //! diagonal, both empty on the coarsest level (for tests and measurements).
  const SparseView& levelOperator(std::size_t level) const { return levels_[level].view; }
  const Matrix& levelProlongator(std::size_t level) const { return levels_[level].prolongator; }
  const Vector& levelInverseDiagonal(std::size_t level) const {
    return levels_[level].inverseDiagonal;
  }

 private:
  struct Level {
    SparseView view;
    Matrix own;  //!< the operator of a coarse level (the finest one is the caller's)
    Vector inverseDiagonal;
    //! From the next level to this one. Its transpose, the restriction, is applied by
    //! reading its columns: storing it would cost as much again.
    Matrix prolongator;
    //! Work vectors of one cycle, for one right-hand side or two, sized on first use.
    template <typename Block>
    struct Work {
      Block residual, coarseRhs, coarseSolution;
    };
    mutable Work<Vector> single;
    mutable Work<Pair> pair;
    template <typename Block>
    Work<Block>& work() const {
      if constexpr (Block::ColsAtCompileTime == 1) {
        return single;
      } else {
        return pair;
      }
    }
  };

  void build(const SparseView& finest);
  //! Appends the next coarser level; false when coarsening no longer pays.
  bool coarsen();
  template <typename Block>
  void cycle(std::size_t level, const Block& b, Block& x) const;

  std::deque<Level> levels_;  // a deque: levels keep their address as the hierarchy grows
  std::unique_ptr<Eigen::SimplicialLDLT<Matrix>> coarsest_;
  Eigen::ComputationInfo info_ = Eigen::Success;
};

}  // namespace syb
