#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <Eigen/IterativeLinearSolvers>
#include <memory>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "host/AggregationMultigrid.h"

namespace syb {
namespace {

using Matrix = AggregationMultigrid::Matrix;
using Vector = AggregationMultigrid::Vector;

// ---------------------------------------------------------------------------------------------
// Graph Laplacians restricted to the moving nodes, as the barycentric relaxation builds them:
// diagonal = number of incident edges, off-diagonal = minus the number of edges between the
// two nodes.

struct EdgeSet {
  int nodes = 0;
  std::vector<std::pair<int, int>> edges;  // repeated pairs are parallel edges
  std::vector<char> fixed;
  //! Per edge, when not empty: the edge couples with +1 instead of -1 (the matrix stays
  //! positive definite, its off-diagonal entries take both signs).
  std::vector<char> repelling;
};

//! The Laplacian of the moving nodes; `order` (a permutation of the moving nodes, empty for
//! node order) numbers the unknowns. `extra` entries are stored as they stand.
Matrix laplacian(const EdgeSet& g, const std::vector<int>& order = {},
                 const std::vector<Eigen::Triplet<double>>& extra = {}) {
  std::vector<int> unknown(g.nodes, -1);
  int size = 0;
  for (int v = 0; v < g.nodes; ++v)
    if (!g.fixed[v]) unknown[v] = size++;
  if (!order.empty())
    for (int v = 0, k = 0; v < g.nodes; ++v)
      if (!g.fixed[v]) unknown[v] = order[k++];
  std::vector<Eigen::Triplet<double>> entries = extra;
  for (std::size_t e = 0; e < g.edges.size(); ++e) {
    const auto [u, v] = g.edges[e];
    if (u == v) continue;
    for (int w : {u, v})
      if (!g.fixed[w]) entries.emplace_back(unknown[w], unknown[w], 1.0);
    const double coupling = !g.repelling.empty() && g.repelling[e] ? 1.0 : -1.0;
    if (!g.fixed[u] && !g.fixed[v]) {
      entries.emplace_back(unknown[u], unknown[v], coupling);
      entries.emplace_back(unknown[v], unknown[u], coupling);
    }
  }
  Matrix a(size, size);
  a.setFromTriplets(entries.begin(), entries.end());
  a.makeCompressed();
  return a;
}

//! A triangulated side x side lattice with its four corners fixed; every `doubledEvery`-th
//! edge is doubled.
EdgeSet lattice(int side, int doubledEvery) {
  EdgeSet g;
  g.nodes = side * side;
  g.fixed.assign(g.nodes, 0);
  for (int v : {0, side - 1, side * (side - 1), side * side - 1}) g.fixed[v] = 1;
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j) {
      const int v = i * side + j;
      if (j + 1 < side) g.edges.emplace_back(v, v + 1);
      if (i + 1 < side) g.edges.emplace_back(v, v + side);
      if (i + 1 < side && j + 1 < side) g.edges.emplace_back(v, v + side + 1);
    }
  for (std::size_t e = 0; doubledEvery > 0 && e < g.edges.size(); e += doubledEvery)
    g.edges.push_back(g.edges[e]);
  return g;
}

//! A planar, irregular graph: a grid whose cells get one diagonal either way or none, with a
//! fifth of the horizontal sides dropped (the vertical ones and the first row keep it
//! connected), a tenth of the edges doubled and 3 % of the nodes fixed at random.
EdgeSet irregular(int side, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_int_distribution<int> percent(0, 99);
  EdgeSet g;
  g.nodes = side * side;
  g.fixed.assign(g.nodes, 0);
  for (int i = 0; i < side; ++i)
    for (int j = 0; j < side; ++j) {
      const int v = i * side + j;
      if (j + 1 < side && (i == 0 || percent(random) >= 20)) g.edges.emplace_back(v, v + 1);
      if (i + 1 < side) g.edges.emplace_back(v, v + side);
      if (i + 1 < side && j + 1 < side) {
        const int diagonal = percent(random);
        if (diagonal < 40) g.edges.emplace_back(v, v + side + 1);
        if (diagonal >= 70) g.edges.emplace_back(v + 1, v + side);
      }
    }
  const std::size_t edgeCount = g.edges.size();
  for (std::size_t e = 0; e < edgeCount; ++e)
    if (percent(random) < 10) g.edges.push_back(g.edges[e]);
  for (int v = 0; v < g.nodes; ++v) g.fixed[v] = percent(random) < 3;
  g.fixed[0] = 1;
  return g;
}

// ---------------------------------------------------------------------------------------------
// The reference: the hierarchy and the cycle as they were written with Eigen's expressions
// (a list of entries summed by setFromTriplets, a stored transpose, sparse products and the
// symmetrisation (C + C^T) / 2). The aggregation and the smoother are unchanged copies.

constexpr int kCoarsestSize = 2000;
constexpr double kMinReduction = 0.9;
constexpr double kStrengthThreshold = 0.08;

int referenceAggregates(const Matrix& a, const std::vector<double>& diagonal, double threshold,
                        std::vector<int>& aggregate) {
  const int size = int(a.rows());
  const int* outer = a.outerIndexPtr();
  const int* inner = a.innerIndexPtr();
  const double* values = a.valuePtr();
  auto strong = [&](int i, int k) {
    const int j = inner[k];
    return j != i &&
           std::abs(values[k]) > threshold * std::sqrt(std::abs(diagonal[i] * diagonal[j]));
  };
  aggregate.assign(size, -1);
  int count = 0;
  for (int i = 0; i < size; ++i) {
    if (aggregate[i] != -1) continue;
    bool hasStrong = false;
    bool allFree = true;
    for (int k = outer[i]; k < outer[i + 1] && allFree; ++k) {
      if (!strong(i, k)) continue;
      hasStrong = true;
      allFree = aggregate[inner[k]] == -1;
    }
    if (!hasStrong || !allFree) continue;
    aggregate[i] = count;
    for (int k = outer[i]; k < outer[i + 1]; ++k)
      if (strong(i, k)) aggregate[inner[k]] = count;
    ++count;
  }
  const std::vector<int> roots = aggregate;
  for (int i = 0; i < size; ++i) {
    if (aggregate[i] != -1) continue;
    double best = 0.0;
    for (int k = outer[i]; k < outer[i + 1]; ++k) {
      const int j = inner[k];
      if (strong(i, k) && roots[j] != -1 && std::abs(values[k]) > best) {
        best = std::abs(values[k]);
        aggregate[i] = roots[j];
      }
    }
  }
  for (int i = 0; i < size; ++i) {
    if (aggregate[i] != -1) continue;
    aggregate[i] = count;
    for (int k = outer[i]; k < outer[i + 1]; ++k)
      if (strong(i, k) && aggregate[inner[k]] == -1) aggregate[inner[k]] = count;
    ++count;
  }
  return count;
}

void referenceGaussSeidel(const Matrix& a, const Vector& inverseDiagonal, const Vector& b,
                          Vector& x, bool forward) {
  const int size = int(a.rows());
  for (int s = 0; s < size; ++s) {
    const int i = forward ? s : size - 1 - s;
    double sum = b[i];
    for (int k = a.outerIndexPtr()[i]; k < a.outerIndexPtr()[i + 1]; ++k)
      if (a.innerIndexPtr()[k] != i) sum -= a.valuePtr()[k] * x[a.innerIndexPtr()[k]];
    x[i] = sum * inverseDiagonal[i];
  }
}

bool samePattern(const Matrix& a, const Matrix& b) {
  return a.nonZeros() == b.nonZeros() &&
         std::equal(a.outerIndexPtr(), a.outerIndexPtr() + a.outerSize() + 1, b.outerIndexPtr()) &&
         std::equal(a.innerIndexPtr(), a.innerIndexPtr() + a.nonZeros(), b.innerIndexPtr());
}

struct ReferenceHierarchy {
  struct Level {
    Matrix a;
    Vector inverseDiagonal;
    Matrix prolongator, restrictor;
    bool productPatternSymmetric = true;  //!< of P^T A P before its symmetrisation
    mutable Vector residual, coarseRhs, coarseSolution;
  };
  std::vector<Level> levels;
  std::unique_ptr<Eigen::SimplicialLDLT<Matrix>> coarsest;

  explicit ReferenceHierarchy(const Matrix& finest) {
    levels.push_back({finest, {}, {}, {}, true, {}, {}, {}});
    while (levels.back().a.rows() > kCoarsestSize && coarsen()) {
    }
    coarsest = std::make_unique<Eigen::SimplicialLDLT<Matrix>>(levels.back().a);
  }

  bool coarsen() {
    const Matrix a = levels.back().a;
    const int size = int(a.rows());
    std::vector<double> diagonal(size, 0.0);
    for (int i = 0; i < size; ++i)
      for (int k = a.outerIndexPtr()[i]; k < a.outerIndexPtr()[i + 1]; ++k)
        if (a.innerIndexPtr()[k] == i) diagonal[i] += a.valuePtr()[k];
    Vector inverseDiagonal(size);
    for (int i = 0; i < size; ++i) inverseDiagonal[i] = 1.0 / diagonal[i];
    const double threshold = kStrengthThreshold * std::pow(0.5, double(levels.size() - 1));
    std::vector<int> aggregate;
    const int count = referenceAggregates(a, diagonal, threshold, aggregate);
    if (count == 0 || count >= kMinReduction * size) return false;

    double radius = 0.0;
    for (int i = 0; i < size; ++i) {
      double rowSum = 0.0;
      for (int k = a.outerIndexPtr()[i]; k < a.outerIndexPtr()[i + 1]; ++k)
        rowSum += std::abs(a.valuePtr()[k]);
      radius = std::max(radius, rowSum * inverseDiagonal[i]);
    }
    const double damping = 4.0 / (3.0 * radius);

    std::vector<Eigen::Triplet<double>> entries;
    for (int i = 0; i < size; ++i)
      for (int k = a.outerIndexPtr()[i]; k < a.outerIndexPtr()[i + 1]; ++k) {
        const int j = a.innerIndexPtr()[k];
        double value = -damping * a.valuePtr()[k] * inverseDiagonal[j];
        if (j == i) value += 1.0;
        entries.emplace_back(j, aggregate[i], value);
      }
    Level& level = levels.back();
    level.inverseDiagonal = inverseDiagonal;
    level.prolongator.resize(size, count);
    level.prolongator.setFromTriplets(entries.begin(), entries.end());
    level.restrictor = level.prolongator.transpose();
    const Matrix coarse = level.restrictor * (a * level.prolongator);
    level.productPatternSymmetric = samePattern(coarse, Matrix(coarse.transpose()));
    Matrix symmetric = (coarse + Matrix(coarse.transpose())) * 0.5;
    symmetric.makeCompressed();
    level.residual.resize(size);
    level.coarseRhs.resize(count);
    level.coarseSolution.resize(count);
    levels.push_back({symmetric, {}, {}, {}, true, {}, {}, {}});
    return true;
  }

  void cycle(std::size_t index, const Vector& b, Vector& x) const {
    if (index + 1 == levels.size()) {
      x = coarsest->solve(b);
      return;
    }
    const Level& level = levels[index];
    referenceGaussSeidel(level.a, level.inverseDiagonal, b, x, true);
    level.residual = b - level.a * x;
    level.coarseRhs = level.restrictor * level.residual;
    level.coarseSolution.setZero();
    cycle(index + 1, level.coarseRhs, level.coarseSolution);
    x += level.prolongator * level.coarseSolution;
    referenceGaussSeidel(level.a, level.inverseDiagonal, b, x, false);
  }

  Vector solve(const Vector& b) const {
    Vector x = Vector::Zero(b.size());
    cycle(0, b, x);
    return x;
  }
};

// ---------------------------------------------------------------------------------------------
// Bitwise comparison.

bool sameBits(const double* a, const double* b, Eigen::Index n) {
  return n == 0 || std::memcmp(a, b, std::size_t(n) * sizeof(double)) == 0;
}

//! Pattern, order of the entries and the bits of every value.
void expectIdentical(const Eigen::Map<const Matrix>& actual, const Matrix& expected,
                     const std::string& what) {
  ASSERT_EQ(actual.rows(), expected.rows()) << what;
  ASSERT_EQ(actual.cols(), expected.cols()) << what;
  ASSERT_TRUE(expected.isCompressed()) << what;
  ASSERT_TRUE(actual.isCompressed()) << what;
  ASSERT_TRUE(std::equal(actual.outerIndexPtr(), actual.outerIndexPtr() + actual.cols() + 1,
                         expected.outerIndexPtr()))
      << what << ": column sizes";
  ASSERT_TRUE(std::equal(actual.innerIndexPtr(), actual.innerIndexPtr() + actual.nonZeros(),
                         expected.innerIndexPtr()))
      << what << ": row indices";
  for (Eigen::Index k = 0; k < expected.nonZeros(); ++k)
    ASSERT_TRUE(sameBits(actual.valuePtr() + k, expected.valuePtr() + k, 1))
        << what << ": entry " << k << " is " << actual.valuePtr()[k] << ", expected "
        << expected.valuePtr()[k];
}

Eigen::Map<const Matrix> mapOf(const Matrix& m) {
  return Eigen::Map<const Matrix>(m.rows(), m.cols(), m.nonZeros(), m.outerIndexPtr(),
                                  m.innerIndexPtr(), m.valuePtr());
}

bool hasNegativeZero(const Matrix& m) {
  return std::any_of(m.valuePtr(), m.valuePtr() + m.nonZeros(),
                     [](double v) { return v == 0.0 && std::signbit(v); });
}

// ---------------------------------------------------------------------------------------------
// Cases.

struct Case {
  std::string name;
  Matrix (*build)();
  std::size_t minLevels;
};

Matrix doubledLattice() { return laplacian(lattice(50, 5)); }

Matrix irregularGraph() {
  const EdgeSet g = irregular(64, 11);
  std::vector<int> order(std::count(g.fixed.begin(), g.fixed.end(), 0));
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(5));
  return laplacian(g, order);
}

Matrix largeLattice() { return laplacian(lattice(160, 0)); }

//! An explicit zero stored far off the diagonal on one side only: the pattern is no longer
//! symmetric, and the prolongator gets an entry -damping * 0 / a_jj = -0.
Matrix latticeWithOneSidedZero() { return laplacian(lattice(50, 0), {}, {{10, 2400, 0.0}}); }

//! Off-diagonal entries of both signs, and explicit zeros (some of them -0) coupling distant
//! unknowns on both sides: the smoothed prolongator gets entries of both signs and signed
//! zeros, which a sum started from +0 instead of its first term would turn into +0.
Matrix signedLatticeWithZeros() {
  EdgeSet g = lattice(50, 7);
  std::mt19937 random(17);
  std::uniform_int_distribution<int> percent(0, 99);
  for (std::size_t e = 0; e < g.edges.size(); ++e) g.repelling.push_back(percent(random) < 30);
  std::uniform_int_distribution<int> unknown(0, 50 * 50 - 5);
  std::vector<Eigen::Triplet<double>> zeros;
  for (int pair = 0; pair < 40; ++pair) {
    const int u = unknown(random);
    const int v = unknown(random);
    if (std::abs(u - v) < 500) continue;
    const double zero = pair % 4 ? 0.0 : -0.0;
    zeros.emplace_back(u, v, zero);
    zeros.emplace_back(v, u, zero);
  }
  return laplacian(g, {}, zeros);
}

const std::vector<Case>& cases() {
  static const std::vector<Case> all = {{"DoubledLattice", doubledLattice, 2},
                                        {"IrregularGraph", irregularGraph, 2},
                                        {"LargeLattice", largeLattice, 3},
                                        {"OneSidedZero", latticeWithOneSidedZero, 2},
                                        {"SignedWithZeros", signedLatticeWithZeros, 2}};
  return all;
}

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

class AggregationMultigridMatchesExpressions : public ::testing::TestWithParam<Case> {};

TEST_P(AggregationMultigridMatchesExpressions, HierarchyIsBitIdentical) {
  const Matrix a = GetParam().build();
  AggregationMultigrid multigrid;
  multigrid.compute(a);
  ASSERT_EQ(multigrid.info(), Eigen::Success);
  const ReferenceHierarchy reference(a);

  ASSERT_GE(reference.levels.size(), GetParam().minLevels);
  ASSERT_LT(reference.levels.back().a.rows(), kCoarsestSize);
  ASSERT_EQ(multigrid.levelCount(), reference.levels.size());
  for (std::size_t k = 0; k < reference.levels.size(); ++k) {
    const std::string level = "level " + std::to_string(k);
    const ReferenceHierarchy::Level& expected = reference.levels[k];
    ASSERT_EQ(multigrid.levelSize(k), expected.a.rows()) << level;
    expectIdentical(multigrid.levelOperator(k).map(), expected.a, level + " operator");
    if (k + 1 == reference.levels.size()) break;
    expectIdentical(mapOf(multigrid.levelProlongator(k)), expected.prolongator,
                    level + " prolongator");
    const Vector& inverseDiagonal = multigrid.levelInverseDiagonal(k);
    ASSERT_EQ(inverseDiagonal.size(), expected.inverseDiagonal.size()) << level;
    EXPECT_TRUE(
        sameBits(inverseDiagonal.data(), expected.inverseDiagonal.data(), inverseDiagonal.size()))
        << level << " inverse diagonal";
  }
}

TEST_P(AggregationMultigridMatchesExpressions, CycleIsBitIdentical) {
  const Matrix a = GetParam().build();
  AggregationMultigrid multigrid;
  multigrid.compute(a);
  const ReferenceHierarchy reference(a);
  ASSERT_EQ(multigrid.levelCount(), reference.levels.size());

  std::mt19937 random(7);
  std::normal_distribution<double> normal;
  Vector noise(a.rows());
  for (Eigen::Index i = 0; i < noise.size(); ++i) noise[i] = normal(random);
  // Signed zeros among the entries: a sum that starts from +0 and one that starts from its
  // first term differ on them.
  Vector signedZeros = noise;
  for (Eigen::Index i = 0; i < signedZeros.size(); i += 3) signedZeros[i] = i % 2 ? -0.0 : 0.0;
  const std::vector<std::pair<std::string, Vector>> rightHandSides = {
      {"noise", noise},
      {"ones", Vector::Ones(a.rows())},
      {"signed zeros", signedZeros},
      {"zeros", Vector::Zero(a.rows())},
      {"negative zeros", Vector::Constant(a.rows(), -0.0)}};
  // One object for all, as conjugate gradients use it: the work vectors are reused.
  for (const auto& [name, b] : rightHandSides) {
    const Vector actual = multigrid.solve(b);
    const Vector expected = reference.solve(b);
    ASSERT_EQ(actual.size(), expected.size());
    EXPECT_TRUE(sameBits(actual.data(), expected.data(), actual.size())) << name;
  }
}

TEST_P(AggregationMultigridMatchesExpressions, TwoColumnsGiveTheBitsOfEachColumnAlone) {
  const Matrix a = GetParam().build();
  AggregationMultigrid multigrid;
  multigrid.compute(a);
  std::mt19937 random(17);
  std::normal_distribution<double> normal;
  AggregationMultigrid::Pair b(a.rows(), 2);
  for (Eigen::Index i = 0; i < b.rows(); ++i) b(i, 0) = normal(random), b(i, 1) = normal(random);
  const AggregationMultigrid::Pair both = multigrid.solve(b);
  for (int c = 0; c < 2; ++c) {
    const Vector alone = multigrid.solve(Vector(b.col(c)));
    const Vector column = both.col(c);
    EXPECT_TRUE(sameBits(column.data(), alone.data(), alone.size())) << "column " << c;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, AggregationMultigridMatchesExpressions,
                         ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.name;
                         });

// The special cases must reach the paths they are there for.
TEST(AggregationMultigridCases, OneSidedZeroLeavesTheProductUnsymmetricAndAMinusZeroInP) {
  const ReferenceHierarchy reference(latticeWithOneSidedZero());
  ASSERT_GE(reference.levels.size(), 2u);
  EXPECT_FALSE(reference.levels[0].productPatternSymmetric);
  EXPECT_TRUE(hasNegativeZero(reference.levels[0].prolongator));
  EXPECT_TRUE(ReferenceHierarchy(doubledLattice()).levels[0].productPatternSymmetric);
}

TEST(AggregationMultigridCases, SignedWithZerosGivesPEntriesOfBothSignsAndMinusZeros) {
  const ReferenceHierarchy reference(signedLatticeWithZeros());
  ASSERT_GE(reference.levels.size(), 2u);
  const Matrix& p = reference.levels[0].prolongator;
  EXPECT_TRUE(
      std::any_of(p.valuePtr(), p.valuePtr() + p.nonZeros(), [](double v) { return v < 0; }));
  EXPECT_TRUE(hasNegativeZero(p));
  EXPECT_TRUE(reference.levels[0].productPatternSymmetric);
}

TEST(AggregationMultigrid, PreconditionsConjugateGradientsOnALattice) {
  // Plain conjugate gradients need hundreds of iterations on this lattice.
  constexpr double kTolerance = 1e-10;
  constexpr int kMaxIterations = 30;
  const Matrix a = largeLattice();
  std::mt19937 random(13);
  std::uniform_real_distribution<double> uniform(-1.0, 1.0);
  Vector b(a.rows());
  for (Eigen::Index i = 0; i < b.size(); ++i) b[i] = uniform(random);

  Eigen::ConjugateGradient<Matrix, Eigen::Lower | Eigen::Upper, AggregationMultigrid> solver;
  solver.setTolerance(kTolerance);
  solver.compute(a);
  ASSERT_EQ(solver.info(), Eigen::Success);
  const Vector x = solver.solve(b);
  EXPECT_EQ(solver.info(), Eigen::Success);
  EXPECT_LE(solver.iterations(), kMaxIterations);
  EXPECT_LT((b - a * x).norm() / b.norm(), kTolerance);
}

}  // namespace
}  // namespace syb
