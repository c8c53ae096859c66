#include "host/AggregationMultigrid.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace syb {

namespace {

//! Below this many unknowns the level is solved exactly.
constexpr int kCoarsestSize = 2000;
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

//! One Gauss-Seidel sweep on A x = b, forward or backward (A symmetric: column i is row i).
void gaussSeidel(const SparseView& a, const Eigen::VectorXd& inverseDiagonal,
                 const Eigen::VectorXd& b, Eigen::VectorXd& x, bool forward) {
  for (int s = 0; s < a.size; ++s) {
    const int i = forward ? s : a.size - 1 - s;
    double sum = b[i];
    for (int k = a.outer[i]; k < a.outer[i + 1]; ++k)
      if (a.inner[k] != i) sum -= a.values[k] * x[a.inner[k]];
    x[i] = sum * inverseDiagonal[i];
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
  const std::vector<double> diagonal = diagonalOf(a);
  level.inverseDiagonal.resize(a.size);
  for (int i = 0; i < a.size; ++i) level.inverseDiagonal[i] = 1.0 / diagonal[i];

  const double threshold = kStrengthThreshold * std::pow(0.5, double(levels_.size() - 1));
  std::vector<int> aggregate;
  const int count = aggregateUnknowns(a, diagonal, threshold, aggregate);
  if (count == 0 || count >= kMinReduction * a.size) return false;

  // Damping of the prolongator smoothing, 4 / (3 rho) with rho bounded by Gershgorin's
  // estimate of the spectral radius of D^-1 A.
  double radius = 0.0;
  for (int i = 0; i < a.size; ++i) {
    double rowSum = 0.0;
    for (int k = a.outer[i]; k < a.outer[i + 1]; ++k) rowSum += std::abs(a.values[k]);
    radius = std::max(radius, rowSum * level.inverseDiagonal[i]);
  }
  const double damping = 4.0 / (3.0 * radius);

  // P = (I - damping D^-1 A) T, T the aggregates' indicator columns: row j of P sums
  // (delta_ji - damping a_ji / a_jj) over the aggregates of the unknowns i coupled to j.
  std::vector<Eigen::Triplet<double>> entries;
  entries.reserve(std::size_t(a.outer[a.size]));
  for (int i = 0; i < a.size; ++i)
    for (int k = a.outer[i]; k < a.outer[i + 1]; ++k) {
      const int j = a.inner[k];
      double value = -damping * a.values[k] * level.inverseDiagonal[j];
      if (j == i) value += 1.0;
      entries.emplace_back(j, aggregate[i], value);
    }
  level.prolongator.resize(a.size, count);
  level.prolongator.setFromTriplets(entries.begin(), entries.end());
  entries = {};
  level.restrictor = level.prolongator.transpose();
  Matrix coarse = level.restrictor * (a.map() * level.prolongator);
  // Rounding makes the product a hair unsymmetric; the smoother reads columns as rows.
  Matrix symmetric = (coarse + Matrix(coarse.transpose())) * 0.5;
  symmetric.makeCompressed();
  level.residual.resize(a.size);
  level.coarseRhs.resize(count);
  level.coarseSolution.resize(count);

  levels_.emplace_back();
  Level& next = levels_.back();
  next.own = std::move(symmetric);
  next.view = SparseView{static_cast<int>(next.own.rows()), next.own.outerIndexPtr(),
                         next.own.innerIndexPtr(), next.own.valuePtr()};
  return true;
}

AggregationMultigrid::Vector AggregationMultigrid::solve(const Vector& b) const {
  Vector x = Vector::Zero(b.size());
  cycle(0, b, x);
  return x;
}

void AggregationMultigrid::cycle(std::size_t index, const Vector& b, Vector& x) const {
  if (index + 1 == levels_.size()) {
    x = coarsest_->solve(b);
    return;
  }
  const Level& level = levels_[index];
  gaussSeidel(level.view, level.inverseDiagonal, b, x, true);
  level.residual = b - level.view.map() * x;
  level.coarseRhs = level.restrictor * level.residual;
  level.coarseSolution.setZero();
  cycle(index + 1, level.coarseRhs, level.coarseSolution);
  x += level.prolongator * level.coarseSolution;
  gaussSeidel(level.view, level.inverseDiagonal, b, x, false);
}

}  // namespace syb
