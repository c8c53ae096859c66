/*
 * Checks a multigrid cycle, the sparse Laplacian it runs on and the relaxation solve against
 * results worked out separately in the tests. A generated edge list goes through laplacian() into
 * rows of columns, aggregateOrder() yields an order of those rows, renumbered() applies it, and
 * build() or solve() then takes the renumbered matrix with the run list of that same order. Matrix
 * and run list belong together: one from another numbering would describe other aggregates. The
 * generators and shuffles use fixed seeds, so a failing case can be run again.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <numeric>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "host/AggregationMultigrid.h"
#include "host/GraphLaplacian.h"
#include "host/RelaxationSolver.h"
#include "host/Threads.h"

namespace syb {
namespace {

// ---------------------------------------------------------------------------------------------
// Graph Laplacians restricted to the moving nodes, as the barycentric relaxation builds them:
// one column per edge of a moving node, the fixed nodes as slots after the unknowns.

struct EdgeSet {
  int nodes = 0;
  std::vector<std::pair<int, int>> edges;  // repeated pairs are parallel edges
  // One flag for each node, non-zero when it is fixed. It must hold `nodes` entries before
  // laplacian() reads it.
  std::vector<char> fixed;
};

//! The Laplacian; `unknown[v]` receives the row of node v, or its slot when fixed.
GraphLaplacian laplacian(const EdgeSet& g, std::vector<int>* unknownOut = nullptr) {
  std::vector<int> unknown(g.nodes, -1);
  GraphLaplacian l;
  for (int v = 0; v < g.nodes; ++v)
    if (!g.fixed[v]) unknown[v] = l.size++;
  // Slots can be numbered only after the first pass has settled l.size. From then on a column
  // below l.size is an unknown and a column from l.size up is a fixed node. With nodes 0 and 3 of
  // four fixed, `unknown` becomes 2, 0, 1, 3.
  for (int v = 0; v < g.nodes; ++v)
    if (g.fixed[v]) unknown[v] = l.size + l.fixedSlots++;
  std::vector<std::vector<int>> rows(l.size);
  for (const auto& [u, v] : g.edges) {
    // A loop adds to the degree exactly what it takes off the diagonal, so it has no effect on the
    // matrix and is left out.
    if (u == v) continue;
    // Each end that moves gets an entry, so an edge between two fixed nodes leaves none. Parallel
    // edges list the same column again; that repetition is the only record of their weight.
    if (!g.fixed[u]) rows[unknown[u]].push_back(unknown[v]);
    if (!g.fixed[v]) rows[unknown[v]].push_back(unknown[u]);
  }
  // Prefix sums of the row lengths: rows of 3, 0 and 2 entries give 0, 3, 3, 5, and row i spans
  // start[i] up to start[i + 1].
  l.start.assign(l.size + 1, 0);
  for (int i = 0; i < l.size; ++i) {
    l.start[i + 1] = l.start[i] + std::uint32_t(rows[i].size());
    l.column.insert(l.column.end(), rows[i].begin(), rows[i].end());
  }
  if (unknownOut) *unknownOut = unknown;
  return l;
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
  // The bound is read anew each time round, so the copies are counted too. With step 5 and ten
  // edges, edges 0 and 5 are copied to places 10 and 11, then place 10 is copied again and edge 0
  // ends up threefold. The step must be 0, for no doubling, or at least 2, so that e outruns the
  // growing list.
  for (std::size_t e = 0; doubledEvery > 0 && e < g.edges.size(); e += doubledEvery)
    g.edges.push_back(g.edges[e]);
  return g;
}

//! A planar, irregular graph: a grid whose cells get one diagonal either way or none, with a
//! fifth of the horizontal sides dropped (the vertical ones and the first row keep it
//! connected), a tenth of the edges doubled, a few loops and 3 % of the nodes fixed.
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
        // One draw settles all three outcomes: 0 to 39 gives one diagonal, 40 to 69 none, 70 to 99
        // the other. The two can never cross in a cell, which keeps the graph planar.
        const int diagonal = percent(random);
        if (diagonal < 40) g.edges.emplace_back(v, v + side + 1);
        if (diagonal >= 70) g.edges.emplace_back(v + 1, v + side);
      }
      if (percent(random) < 2) g.edges.emplace_back(v, v);
    }
  // The count is taken before copies are added, so a copy is never doubled in turn.
  const std::size_t edgeCount = g.edges.size();
  for (std::size_t e = 0; e < edgeCount; ++e)
    if (percent(random) < 10) g.edges.push_back(g.edges[e]);
  for (int v = 0; v < g.nodes; ++v) g.fixed[v] = percent(random) < 3;
  // At least one node is fixed whatever the draws give. The graph is connected, so this makes the
  // matrix positive definite; with no fixed node, constant vectors would solve the homogeneous
  // system.
  g.fixed[0] = 1;
  return g;
}

//! The Laplacian of `g` with its finest aggregates made runs, as the relaxation numbers it.
struct Grouped {
  GraphLaplacian l;
  std::vector<int> first;
  explicit Grouped(const EdgeSet& g) {
    const GraphLaplacian plain = laplacian(g);
    AggregateRuns runs = AggregationMultigrid::aggregateOrder(plain);
    l = renumbered(plain, runs.order);
    first = std::move(runs.first);
  }
};

struct Case {
  std::string name;
  // A function rather than a graph, so that listing the cases builds nothing and each test makes
  // its own graph when it runs.
  EdgeSet (*graph)();
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of Case.
void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

EdgeSet doubledLattice() { return lattice(150, 5); }
EdgeSet irregularGraph() { return irregular(160, 11); }

const std::vector<Case>& cases() {
  // Built on the first call, so the suite registration below can use it during static
  // initialisation whatever the order.
  static const std::vector<Case> all = {{"DoubledLattice", doubledLattice},
                                        {"IrregularGraph", irregularGraph}};
  return all;
}

class AggregationMultigridOn : public ::testing::TestWithParam<Case> {};

TEST_P(AggregationMultigridOn, CoarseOperatorsAreTheGalerkinProductsOfTheAggregates) {
  const Grouped grouped(GetParam().graph());
  AggregationMultigrid multigrid;
  ASSERT_TRUE(multigrid.build(grouped.l, grouped.first));
  // With three levels the loop below runs at least twice, so a coarse operator made from another
  // coarse one is checked as well.
  ASSERT_GE(multigrid.levelCount(), 3u);
  // Level 0 as a dense map of entries, from the pattern: -1 per listed column, the degree
  // on the diagonal.
  const int n = grouped.l.size;
  std::map<std::pair<int, int>, double> a;
  for (int i = 0; i < n; ++i) {
    a[{i, i}] += grouped.l.degree(i);
    for (std::uint32_t k = grouped.l.start[i]; k < grouped.l.start[i + 1]; ++k)
      if (grouped.l.column[k] < n) a[{i, grouped.l.column[k]}] -= 1;
  }
  for (std::size_t level = 0; level + 1 < multigrid.levelCount(); ++level) {
    const int coarse = multigrid.levelSize(level + 1);
    const std::vector<int> aggregate = multigrid.aggregatesOf(level);
    ASSERT_EQ(int(aggregate.size()), multigrid.levelSize(level));
    std::vector<int> members(coarse, 0);
    for (int c : aggregate) {
      ASSERT_GE(c, 0) << "level " << level;
      ASSERT_LT(c, coarse) << "level " << level;
      ++members[c];
    }
    EXPECT_EQ(std::count(members.begin(), members.end(), 0), 0) << "an empty aggregate";
    std::map<std::pair<int, int>, double> product;
    // With each aggregate as one coarse unknown, the Galerkin product is the sum of the fine
    // entries over each pair of aggregates. Two nodes of degree 3 and 4 joined by one edge and
    // merged give 3 + 4 - 1 - 1 = 5, the edges that leave the pair.
    for (const auto& [ij, value] : a) product[{aggregate[ij.first], aggregate[ij.second]}] += value;
    std::size_t nonZeros = 0;
    for (const auto& [ij, value] : product) {
      if (value == 0 && ij.first != ij.second) continue;
      ++nonZeros;
      // All values are sums of small integers, held exactly in floating point, so the comparison
      // needs no tolerance.
      ASSERT_EQ(multigrid.coarseEntry(level + 1, ij.first, ij.second), value)
          << "level " << level + 1 << " entry " << ij.first << ", " << ij.second;
    }
    EXPECT_EQ(multigrid.coarseNonZeros(level + 1), nonZeros) << "level " << level + 1;
    // The next level is checked against this reference product, not against entries read from the
    // multigrid, so an error cannot carry over into what is expected.
    a = std::move(product);
  }
}

TEST_P(AggregationMultigridOn, BlocksOfOneColourAreNeverCoupled) {
  const Grouped grouped(GetParam().graph());
  AggregationMultigrid multigrid;
  ASSERT_TRUE(multigrid.build(grouped.l, grouped.first));
  for (std::size_t level = 0; level + 1 < multigrid.levelCount(); ++level) {
    const BlockColouring& colouring = multigrid.colouring(level);
    std::vector<int> blocks = colouring.blocks;
    std::sort(blocks.begin(), blocks.end());
    // Rounded up, since the last block may be short: 10 rows in blocks of 4 give (10 + 3) / 4 = 3
    // blocks.
    std::vector<int> expected((multigrid.levelSize(level) + colouring.blockSize - 1) /
                              colouring.blockSize);
    std::iota(expected.begin(), expected.end(), 0);
    EXPECT_EQ(blocks, expected) << "level " << level << ": every block once";
    EXPECT_GT(colouring.colours(), 1) << "level " << level;
    EXPECT_FALSE(multigrid.colouringCouples(level)) << "level " << level;
  }
}

TEST_P(AggregationMultigridOn, CycleIsSymmetricAndPositive) {
  const Grouped grouped(GetParam().graph());
  AggregationMultigrid multigrid;
  ASSERT_TRUE(multigrid.build(grouped.l, grouped.first));
  const int n = grouped.l.size;
  std::mt19937 random(7);
  std::normal_distribution<float> normal;
  std::vector<Float2> u(n), v(n);
  for (int i = 0; i < n; ++i)
    u[i] = {normal(random), normal(random)}, v[i] = {normal(random), normal(random)};
  // The output covers the fixed slots as well as the unknowns, while the input holds unknowns
  // only. The slots start at zero and must still be zero at the end.
  std::vector<Float2> mu(grouped.l.columns(), Float2{}), mv(grouped.l.columns(), Float2{});
  multigrid.apply(u.data(), mu.data());
  multigrid.apply(v.data(), mv.data());
  for (int c = 0; c < 2; ++c) {
    double uMv = 0, vMu = 0, uMu = 0, scale = 0;
    for (int i = 0; i < n; ++i) {
      uMv += double(u[i][c]) * mv[i][c];
      vMu += double(v[i][c]) * mu[i][c];
      uMu += double(u[i][c]) * mu[i][c];
      // The products of random vectors can nearly cancel, so the tolerance is relative to the sum
      // of the absolute terms and not to uMv itself.
      scale += std::abs(double(u[i][c]) * mv[i][c]);
    }
    EXPECT_NEAR(uMv, vMu, 1e-4 * scale) << "column " << c;
    EXPECT_GT(uMu, 0) << "column " << c;
  }
  for (int k = n; k < grouped.l.columns(); ++k) EXPECT_EQ(mu[k], (Float2{0, 0})) << "slot " << k;
}

INSTANTIATE_TEST_SUITE_P(Cases, AggregationMultigridOn, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           // GoogleTest accepts only letters, digits and underscores here, and
                           // each name must be unique in the suite.
                           return info.param.name;
                         });

TEST(AggregationMultigrid, CycleGivesTheSameBitsForOneThreadAndFour) {
  // Large enough for the sweeps and sums to split over four threads.
  const Grouped grouped(lattice(420, 7));
  std::mt19937 random(3);
  std::normal_distribution<float> normal;
  std::vector<Float2> b(grouped.l.size);
  for (Float2& v : b) v = {normal(random), normal(random)};
  std::vector<std::vector<Float2>> z;
  for (unsigned threads : {1u, 4u}) {
    // Set before build(), so a difference in the set-up between one thread and four would show in
    // the result too.
    setThreadCount(threads);
    AggregationMultigrid multigrid;
    ASSERT_TRUE(multigrid.build(grouped.l, grouped.first));
    z.emplace_back(grouped.l.columns(), Float2{});
    multigrid.apply(b.data(), z.back().data());
  }
  setThreadCount(0);
  // Comparing bytes is stricter than ==, which takes 0 and -0 as equal.
  EXPECT_EQ(std::memcmp(z[0].data(), z[1].data(), z[0].size() * sizeof(Float2)), 0);
}

TEST(GraphLaplacian, CompactedColumnsReadBackEveryColumnInOrder) {
  // Offsets on both sides of the 24-bit limit: the ones beyond it are listed apart.
  constexpr int kLimit = 1 << 23;
  GraphLaplacian l;
  l.size = 3;
  l.fixedSlots = kLimit + 8;
  const std::vector<std::vector<int>> rows = {
      {1, 2, kLimit - 1, kLimit, 1},  // offsets 1, 2, the largest that fits, the first that not
      {0, 2, kLimit + 1, kLimit + 1},  // -1, 1, kLimit (too far), again
      {kLimit + 10, 0, 1, kLimit + 1}};  // too far, -2, -1, kLimit - 1
  l.start.assign(1, 0);
  for (const std::vector<int>& row : rows) {
    l.column.insert(l.column.end(), row.begin(), row.end());
    l.start.push_back(std::uint32_t(l.column.size()));
  }
  // The copy must come first, as compacting empties `column`.
  const GraphLaplacian full = l;
  compactColumns(l);
  EXPECT_TRUE(l.column.empty());
  // One from row 0, two from row 1, where the repeated column is listed twice, and one from row 2.
  EXPECT_EQ(l.far.size(), 4u);
  for (int i = 0; i < l.size; ++i)
    for (std::uint32_t k = l.start[i]; k < l.start[i + 1]; ++k)
      EXPECT_EQ(l.columnAt(i, k), full.column[k]) << "row " << i << " entry " << k;
}

TEST(AggregationMultigrid, CompactedColumnsGiveTheSameCycleBits) {
  const Grouped grouped(irregular(160, 11));
  GraphLaplacian narrow = grouped.l;
  compactColumns(narrow);
  std::mt19937 random(5);
  std::normal_distribution<float> normal;
  std::vector<Float2> b(grouped.l.size);
  for (Float2& v : b) v = {normal(random), normal(random)};
  std::vector<std::vector<Float2>> z;
  // The cast gives both pointers one type, without which the list's element type could not be
  // deduced.
  for (const GraphLaplacian* l : {&grouped.l, static_cast<const GraphLaplacian*>(&narrow)}) {
    AggregationMultigrid multigrid;
    ASSERT_TRUE(multigrid.build(*l, grouped.first));
    z.emplace_back(l->columns(), Float2{});
    multigrid.apply(b.data(), z.back().data());
  }
  EXPECT_EQ(std::memcmp(z[0].data(), z[1].data(), z[0].size() * sizeof(Float2)), 0);
}

TEST(AggregationMultigrid, RenumberingPermutesRowsAndColumnsAlike) {
  const GraphLaplacian l = laplacian(irregular(20, 4));
  std::vector<int> order(l.size);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(9));
  const GraphLaplacian r = renumbered(l, order);
  std::vector<int> position(l.size);
  // The inverse of `order`: order[k] is the old row now at k. With order 2, 0, 1, old row 2
  // listing column 0 becomes row 0 listing column 1.
  for (int k = 0; k < l.size; ++k) position[order[k]] = k;
  ASSERT_EQ(r.size, l.size);
  ASSERT_EQ(r.fixedSlots, l.fixedSlots);
  for (int k = 0; k < r.size; ++k) {
    std::vector<int> expected;
    // Only unknowns are renumbered; fixed slots keep their numbers. The lists are compared
    // unsorted, so the order of entries within a row must survive too.
    for (std::uint32_t e = l.start[order[k]]; e < l.start[order[k] + 1]; ++e)
      expected.push_back(l.column[e] < l.size ? position[l.column[e]] : l.column[e]);
    const std::vector<int> actual(r.column.begin() + r.start[k], r.column.begin() + r.start[k + 1]);
    ASSERT_EQ(actual, expected) << "row " << k;
  }
}

TEST(AggregationMultigrid, CompactRenumberingIsRenumberingThenCompacting) {
  // An irregular graph, and rows whose offsets fall on both sides of the 24-bit limit once
  // renumbered (the far list must come out the same and ascending).
  constexpr int kLimit = 1 << 23;
  GraphLaplacian farRows;
  farRows.size = 4;
  farRows.fixedSlots = kLimit + 8;
  // Whether a slot is far depends on the row it lands in: kLimit + 2 is out of reach from new rows
  // 0 to 2 but fits from row 3, at offset kLimit - 1. So the far list has to be worked out from
  // the new numbering.
  for (const std::vector<int>& row : std::vector<std::vector<int>>{
           {1, kLimit + 2, 3}, {kLimit + 10, 0, 2, kLimit}, {3, 1, kLimit + 5}, {0, 2}}) {
    farRows.column.insert(farRows.column.end(), row.begin(), row.end());
    // The row is already appended, so taking off its length gives its start: 0, 3, 7, 10. The
    // closing 12 is added after the loop.
    farRows.start.push_back(std::uint32_t(farRows.column.size() - row.size()));
  }
  farRows.start.push_back(std::uint32_t(farRows.column.size()));
  for (const GraphLaplacian& l : {laplacian(irregular(40, 6)), farRows}) {
    std::vector<int> order(l.size);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(3));
    GraphLaplacian expected = renumbered(l, order);
    compactColumns(expected);
    const GraphLaplacian actual = compactRenumbered(l, order);
    ASSERT_TRUE(actual.compacted);
    EXPECT_TRUE(actual.column.empty());
    EXPECT_EQ(actual.start, expected.start);
    EXPECT_EQ(actual.offset, expected.offset);
    ASSERT_EQ(actual.far.size(), expected.far.size());
    for (std::size_t k = 0; k < actual.far.size(); ++k) {
      EXPECT_EQ(actual.far[k].entry, expected.far[k].entry);
      EXPECT_EQ(actual.far[k].column, expected.far[k].column);
    }
  }
}

TEST(RelaxationSolve, SettlesOnALatticeInFewIterationsAtTheNeighboursMean) {
  const EdgeSet g = lattice(300, 0);
  std::vector<int> unknown;
  const GraphLaplacian plain = laplacian(g, &unknown);
  AggregateRuns runs = AggregationMultigrid::aggregateOrder(plain);
  const GraphLaplacian l = renumbered(plain, runs.order);
  std::vector<int> position(l.size);
  for (int k = 0; k < l.size; ++k) position[runs.order[k]] = k;
  // Start: every node at its lattice place; the corners pull the rest together.
  std::vector<Double2> x(l.columns());
  for (int v = 0; v < g.nodes; ++v) {
    // A moving node goes through two numberings, node to plain row to renumbered row; a fixed
    // node's slot is the same in both.
    const int slot = unknown[v] < l.size ? position[unknown[v]] : unknown[v];
    // The integer division gives the lattice row: node 301 starts at (1, 0.5).
    x[slot] = {double(v % 300), double(v / 300) * 0.5};
  }
  int iterations = 0;
  GraphLaplacian narrow = l;
  compactColumns(narrow);
  ASSERT_TRUE(RelaxationSolve::solve(narrow, runs.first, x, iterations));
  EXPECT_LE(iterations, 30);
  double worst = 0;
  // solve() left its result in x. The check walks the uncompacted l, because narrow no longer has
  // its columns, and fixed neighbours enter the mean through their slots.
  for (int i = 0; i < l.size; ++i) {
    double sx = 0, sy = 0;
    for (std::uint32_t k = l.start[i]; k < l.start[i + 1]; ++k) {
      sx += x[l.column[k]][0];
      sy += x[l.column[k]][1];
    }
    worst = std::max(
        {worst, std::abs(sx / l.degree(i) - x[i][0]), std::abs(sy / l.degree(i) - x[i][1])});
  }
  EXPECT_LT(worst, 1e-5);
}

}  // namespace
}  // namespace syb
