#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "host/ConvexHull.h"
#include "host/Threads.h"

namespace syb {
namespace {

using Indices = std::vector<unsigned>;

double cross(const Coord& o, const Coord& a, const Coord& b) {
  return (double(a.x) - o.x) * (double(b.y) - o.y) - (double(a.y) - o.y) * (double(b.x) - o.x);
}

TEST(ConvexHull, DegenerateSetsGiveTheirDistinctPositions) {
  EXPECT_EQ(convexHull(std::vector<Coord>{}), Indices{});
  EXPECT_EQ(convexHull(std::vector<Coord>{{3, 4}}), Indices{0});
  EXPECT_EQ(convexHull(std::vector<Coord>{{3, 4}, {3, 4}, {3, 4}, {3, 4}}), Indices{0});
  // Two positions: the lower one first, whatever the input order.
  EXPECT_EQ(convexHull(std::vector<Coord>{{1, 1}, {0, 0}}), (Indices{1, 0}));
  EXPECT_EQ(convexHull(std::vector<Coord>{{0, 0}, {2, 0}, {0, 0}, {2, 0}}), (Indices{0, 1}));
}

TEST(ConvexHull, CollinearPointsKeepOnlyTheTwoEnds) {
  // Slanted, vertical and horizontal lines, points given out of order.
  EXPECT_EQ(convexHull(std::vector<Coord>{{2, 2}, {4, 4}, {0, 0}, {1, 1}, {3, 3}}),
            (Indices{2, 1}));
  EXPECT_EQ(convexHull(std::vector<Coord>{{5, 3}, {5, -1}, {5, 7}, {5, 0}}), (Indices{1, 2}));
  EXPECT_EQ(convexHull(std::vector<Coord>{{3, 2}, {-1, 2}, {8, 2}, {3, 2}}), (Indices{1, 2}));
}

TEST(ConvexHull, SquareWithInnerSideAndDuplicatePointsGivesItsCornersCounterClockwise) {
  const std::vector<Coord> points = {
      {0.5f, 0.5f},  // 0 inside
      {1, 1},        // 1 corner
      {0, 1},        // 2 corner
      {0.5f, 0},     // 3 middle of the lower side
      {1, 0},        // 4 corner
      {0.2f, 0.7f},  // 5 inside
      {0, 0},        // 6 corner
      {1, 0.5f},     // 7 middle of the right side
      {1, 1},        // 8 duplicate of corner 1
      {0, 0},        // 9 duplicate of corner 6
  };
  EXPECT_EQ(convexHull(points), (Indices{6, 4, 1, 2}));
}

TEST(ConvexHull, StartsAtTheLowestPointLeftmostAmongEquals) {
  // Diamond: the leftmost point is not the lowest.
  EXPECT_EQ(convexHull(std::vector<Coord>{{0, 1}, {1, 2}, {2, 1}, {1, 0}}), (Indices{3, 2, 1, 0}));
  // Trapezoid with a flat bottom: of the two lowest points the left one starts.
  EXPECT_EQ(convexHull(std::vector<Coord>{{2, 2}, {3, 0}, {1, 2}, {0, 0}}), (Indices{3, 1, 0, 2}));
}

TEST(ConvexHull, ZIsIgnored) {
  EXPECT_EQ(convexHull(std::vector<Coord>{{0, 0, 9}, {1, 0, -3}, {0.25f, 0.25f, 100}, {0, 1, 0}}),
            (Indices{0, 1, 3}));
}

TEST(ConvexHull, Vec2fOverloadAgreesWithCoord) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(-10, 10);
  std::vector<Coord> coords;
  std::vector<Vec2f> plane;
  for (int i = 0; i < 200; ++i) {
    const float x = u(rng), y = u(rng);
    coords.emplace_back(x, y, u(rng));
    plane.emplace_back(x, y);
  }
  EXPECT_EQ(convexHull(plane), convexHull(coords));
}

// Random clouds: the result is a strictly convex counter-clockwise polygon of input points
// holding every point, and its vertices are exactly the extreme points found by brute force.
TEST(ConvexHull, RandomCloudsGiveTheStrictlyConvexHullOfAllPoints) {
  std::mt19937 rng(12345);
  for (int round = 0; round < 20; ++round) {
    std::uniform_real_distribution<float> u(-100, 100);
    std::vector<Coord> points(60);
    for (Coord& p : points) p = {u(rng), u(rng)};
    // Snap some to a coarse grid so that duplicates and collinear triples occur.
    for (std::size_t i = 0; i < points.size(); i += 3)
      points[i] = {std::round(points[i].x / 50) * 50, std::round(points[i].y / 50) * 50};

    const Indices hull = convexHull(points);
    ASSERT_GE(hull.size(), 3u);
    const std::size_t h = hull.size();
    for (std::size_t k = 0; k < h; ++k) {
      const Coord& a = points[hull[k]];
      const Coord& b = points[hull[(k + 1) % h]];
      EXPECT_GT(cross(a, b, points[hull[(k + 2) % h]]), 0) << "round " << round << " at " << k;
      for (const Coord& p : points) EXPECT_GE(cross(a, b, p), 0) << "round " << round;
    }
    for (std::size_t k = 1; k < h; ++k) {
      const Coord& s = points[hull[0]];
      const Coord& p = points[hull[k]];
      EXPECT_TRUE(s.y < p.y || (s.y == p.y && s.x < p.x)) << "round " << round;
    }
    // Brute force: a position is a hull vertex when, for some other point j, no point lies
    // right of the line from it to j and none lies on that line behind it.
    std::size_t extreme = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      bool firstOfItsPosition = true;
      for (std::size_t j = 0; j < i; ++j)
        if (exactlyEqual(points[i], points[j])) firstOfItsPosition = false;
      if (!firstOfItsPosition) continue;
      const Coord& a = points[i];
      for (const Coord& b : points) {
        if (exactlyEqual(a, b)) continue;
        bool supporting = true;
        for (const Coord& p : points) {
          const double side = cross(a, b, p);
          const double along =
              (double(p.x) - a.x) * (double(b.x) - a.x) + (double(p.y) - a.y) * (double(b.y) - a.y);
          if (side < 0 || (side == 0 && along < 0)) supporting = false;
        }
        if (supporting) {
          ++extreme;
          break;
        }
      }
    }
    EXPECT_EQ(h, extreme) << "round " << round;
  }
}

// Enough points for the sort to be split over threads: a square's corners, each given
// again later (the first index stands for the copies), points on its sides, and a cloud
// inside that repeats some of its positions. The hull is the four corners on any count.
TEST(ConvexHull, LargeSetsGetOneHullOnAnyThreadCount) {
  std::mt19937 random(5);
  std::uniform_real_distribution<float> inside(-0.999f, 0.999f);
  std::vector<Coord> points;
  for (int k = 0; k < 400000; ++k) {
    const float a = inside(random);
    points.emplace_back(a, inside(random));
    if (k % 1000 == 0) points.emplace_back(a, 1.0f);  // on the top side
    if (k % 500 == 0) points.push_back(points[points.size() / 2]);
    if (k == 1000) {
      for (const Coord& corner : {Coord(1, 1), Coord(-1, 1), Coord(-1, -1), Coord(1, -1)})
        points.push_back(corner);
    }
  }
  const unsigned firstCorner = [&] {
    for (unsigned i = 0; i < points.size(); ++i)
      if (points[i].x == 1 && points[i].y == 1) return i;
    return 0u;
  }();
  for (const Coord& corner : {Coord(1, 1), Coord(-1, 1), Coord(-1, -1), Coord(1, -1)})
    points.push_back(corner);
  // Counter-clockwise from the lowest, leftmost corner (-1, -1).
  const Indices expected = {firstCorner + 2, firstCorner + 3, firstCorner, firstCorner + 1};
  for (unsigned threads : {1u, 3u, 8u}) {
    setThreadCount(threads);
    EXPECT_EQ(convexHull(points), expected) << threads << " threads";
  }
  setThreadCount(0);
}

}  // namespace
}  // namespace syb
