#include "host/AggregationMultigrid.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "host/Threads.h"

namespace syb {

namespace {

//! Below this many unknowns the level is solved exactly.
constexpr int kCoarsestSize = 2000;
//! Rows each thread of a split loop gets at least (see threadsFor).
constexpr std::size_t kRowsPerThread = 200000;
//! A coarse level must shrink the problem at least this much to be worth keeping.
constexpr double kMinReduction = 0.9;
//! Strength of a coupling, relative to the geometric mean of the two diagonal entries, above
//! which two unknowns may share an aggregate; halved on each coarser level.
constexpr double kStrengthThreshold = 0.08;

using Matrix = AggregationMultigrid::Matrix;

std::vector<double> diagonalOf(const SparseView& a) {
  std::vector<double> diagonal(a.size, 0.0);
  for (int i = 0; i < a.size; ++i)
    for (int k = a.outer[i]; k < a.outer[i + 1]; ++k)
      if (a.inner[k] == i) diagonal[i] += a.values[k];
  return diagonal;
}

//! Groups the unknowns into aggregates; `aggregate[i]` receives the aggregate of unknown i.
//! Returns the number of aggregates. The matrix is symmetric, so column i lists the
//! couplings of unknown i.
int aggregateUnknowns(const SparseView& a, const std::vector<double>& diagonal, double threshold,
                      std::vector<int>& aggregate) {
  auto strong = [&](int i, int k) {
    const int j = a.inner[k];
    return j != i &&
           std::abs(a.values[k]) > threshold * std::sqrt(std::abs(diagonal[i] * diagonal[j]));
  };
  aggregate.assign(a.size, -1);
  int count = 0;
  // Roots: an unknown whose strong neighbours are all free takes them all.
  for (int i = 0; i < a.size; ++i) {
    if (aggregate[i] != -1) continue;
    bool hasStrong = false;
    bool allFree = true;
    for (int k = a.outer[i]; k < a.outer[i + 1] && allFree; ++k) {
      if (!strong(i, k)) continue;
      hasStrong = true;
      allFree = aggregate[a.inner[k]] == -1;
    }
    if (!hasStrong || !allFree) continue;
    aggregate[i] = count;
    for (int k = a.outer[i]; k < a.outer[i + 1]; ++k)
      if (strong(i, k)) aggregate[a.inner[k]] = count;
    ++count;
  }
  // The rest join the root aggregate they are most strongly coupled to.
  const std::vector<int> roots = aggregate;
  for (int i = 0; i < a.size; ++i) {
    if (aggregate[i] != -1) continue;
    double best = 0.0;
    for (int k = a.outer[i]; k < a.outer[i + 1]; ++k) {
      const int j = a.inner[k];
      if (strong(i, k) && roots[j] != -1 && std::abs(a.values[k]) > best) {
        best = std::abs(a.values[k]);
        aggregate[i] = roots[j];
      }
    }
  }
  // Whatever is still alone forms aggregates with its free strong neighbours.
  for (int i = 0; i < a.size; ++i) {
    if (aggregate[i] != -1) continue;
    aggregate[i] = count;
    for (int k = a.outer[i]; k < a.outer[i + 1]; ++k)
      if (strong(i, k) && aggregate[a.inner[k]] == -1) aggregate[a.inner[k]] = count;
    ++count;
  }
  return count;
}

//! One Gauss-Seidel sweep on A x = b, forward or backward (A symmetric: column i is row i),
//! over every column of the block at once: each column gets the bits a sweep of it alone
//! gives, and the matrix is read once for all.
template <typename Block>
void gaussSeidel(const SparseView& a, const Eigen::VectorXd& inverseDiagonal, const Block& b,
                 Block& x, bool forward) {
  constexpr int kColumns = Block::ColsAtCompileTime;
  for (int s = 0; s < a.size; ++s) {
    const int i = forward ? s : a.size - 1 - s;
    double sum[kColumns];
    for (int c = 0; c < kColumns; ++c) sum[c] = b(i, c);
    for (int k = a.outer[i]; k < a.outer[i + 1]; ++k) {
      const int j = a.inner[k];
      if (j == i) continue;
      for (int c = 0; c < kColumns; ++c) sum[c] -= a.values[k] * x(j, c);
    }
    for (int c = 0; c < kColumns; ++c) x(i, c) = sum[c] * inverseDiagonal[i];
  }
}

//! r = b - A x, row i taking a_ij x_j off b_i for ascending j, as Eigen's product does.
template <typename Block>
void residualOf(const SparseView& a, const Block& b, const Block& x, Block& r) {
  constexpr int kColumns = Block::ColsAtCompileTime;
#pragma omp parallel for num_threads(threadsFor(std::size_t(a.size), kRowsPerThread)) \
    schedule(static, 1024)
  for (int i = 0; i < a.size; ++i) {
    double sum[kColumns];
    for (int c = 0; c < kColumns; ++c) sum[c] = b(i, c);
    for (int k = a.outer[i]; k < a.outer[i + 1]; ++k)
      for (int c = 0; c < kColumns; ++c) sum[c] -= a.values[k] * x(a.inner[k], c);
    for (int c = 0; c < kColumns; ++c) r(i, c) = sum[c];
  }
}

//! P = (I - damping D^-1 A) T, T the aggregates' indicator columns: entry (j, c) sums
//! delta_ji - damping a_ji / a_jj over the unknowns i of aggregate c coupled to j, in ascending
//! i, the first term standing alone. Filled column by column from a dense accumulator, after a
//! first pass has counted the entries so that P is allocated once at its size: an assembly
//! from a list of entries would hold the list (16 bytes per entry of A) and a transposed copy
//! of P besides.
Matrix smoothedProlongator(const SparseView& a, const Eigen::VectorXd& inverseDiagonal,
                           const std::vector<int>& aggregate, int count, double damping) {
  // The unknowns of each aggregate, ascending: those of aggregate c are
  // members[first[c]] to members[first[c + 1] - 1].
  std::vector<int> first(std::size_t(count) + 1, 0);
  for (int i = 0; i < a.size; ++i) ++first[aggregate[i] + 1];
  for (int c = 0; c < count; ++c) first[c + 1] += first[c];
  std::vector<int> members(a.size);
  for (int i = 0; i < a.size; ++i) members[first[aggregate[i]]++] = i;
  for (int c = count; c > 0; --c) first[c] = first[c - 1];
  first[0] = 0;

  // mark[j] == c: row j already has an entry in column c.
  std::vector<int> mark(a.size, -1);
  Eigen::Index entries = 0;
  for (int c = 0; c < count; ++c)
    for (int m = first[c]; m < first[c + 1]; ++m)
      for (int k = a.outer[members[m]]; k < a.outer[members[m] + 1]; ++k)
        if (mark[a.inner[k]] != c) {
          mark[a.inner[k]] = c;
          ++entries;
        }

  Matrix p(a.size, count);
  p.reserve(entries);
  mark.assign(a.size, -1);
  std::vector<double> sum(a.size);
  std::vector<int> rows;
  for (int c = 0; c < count; ++c) {
    rows.clear();
    for (int m = first[c]; m < first[c + 1]; ++m) {
      const int i = members[m];
      for (int k = a.outer[i]; k < a.outer[i + 1]; ++k) {
        const int j = a.inner[k];
        double value = -damping * a.values[k] * inverseDiagonal[j];
        if (j == i) value += 1.0;
        if (mark[j] != c) {
          mark[j] = c;
          sum[j] = value;
          rows.push_back(j);
        } else {
          sum[j] += value;
        }
      }
    }
    std::sort(rows.begin(), rows.end());
    p.startVec(c);
    for (int j : rows) p.insertBack(j, c) = sum[j];
  }
  p.finalize();
  return p;
}

//! The Galerkin product P^T A P, column by column. Column j of A P is accumulated in a dense
//! vector, adding a_rl p_lj for the rows l of column j of P in ascending order (and the rows r
//! of column l of A in turn); entry (i, j) of the product is then the dot product of column i
//! of P with it, over the rows both hold, ascending. Each sum starts with its first term.
//! Neither A P nor P^T is stored, only which columns each row of P reaches (4 bytes per entry
//! of P), and a first pass counts the entries so that the product is allocated once at its
//! size; the sparse product of the matrices would hold A P, P^T and two transposed copies of
//! the result, each grown by reallocation.
Matrix galerkinProduct(const SparseView& a, const Matrix& p) {
  const int size = a.size;
  const int count = static_cast<int>(p.cols());
  const int* pOuter = p.outerIndexPtr();
  const int* pInner = p.innerIndexPtr();
  const double* pValues = p.valuePtr();

  // The columns of P that row r reaches, ascending: rowColumns[rowStart[r]] onwards.
  std::vector<int> rowStart(std::size_t(size) + 1, 0);
  for (int k = 0; k < pOuter[count]; ++k) ++rowStart[pInner[k] + 1];
  for (int r = 0; r < size; ++r) rowStart[r + 1] += rowStart[r];
  std::vector<int> rowColumns(pOuter[count]);
  for (int c = 0; c < count; ++c)
    for (int k = pOuter[c]; k < pOuter[c + 1]; ++k) rowColumns[rowStart[pInner[k]]++] = c;
  for (int r = size; r > 0; --r) rowStart[r] = rowStart[r - 1];
  rowStart[0] = 0;

  // rowMark[r] == j: row r of column j of A P is held; columnMark[i] == j: entry (i, j) of the
  // product is.
  std::vector<int> rowMark(size, -1);
  std::vector<int> columnMark(count, -1);
  std::vector<int> rows, columns;
  const auto reachedColumns = [&](int j) {
    columns.clear();
    for (int r : rows)
      for (int k = rowStart[r]; k < rowStart[r + 1]; ++k)
        if (columnMark[rowColumns[k]] != j) {
          columnMark[rowColumns[k]] = j;
          columns.push_back(rowColumns[k]);
        }
  };

  Eigen::Index entries = 0;
  for (int j = 0; j < count; ++j) {
    rows.clear();
    for (int q = pOuter[j]; q < pOuter[j + 1]; ++q)
      for (int k = a.outer[pInner[q]]; k < a.outer[pInner[q] + 1]; ++k)
        if (rowMark[a.inner[k]] != j) {
          rowMark[a.inner[k]] = j;
          rows.push_back(a.inner[k]);
        }
    reachedColumns(j);
    entries += Eigen::Index(columns.size());
  }

  Matrix product(count, count);
  product.reserve(entries);
  rowMark.assign(size, -1);
  columnMark.assign(count, -1);
  std::vector<double> ap(size);
  for (int j = 0; j < count; ++j) {
    rows.clear();
    for (int q = pOuter[j]; q < pOuter[j + 1]; ++q) {
      const int l = pInner[q];
      const double y = pValues[q];
      for (int k = a.outer[l]; k < a.outer[l + 1]; ++k) {
        const int r = a.inner[k];
        if (rowMark[r] != j) {
          rowMark[r] = j;
          ap[r] = a.values[k] * y;
          rows.push_back(r);
        } else {
          ap[r] += a.values[k] * y;
        }
      }
    }
    reachedColumns(j);
    std::sort(columns.begin(), columns.end());
    product.startVec(j);
    for (int i : columns) {
      double dot = 0.0;
      bool started = false;
      for (int q = pOuter[i]; q < pOuter[i + 1]; ++q) {
        if (rowMark[pInner[q]] != j) continue;
        const double term = pValues[q] * ap[pInner[q]];
        if (started) {
          dot += term;
        } else {
          dot = term;
          started = true;
        }
      }
      product.insertBack(i, j) = dot;
    }
  }
  product.finalize();
  return product;
}

//! Replaces C by (C + C^T) / 2 in place when the pattern of C is symmetric, as it is whenever
//! the pattern of A is, and returns false, C untouched, otherwise. Columns are visited in
//! ascending order and hold ascending rows, so in a symmetric pattern the mirror (j, i) of
//! entry (i, j) is where a cursor walking column i stands when column j is visited. The mean
//! is symmetric to the bit (a + b == b + a), so an entry above the diagonal copies its
//! mirror, already averaged, and the original of every value is still in place when read.
bool symmetriseInPlace(Matrix& c) {
  const int count = static_cast<int>(c.cols());
  const int* outer = c.outerIndexPtr();
  const int* inner = c.innerIndexPtr();
  double* values = c.valuePtr();
  std::vector<int> cursor(outer, outer + count);
  for (int j = 0; j < count; ++j)
    for (int k = outer[j]; k < outer[j + 1]; ++k) {
      const int i = inner[k];
      if (cursor[i] == outer[i + 1] || inner[cursor[i]] != j) return false;
      ++cursor[i];
    }
  std::copy(outer, outer + count, cursor.begin());
  for (int j = 0; j < count; ++j)
    for (int k = outer[j]; k < outer[j + 1]; ++k) {
      const int i = inner[k];
      const int mirror = cursor[i]++;
      values[k] = i < j ? values[mirror] : (values[k] + values[mirror]) * 0.5;
    }
  return true;
}

//! coarse = P^T fine, entry c summing p_jc fine_j over the rows j of column c of P, ascending,
//! from zero: the order in which the product with a stored transpose of P accumulates.
template <typename Block>
void restrictToCoarse(const Matrix& p, const Block& fine, Block& coarse) {
  constexpr int kColumns = Block::ColsAtCompileTime;
  const int* outer = p.outerIndexPtr();
  const int* inner = p.innerIndexPtr();
  const double* values = p.valuePtr();
  const Eigen::Index columns = p.cols();
#pragma omp parallel for num_threads(threadsFor(std::size_t(columns), kRowsPerThread)) \
    schedule(static, 1024)
  for (Eigen::Index c = 0; c < columns; ++c) {
    double sum[kColumns] = {};
    for (int k = outer[c]; k < outer[c + 1]; ++k)
      for (int col = 0; col < kColumns; ++col) sum[col] += values[k] * fine(inner[k], col);
    for (int col = 0; col < kColumns; ++col) coarse(c, col) = sum[col];
  }
}

}  // namespace

void AggregationMultigrid::build(const SparseView& finest) {
  levels_.clear();
  coarsest_.reset();
  info_ = Eigen::Success;
  levels_.emplace_back();
  levels_.back().view = finest;
  while (levels_.back().view.size > kCoarsestSize && coarsen()) {
  }
  coarsest_ = std::make_unique<Eigen::SimplicialLDLT<Matrix>>(Matrix(levels_.back().view.map()));
  if (coarsest_->info() != Eigen::Success) info_ = Eigen::NumericalIssue;
}

bool AggregationMultigrid::coarsen() {
  Level& level = levels_.back();
  const SparseView& a = level.view;
  std::vector<int> aggregate;
  int count = 0;
  {
    const std::vector<double> diagonal = diagonalOf(a);
    level.inverseDiagonal.resize(a.size);
    for (int i = 0; i < a.size; ++i) level.inverseDiagonal[i] = 1.0 / diagonal[i];
    const double threshold = kStrengthThreshold * std::pow(0.5, double(levels_.size() - 1));
    count = aggregateUnknowns(a, diagonal, threshold, aggregate);
  }
  if (count == 0 || count >= kMinReduction * a.size) {
    level.inverseDiagonal.resize(0);  // the coarsest level is solved exactly
    return false;
  }

  // Damping of the prolongator smoothing, 4 / (3 rho) with rho bounded by Gershgorin's
  // estimate of the spectral radius of D^-1 A.
  double radius = 0.0;
  for (int i = 0; i < a.size; ++i) {
    double rowSum = 0.0;
    for (int k = a.outer[i]; k < a.outer[i + 1]; ++k) rowSum += std::abs(a.values[k]);
    radius = std::max(radius, rowSum * level.inverseDiagonal[i]);
  }
  const double damping = 4.0 / (3.0 * radius);

  level.prolongator = smoothedProlongator(a, level.inverseDiagonal, aggregate, count, damping);
  aggregate = {};
  Matrix coarse = galerkinProduct(a, level.prolongator);
  // Rounding makes the product a hair unsymmetric; the smoother reads columns as rows. In
  // place, unless the caller's matrix has an unsymmetric pattern and so has the product.
  if (!symmetriseInPlace(coarse)) {
    Matrix symmetric = (coarse + Matrix(coarse.transpose())) * 0.5;
    coarse = std::move(symmetric);
  }
  coarse.makeCompressed();

  levels_.emplace_back();
  Level& next = levels_.back();
  next.own = std::move(coarse);
  next.view = SparseView{static_cast<int>(next.own.rows()), next.own.outerIndexPtr(),
                         next.own.innerIndexPtr(), next.own.valuePtr()};
  return true;
}

AggregationMultigrid::Vector AggregationMultigrid::solve(const Vector& b) const {
  Vector x = Vector::Zero(b.size());
  cycle(0, b, x);
  return x;
}

AggregationMultigrid::Pair AggregationMultigrid::solve(const Pair& b) const {
  Pair x = Pair::Zero(b.rows(), 2);
  cycle(0, b, x);
  return x;
}

template <typename Block>
void AggregationMultigrid::cycle(std::size_t index, const Block& b, Block& x) const {
  if (index + 1 == levels_.size()) {
    x = coarsest_->solve(b);
    return;
  }
  const Level& level = levels_[index];
  auto& work = level.work<Block>();
  if (work.residual.rows() != level.view.size) {
    const Eigen::Index coarse = level.prolongator.cols();
    work.residual.resize(level.view.size, Block::ColsAtCompileTime);
    work.coarseRhs.resize(coarse, Block::ColsAtCompileTime);
    work.coarseSolution.resize(coarse, Block::ColsAtCompileTime);
  }
  gaussSeidel(level.view, level.inverseDiagonal, b, x, true);
  residualOf(level.view, b, x, work.residual);
  restrictToCoarse(level.prolongator, work.residual, work.coarseRhs);
  work.coarseSolution.setZero();
  cycle(index + 1, work.coarseRhs, work.coarseSolution);
  // Products written into the work vectors: an expression with a product would first be
  // evaluated into a temporary of the level's size.
  work.residual.noalias() = level.prolongator * work.coarseSolution;  // the correction
  x += work.residual;
  gaussSeidel(level.view, level.inverseDiagonal, b, x, false);
}

}  // namespace syb
