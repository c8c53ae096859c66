// The relaxation's precision, checked against an exact reference: a sparse Cholesky
// factorisation of the same system in double precision, assembled here from the edges.
// Every moved position must lie within 1e-4 of its local edge length (the mean length of
// its edges in the exact solution) of the exact position, give or take the rounding to
// single precision; and the result must not depend on the number of threads (one lattice
// has enough unknowns for the solve to split all its fine loops).

#include <gtest/gtest.h>

#include <Eigen/Sparse>
#include <Eigen/SparseCholesky>
#include <cmath>
#include <memory>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "host/ConvexHull.h"
#include "host/Graph.h"
#include "host/Property.h"
#include "host/Threads.h"

namespace syb {
namespace {

constexpr double kBound = 1e-4;

struct Grid {
  std::string name;
  std::vector<Coord> start;
  std::vector<std::pair<unsigned, unsigned>> edges;
};

//! A triangulated lattice, inner nodes jittered, squeezed in x by `squeeze`, pinned at its
//! four corners: the solution differs from the start over the whole lattice.
Grid lattice(unsigned side, float squeeze, unsigned seed) {
  Grid g{"lattice" + std::to_string(side), {}, {}};
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> jitter(-0.45f, 0.45f);
  for (unsigned i = 0; i < side; ++i)
    for (unsigned j = 0; j < side; ++j) {
      const bool border = i == 0 || j == 0 || i == side - 1 || j == side - 1;
      g.start.emplace_back((float(j) + (border ? 0 : jitter(random))) * squeeze,
                           float(i) + (border ? 0 : jitter(random)));
    }
  for (unsigned i = 0; i < side; ++i)
    for (unsigned j = 0; j < side; ++j) {
      const unsigned v = i * side + j;
      if (j + 1 < side) g.edges.emplace_back(v, v + 1);
      if (i + 1 < side) g.edges.emplace_back(v + side, v);
      if (i + 1 < side && j + 1 < side)
        g.edges.emplace_back(v, random() % 2 ? v + side + 1 : v + 1);
    }
  return g;
}

//! Concentric rings of `spokes` nodes, radius growing geometrically from 1e-3 to 100:
//! edge lengths over five orders of magnitude, the outer ring fixed as the hull.
Grid rings(unsigned count, unsigned spokes) {
  Grid g{"rings", {}, {}};
  std::mt19937 random(5);
  std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
  for (unsigned r = 0; r < count; ++r) {
    const double radius = 1e-3 * std::pow(1e5, double(r) / (count - 1));
    for (unsigned s = 0; s < spokes; ++s) {
      const double angle = 2 * M_PI * (s + (r + 1 < count ? jitter(random) : 0)) / spokes;
      g.start.emplace_back(float(radius * std::cos(angle)) + 50, float(radius * std::sin(angle)) + 50);
      const unsigned v = r * spokes + s;
      g.edges.emplace_back(v, r * spokes + (s + 1) % spokes);
      if (r + 1 < count) {
        g.edges.emplace_back(v, v + spokes);
        g.edges.emplace_back(v, (r + 1) * spokes + (s + 1) % spokes);
      }
    }
  }
  return g;
}


std::vector<Coord> relax(const Grid& grid, unsigned threads) {
  setThreadCount(threads);
  std::unique_ptr<Graph> g(newGraph());
  auto* layout = g->getProperty<LayoutProperty>("viewLayout");
  std::vector<node> nodes;
  for (const Coord& p : grid.start) {
    nodes.push_back(g->addNode());
    layout->setNodeValue(nodes.back(), p);
  }
  for (const auto& [a, b] : grid.edges) g->addEdge(nodes[a], nodes[b]);
  std::string message;
  EXPECT_TRUE(g->applyPropertyAlgorithm("Barycenter", layout, message)) << message;
  std::vector<Coord> out;
  for (node n : nodes) out.push_back(layout->getNodeValue(n));
  setThreadCount(0);
  return out;
}

//! The exact solution of the same system: hull vertices fixed, every other node at its
//! neighbours' mean. Fixed nodes are marked in `fixed`.
std::vector<Eigen::Vector2d> exactSolution(const Grid& grid, std::vector<char>& fixed) {
  const std::size_t n = grid.start.size();
  fixed.assign(n, 0);
  for (unsigned i : convexHull(grid.start)) fixed[i] = 1;
  std::vector<int> unknown(n, -1);
  int count = 0;
  for (std::size_t i = 0; i < n; ++i)
    if (!fixed[i]) unknown[i] = count++;
  std::vector<Eigen::Triplet<double>> entries;
  Eigen::MatrixX2d rhs = Eigen::MatrixX2d::Zero(count, 2);
  auto pull = [&](unsigned a, unsigned b) {
    if (fixed[a]) return;
    entries.emplace_back(unknown[a], unknown[a], 1.0);
    if (fixed[b]) {
      rhs(unknown[a], 0) += grid.start[b].x;
      rhs(unknown[a], 1) += grid.start[b].y;
    } else {
      entries.emplace_back(unknown[a], unknown[b], -1.0);
    }
  };
  for (const auto& [a, b] : grid.edges) {
    pull(a, b);
    pull(b, a);
  }
  Eigen::SparseMatrix<double> laplacian(count, count);
  laplacian.setFromTriplets(entries.begin(), entries.end());
  Eigen::SimplicialLDLT<Eigen::SparseMatrix<double>> factor(laplacian);
  EXPECT_EQ(factor.info(), Eigen::Success);
  const Eigen::MatrixX2d solution = factor.solve(rhs);
  std::vector<Eigen::Vector2d> out(n);
  for (std::size_t i = 0; i < n; ++i)
    out[i] = fixed[i] ? Eigen::Vector2d(grid.start[i].x, grid.start[i].y)
                      : Eigen::Vector2d(solution.row(unknown[i]).transpose());
  return out;
}

void PrintTo(const Grid& grid, std::ostream* out) { *out << grid.name; }

class RelaxationPrecision : public ::testing::TestWithParam<Grid> {};

TEST_P(RelaxationPrecision, EveryMovedNodeWithinTheBoundOfTheExactSolution) {
  const Grid& grid = GetParam();
  std::vector<char> fixed;
  const std::vector<Eigen::Vector2d> exact = exactSolution(grid, fixed);
  const std::vector<Coord> relaxed = relax(grid, 4);

  std::vector<double> lengthSum(exact.size(), 0);
  std::vector<unsigned> degree(exact.size(), 0);
  for (const auto& [a, b] : grid.edges) {
    const double length = (exact[a] - exact[b]).norm();
    lengthSum[a] += length;
    lengthSum[b] += length;
    ++degree[a];
    ++degree[b];
  }
  double worst = 0;
  unsigned worstNode = 0;
  for (std::size_t i = 0; i < exact.size(); ++i) {
    if (fixed[i]) continue;
    const double local = lengthSum[i] / degree[i];
    // Half a unit in the last place of each coordinate is what storing in float costs.
    const double rounding = std::hypot(std::abs(exact[i].x()), std::abs(exact[i].y())) * 6e-8;
    const double error =
        std::max(0.0, (Eigen::Vector2d(relaxed[i].x, relaxed[i].y) - exact[i]).norm() - rounding);
    if (error / local > worst) {
      worst = error / local;
      worstNode = static_cast<unsigned>(i);
    }
  }
  EXPECT_LE(worst, kBound) << "node " << worstNode << " of " << grid.name;
}

TEST_P(RelaxationPrecision, OneThreadAndFourGiveTheSameBits) {
  const Grid& grid = GetParam();
  const std::vector<Coord> one = relax(grid, 1);
  const std::vector<Coord> four = relax(grid, 4);
  ASSERT_EQ(one.size(), four.size());
  for (std::size_t i = 0; i < one.size(); ++i)
    ASSERT_TRUE(exactlyEqual(one[i], four[i])) << "node " << i << " of " << grid.name;
}

TEST(RelaxationThreads, ALatticeLargeEnoughToSplitEveryFineLoopGivesTheSameBits) {
  // Over 200,000 unknowns: the finest level's sweeps, products and sums split over four
  // threads, the coarse ones over fewer.
  const Grid grid = lattice(460, 0.7f, 4);
  const std::vector<Coord> one = relax(grid, 1);
  const std::vector<Coord> four = relax(grid, 4);
  ASSERT_EQ(one.size(), four.size());
  std::size_t moved = 0;
  for (std::size_t i = 0; i < one.size(); ++i) {
    ASSERT_TRUE(exactlyEqual(one[i], four[i])) << "node " << i;
    moved += !exactlyEqual(one[i], grid.start[i]);
  }
  EXPECT_GT(moved, one.size() / 2);
}

INSTANTIATE_TEST_SUITE_P(Grids, RelaxationPrecision,
                         ::testing::Values(lattice(40, 1.0f, 1), lattice(260, 1.0f, 2),
                                           lattice(120, 0.05f, 3), rings(60, 40)),
                         [](const auto& info) {
                           return info.param.name + "_" + std::to_string(info.index);
                         });

}  // namespace
}  // namespace syb
