#include "maplayout/AreaEqualiser.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "host/Threads.h"

namespace landweave {
namespace {

using syb::Vec2d;

double triangleArea(const AreaMesh& mesh, const std::array<unsigned, 3>& t) {
  return signedArea(mesh.positions, {t[0], t[1], t[2]});
}

//! The unit square (0, 0), (1, 0), (1, 1), (0, 1) cut along its diagonal from node 0 to 2.
AreaMesh square() {
  AreaMesh mesh;
  mesh.positions = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  mesh.fixed = {0, 0, 0, 0};
  mesh.triangles = {{0, 1, 2}, {0, 2, 3}};
  mesh.adjacencyStart = {0, 3, 5, 8, 10};
  mesh.adjacency = {1, 2, 3, 0, 2, 0, 1, 3, 0, 2};
  return mesh;
}

TEST(GuardedMove, HalvesAStepThatWouldTurnATriangleOver) {
  AreaMesh mesh = square();
  const std::vector<Vec2d> delta = {{0, 0}, {0, 0}, {-1.5, -1.5}, {0, 0}};
  // Unguarded, node 2 would land at (-0.5, -0.5), behind the side from node 0 to node 1.
  AreaMesh unguarded = square();
  unguarded.positions[2] = unguarded.positions[2] + delta[2];
  EXPECT_LT(triangleArea(unguarded, unguarded.triangles[0]), 0);

  EXPECT_EQ(guardedMove(mesh, delta, 0.2), 1u);
  // Half the step keeps both triangles at a quarter of their area: (0.25, 0.25).
  EXPECT_EQ(mesh.positions[2].x, 0.25);
  EXPECT_EQ(mesh.positions[2].y, 0.25);
  for (const auto& t : mesh.triangles) EXPECT_GE(triangleArea(mesh, t), 0.2 * 0.5);
}

TEST(GuardedMove, StopsANodeWhoseEveryFractionOfTheStepFlips) {
  AreaMesh mesh = square();
  // Along the diagonal any motion of node 0 towards (-1, 1) flattens a triangle at once.
  const std::vector<Vec2d> delta = {{-1e6, 1e6}, {0, 0}, {0, 0}, {0, 0}};
  guardedMove(mesh, delta, 0.99999);
  EXPECT_EQ(mesh.positions[0].x, 0);
  EXPECT_EQ(mesh.positions[0].y, 0);
  for (const auto& t : mesh.triangles) EXPECT_GT(triangleArea(mesh, t), 0);
}

TEST(GuardedMove, LeavesFixedNodesAndTakesAFreeStepWhole) {
  AreaMesh mesh = square();
  mesh.fixed = {1, 1, 0, 1};
  EXPECT_EQ(guardedMove(mesh, {{5, 5}, {0, 0}, {0.5, 0.5}, {0, 0}}, 0.2), 0u);
  EXPECT_EQ(mesh.positions[0].x, 0);
  EXPECT_EQ(mesh.positions[2].x, 1.5);
  EXPECT_EQ(mesh.positions[2].y, 1.5);
}

//! An n by n grid of unit squares, each cut into two counter-clockwise triangles; the outer
//! nodes fixed.
AreaMesh squareGrid(unsigned n) {
  AreaMesh mesh;
  const auto id = [n](unsigned x, unsigned y) { return y * (n + 1) + x; };
  std::vector<std::vector<unsigned>> around((n + 1) * (n + 1));
  for (unsigned y = 0; y <= n; ++y)
    for (unsigned x = 0; x <= n; ++x) {
      mesh.positions.push_back({double(x), double(y)});
      mesh.fixed.push_back(x == 0 || y == 0 || x == n || y == n);
    }
  const auto join = [&](unsigned a, unsigned b) {
    around[a].push_back(b);
    around[b].push_back(a);
  };
  for (unsigned y = 0; y < n; ++y)
    for (unsigned x = 0; x < n; ++x) {
      mesh.triangles.push_back({id(x, y), id(x + 1, y), id(x + 1, y + 1)});
      mesh.triangles.push_back({id(x, y), id(x + 1, y + 1), id(x, y + 1)});
      join(id(x, y), id(x + 1, y + 1));
    }
  for (unsigned y = 0; y <= n; ++y)
    for (unsigned x = 0; x <= n; ++x) {
      if (x < n) join(id(x, y), id(x + 1, y));
      if (y < n) join(id(x, y), id(x, y + 1));
    }
  mesh.adjacencyStart.push_back(0);
  for (const auto& list : around) {
    mesh.adjacency.insert(mesh.adjacency.end(), list.begin(), list.end());
    mesh.adjacencyStart.push_back(mesh.adjacency.size());
  }
  return mesh;
}

TEST(GuardedMove, NoRandomStepLeavesATriangleBelowTheShareOfItsArea) {
  // Steps of up to three squares in any direction, each node its own: most triangles would
  // turn over, and the corners of one are held back by different triangles by different
  // amounts.
  for (unsigned seed : {1u, 2u, 3u}) {
    AreaMesh mesh = squareGrid(30);
    std::vector<double> before;
    for (const auto& t : mesh.triangles) before.push_back(triangleArea(mesh, t));
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> step(-3, 3);
    std::vector<Vec2d> delta(mesh.positions.size());
    for (Vec2d& d : delta) d = {step(random), step(random)};
    EXPECT_GT(guardedMove(mesh, delta, 0.2), 0u);
    for (std::size_t t = 0; t < mesh.triangles.size(); ++t)
      ASSERT_GE(triangleArea(mesh, mesh.triangles[t]), 0.2 * before[t]) << seed << " " << t;
  }
}

TEST(GuardedMove, TheSameMoveForAnyThreadCount) {
  // Large enough that the rounds judge and hold back their lists on several threads, with
  // steps that make many triangles fail and hold their corners back by different amounts.
  std::vector<std::vector<Vec2d>> results;
  std::vector<std::size_t> cuts;
  for (unsigned threads : {1u, 3u, 8u}) {
    syb::setThreadCount(threads);
    AreaMesh mesh = squareGrid(300);
    std::mt19937 random(5);
    std::uniform_real_distribution<double> step(-2, 2);
    std::vector<Vec2d> delta(mesh.positions.size());
    for (Vec2d& d : delta) d = {step(random), step(random)};
    cuts.push_back(guardedMove(mesh, delta, 0.2));
    results.push_back(mesh.positions);
  }
  syb::setThreadCount(0);
  ASSERT_GT(cuts[0], 40000u);
  for (std::size_t r = 1; r < results.size(); ++r) {
    EXPECT_EQ(cuts[r], cuts[0]) << r;
    for (std::size_t v = 0; v < results[0].size(); ++v) {
      ASSERT_EQ(results[r][v].x, results[0][v].x) << r << " " << v;
      ASSERT_EQ(results[r][v].y, results[0][v].y) << r << " " << v;
    }
  }
}

//! The cycle around the block of squares [x0, x1] x [y0, y1] and the nodes inside it.
AreaRegion block(unsigned n, unsigned x0, unsigned x1, unsigned y0, unsigned y1, double target) {
  const auto id = [n](unsigned x, unsigned y) { return y * (n + 1) + x; };
  AreaRegion region;
  for (unsigned x = x0; x < x1; ++x) region.cycle.push_back(id(x, y0));
  for (unsigned y = y0; y < y1; ++y) region.cycle.push_back(id(x1, y));
  for (unsigned x = x1; x > x0; --x) region.cycle.push_back(id(x, y1));
  for (unsigned y = y1; y > y0; --y) region.cycle.push_back(id(x0, y));
  for (unsigned y = y0 + 1; y < y1; ++y)
    for (unsigned x = x0 + 1; x < x1; ++x) region.inside.push_back(id(x, y));
  region.target = target;
  return region;
}

TEST(EqualiseAreas, BlocksReachTheirTargetsWithoutATriangleTurningOver) {
  // Four blocks of 4 x 4 squares in a sea one square wide, asked for 1 : 2 : 4 : 8 of their
  // total area of 64.
  const unsigned n = 10;
  AreaMesh mesh = squareGrid(n);
  const double total = 64;
  std::vector<AreaRegion> regions = {
      block(n, 1, 5, 1, 5, total * 1 / 15), block(n, 5, 9, 1, 5, total * 2 / 15),
      block(n, 1, 5, 5, 9, total * 4 / 15), block(n, 5, 9, 5, 9, total * 8 / 15)};
  const AreaSettings settings;
  const AreaReport report = equaliseAreas(mesh, regions, settings);
  EXPECT_LE(report.meanError, settings.meanTolerance);
  for (const AreaRegion& region : regions) {
    const double area = std::abs(signedArea(mesh.positions, region.cycle));
    EXPECT_NEAR(area / region.target, 1.0, settings.regionTolerance);
  }
  // Far from their targets at the start: 1 / 4 of the total and 15 / 4 of the smallest.
  EXPECT_GT(report.iterations, 1u);
  for (const auto& t : mesh.triangles) EXPECT_GT(triangleArea(mesh, t), 0);
  // The outline stays.
  EXPECT_EQ(mesh.positions[n].x, double(n));
  EXPECT_EQ(mesh.positions[n].y, 0.0);
}

TEST(EqualiseAreas, RegionsAtTheirTargetsStayWhereTheyAre) {
  const unsigned n = 6;
  AreaMesh mesh = squareGrid(n);
  const AreaMesh before = mesh;
  const AreaReport report = equaliseAreas(mesh, {block(n, 1, 3, 1, 5, 8), block(n, 3, 5, 1, 5, 8)});
  EXPECT_EQ(report.iterations, 0u);
  EXPECT_EQ(report.maxError, 0.0);
  for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
    EXPECT_EQ(mesh.positions[v].x, before.positions[v].x);
    EXPECT_EQ(mesh.positions[v].y, before.positions[v].y);
  }
}

TEST(EqualiseAreas, ARegionHeldInPlaceDoesNotKeepTheOthersFromTheirShares) {
  // The first block's boundary is fixed, so it keeps its 16 while asked for 32. Measured by
  // shares, the other two still reach 1 : 3 of what is left: had they been held to their
  // own targets, the total would fall short of the targets' sum and every share would be off.
  const unsigned n = 14;
  AreaMesh mesh = squareGrid(n);
  std::vector<AreaRegion> regions = {block(n, 1, 5, 1, 5, 32), block(n, 5, 9, 1, 5, 8),
                                     block(n, 9, 13, 1, 5, 24)};
  for (unsigned v : regions[0].cycle) mesh.fixed[v] = 1;
  equaliseAreas(mesh, regions);
  std::vector<double> areas;
  double total = 0, targets = 0;
  for (const AreaRegion& region : regions) {
    areas.push_back(std::abs(signedArea(mesh.positions, region.cycle)));
    total += areas.back();
    targets += region.target;
  }
  EXPECT_EQ(areas[0], 16.0);
  for (std::size_t k = 1; k < regions.size(); ++k) {
    const double share = regions[k].target / targets;
    EXPECT_NEAR(areas[k] / total / share, 1.0, AreaSettings().regionTolerance) << k;
  }
}

double perimeter(const AreaMesh& mesh, const std::vector<unsigned>& cycle) {
  double length = 0;
  for (std::size_t i = 0; i < cycle.size(); ++i) {
    const Vec2d d = mesh.positions[cycle[(i + 1) % cycle.size()]] - mesh.positions[cycle[i]];
    length += std::hypot(d.x, d.y);
  }
  return length;
}

TEST(EqualiseAreas, PullingTheBoundariesStraightKeepsTheRegionsCompactAtTheirShares) {
  // Two blocks of 6 x 6 squares asked for 1 : 5: the area step alone pushes the shared
  // side into a ragged line; the pull along the boundaries keeps it short.
  const unsigned n = 14;
  const std::vector<AreaRegion> regions = {block(n, 1, 7, 1, 7, 12), block(n, 7, 13, 1, 7, 60)};
  std::vector<double> lengths;
  for (double pull : {0.0, AreaSettings().boundarySmoothing}) {
    AreaMesh mesh = squareGrid(n);
    AreaSettings settings;
    settings.boundarySmoothing = pull;
    const AreaReport report = equaliseAreas(mesh, regions, settings);
    EXPECT_LE(report.maxError, settings.regionTolerance) << pull;
    lengths.push_back(perimeter(mesh, regions[0].cycle) + perimeter(mesh, regions[1].cycle));
    for (const auto& t : mesh.triangles) EXPECT_GT(triangleArea(mesh, t), 0);
  }
  EXPECT_LT(lengths[1], 0.98 * lengths[0]);
}

//! On an n x n grid (n = 13), four blocks around a block of 3 x 3 one-square regions (the last nine
//! regions), each of those asked for an eighth of its area and the four blocks taking what
//! they give up.
std::vector<AreaRegion> cellsAmongBlocks(unsigned n) {
  std::vector<AreaRegion> regions = {block(n, 1, 5, 1, 12, 44 + 63.0 / 32),
                                     block(n, 8, 12, 1, 12, 44 + 63.0 / 32),
                                     block(n, 5, 8, 1, 5, 12 + 63.0 / 32),
                                     block(n, 5, 8, 8, 12, 12 + 63.0 / 32)};
  for (unsigned y = 5; y < 8; ++y)
    for (unsigned x = 5; x < 8; ++x) regions.push_back(block(n, x, x + 1, y, y + 1, 1.0 / 8));
  return regions;
}

double compactness(const AreaMesh& mesh, const AreaRegion& region) {
  const double length = perimeter(mesh, region.cycle);
  return 4 * M_PI * std::abs(signedArea(mesh.positions, region.cycle)) / (length * length);
}

TEST(EqualiseAreas, CellsThatMustShrinkManyTimesOverKeepTheirShape) {
  // A block of 3 x 3 one-square regions, each asked for an eighth of its area, between four
  // blocks that take what they give up. They can only shrink from the block's rim, and the
  // harder pull on their boundaries keeps them more compact than the ordinary pull does,
  // and no further from their shares.
  const unsigned n = 13;
  const std::vector<AreaRegion> regions = cellsAmongBlocks(n);
  std::vector<double> meanCompactness, errors;
  for (double pull : {AreaSettings().boundarySmoothing, AreaSettings().shrinkingSmoothing}) {
    AreaMesh mesh = squareGrid(n);
    AreaSettings settings;
    settings.shrinkingSmoothing = pull;
    errors.push_back(equaliseAreas(mesh, regions, settings).meanError);
    for (const auto& t : mesh.triangles) EXPECT_GT(triangleArea(mesh, t), 0);
    double sum = 0;
    for (std::size_t k = 4; k < regions.size(); ++k) sum += compactness(mesh, regions[k]);
    meanCompactness.push_back(sum / static_cast<double>(regions.size() - 4));
  }
  EXPECT_GT(meanCompactness[1], meanCompactness[0] + 0.02);
  EXPECT_LE(errors[1], errors[0]);
}

TEST(EqualiseAreas, PolishingStepsRoundTheRegionsOffAtTheirShares) {
  // Two strips of 9 x 3 squares in a wide sea, already at their shares: without polishing
  // nothing moves; the polishing steps round them off, and they keep their shares.
  const unsigned n = 17;
  const std::vector<AreaRegion> regions = {block(n, 4, 13, 3, 6, 27), block(n, 4, 13, 11, 14, 27)};
  for (unsigned steps : {0u, 60u}) {
    SCOPED_TRACE(steps);
    AreaMesh mesh = squareGrid(n);
    AreaSettings settings;
    settings.polishSteps = steps;
    const AreaReport report = equaliseAreas(mesh, regions, settings);
    EXPECT_EQ(report.iterations, steps);
    for (const auto& t : mesh.triangles) EXPECT_GT(triangleArea(mesh, t), 0);
    const double total = std::abs(signedArea(mesh.positions, regions[0].cycle)) +
                         std::abs(signedArea(mesh.positions, regions[1].cycle));
    for (const AreaRegion& region : regions) {
      const double area = std::abs(signedArea(mesh.positions, region.cycle));
      EXPECT_NEAR(area / total, 0.5, 1e-3);
      // A 9 x 3 rectangle: 4 pi 27 / 24^2 = 0.589.
      if (steps == 0) {
        EXPECT_NEAR(compactness(mesh, region), 0.589, 1e-3);
      } else {
        EXPECT_GT(compactness(mesh, region), 0.7);
      }
    }
  }
}

TEST(EqualiseAreas, PolishingRoundsSmallRegionsOffWhereBigOnesMeet) {
  // Nine one-square regions, each asked for an eighth of its area, where four big blocks
  // meet: shrunk, the small ones sit at the junctions of the big ones' walls. Polishing
  // balances each junction's walls like a froth's, and the small regions round off instead
  // of being pressed flat by the long walls around them. (The walls are pulled as hard as
  // in the iterations, so that only the junctions' pull differs: every node of a one-square
  // region is a junction, and the stronger polishing pull sets them ringing.)
  const unsigned n = 13;
  const std::vector<AreaRegion> regions = cellsAmongBlocks(n);
  std::vector<double> mean, least;
  for (unsigned steps : {0u, 100u}) {
    SCOPED_TRACE(steps);
    AreaMesh mesh = squareGrid(n);
    AreaSettings settings;
    settings.polishSteps = steps;
    settings.polishingSmoothing = settings.boundarySmoothing;
    const AreaReport report = equaliseAreas(mesh, regions, settings);
    for (const auto& t : mesh.triangles) EXPECT_GT(triangleArea(mesh, t), 0);
    double sum = 0, worst = 1;
    for (std::size_t k = 4; k < regions.size(); ++k) {
      sum += compactness(mesh, regions[k]);
      worst = std::min(worst, compactness(mesh, regions[k]));
    }
    mean.push_back(sum / static_cast<double>(regions.size() - 4));
    least.push_back(worst);
    if (steps > 0) {
      EXPECT_LT(report.maxError, 0.01);
    }
  }
  // Pressed by the midpoint pulls, the small regions come out at 0.64 (the least 0.53).
  EXPECT_GT(mean[1], 0.67);
  EXPECT_GT(least[1], least[0] + 0.1);
}

TEST(EqualiseAreas, PolishingLeavesEveryRegionAtItsShareOnAShakenGrid) {
  // Sixteen blocks asked for shares between 0.2 and 12 of the mean, on grids whose nodes
  // are shaken off their places, so that the steps squeeze many triangles into slivers and
  // the guard holds their corners back. The last polishing step only meets the areas, so
  // every region ends within a few thousandths of its share (the pulls of the step before
  // leave the worst region about 2% off); and pulling the held nodes out of their slivers
  // costs none of that.
  const unsigned n = 24;
  const double weights[] = {1, 6, 2, 9, 0.5, 4, 3, 12, 1, 0.3, 5, 2, 8, 1, 2, 0.2};
  std::vector<AreaRegion> regions;
  for (unsigned by = 0; by < 4; ++by)
    for (unsigned bx = 0; bx < 4; ++bx) {
      const unsigned x = 1 + bx * 5 + (bx > 1), y = 1 + by * 5 + (by > 1);
      regions.push_back(block(n, x, x + 5, y, y + 5, weights[by * 4 + bx] * 400 / 57.0));
    }
  for (unsigned seed : {1u, 2u, 7u, 13u, 19u}) {
    for (double pull : {0.0, AreaSettings().heldSmoothing}) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << ", pull " << pull);
      AreaMesh mesh = squareGrid(n);
      std::mt19937 random(seed);
      std::uniform_real_distribution<double> shake(-0.3, 0.3);
      for (std::size_t v = 0; v < mesh.positions.size(); ++v)
        if (!mesh.fixed[v]) mesh.positions[v] = {mesh.positions[v].x + shake(random),
                                                 mesh.positions[v].y + shake(random)};
      AreaSettings settings;
      settings.heldSmoothing = pull;
      settings.polishSteps = 30;
      const AreaReport report = equaliseAreas(mesh, regions, settings);
      for (const auto& t : mesh.triangles) ASSERT_GT(triangleArea(mesh, t), 0);
      EXPECT_LT(report.maxError, 0.004);
    }
  }
}

TEST(EqualiseAreas, WithoutRegionsNothingMovesWhateverThePolishing) {
  // A node off the centre of its neighbours: a polishing step's pull would move it.
  const unsigned n = 6;
  AreaMesh mesh = squareGrid(n);
  mesh.positions[2 * (n + 1) + 2] = {2.3, 2.2};
  const AreaMesh before = mesh;
  AreaSettings settings;
  settings.polishSteps = 10;
  EXPECT_EQ(equaliseAreas(mesh, {}, settings).iterations, 0u);
  for (std::size_t v = 0; v < mesh.positions.size(); ++v) {
    EXPECT_EQ(mesh.positions[v].x, before.positions[v].x);
    EXPECT_EQ(mesh.positions[v].y, before.positions[v].y);
  }
}

TEST(EqualiseAreas, PolishingStepsBringTheRegionsCloserToTheirShares) {
  // Three blocks of different shapes, asked for other shares than they have: the
  // iterations stop within their tolerances, and the polishing steps, each corrected
  // region by region, go on to bring every region much closer to its share.
  const unsigned n = 16;
  const std::vector<AreaRegion> regions = {block(n, 1, 5, 1, 5, 16 * 1.6),
                                           block(n, 6, 14, 2, 4, 16 * 0.7),
                                           block(n, 2, 14, 9, 14, 60 * 1.1)};
  std::vector<double> worst;
  for (unsigned steps : {0u, 40u}) {
    AreaMesh mesh = squareGrid(n);
    AreaSettings settings;
    settings.polishSteps = steps;
    const AreaReport report = equaliseAreas(mesh, regions, settings);
    for (const auto& t : mesh.triangles) EXPECT_GT(triangleArea(mesh, t), 0);
    EXPECT_LE(report.maxError, settings.regionTolerance) << steps;
    worst.push_back(report.maxError);
  }
  EXPECT_LT(worst[1], 1e-3);
  EXPECT_LT(worst[1], worst[0] / 4);
}

TEST(EqualiseAreas, TheResultIsTheSameForAnyThreadCount) {
  // Big enough that the node, triangle and region loops are split over several threads.
  const unsigned n = 220, side = 20;
  std::vector<AreaRegion> regions;
  for (unsigned y = 0; y + side <= n - 2; y += side)
    for (unsigned x = 0; x + side <= n - 2; x += side) {
      const double weight = 1 + double((x / side * 7 + y / side * 3) % 5);
      regions.push_back(block(n, x + 1, x + 1 + side, y + 1, y + 1 + side, weight * side * side));
    }
  std::vector<std::vector<Vec2d>> results;
  for (unsigned threads : {1u, 2u, 5u}) {
    syb::setThreadCount(threads);
    AreaMesh mesh = squareGrid(n);
    AreaSettings settings;
    settings.maxIterations = 3;
    equaliseAreas(mesh, regions, settings);
    results.push_back(mesh.positions);
  }
  syb::setThreadCount(0);
  ASSERT_GT(std::abs(results[0][(n + 1) * (side + 1) + side + 1].x - double(side + 1)), 0.0);
  for (std::size_t r = 1; r < results.size(); ++r)
    for (std::size_t v = 0; v < results[0].size(); ++v) {
      ASSERT_EQ(results[r][v].x, results[0][v].x) << v;
      ASSERT_EQ(results[r][v].y, results[0][v].y) << v;
    }
}

}  // namespace
}  // namespace landweave
