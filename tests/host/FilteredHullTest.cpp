/*
 * Runs filteredConvexHull and convexHull on the same point clouds and requires identical index
 * lists, so the starting vertex, the direction and the choice among duplicates must agree too. The
 * clouds are built once from a fixed seed and become one named test each. They range from a plain
 * disc to inputs where rounding, collinear points or repeated positions make the hull delicate.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "host/ConvexHull.h"
#include "host/FilteredHull.h"

namespace syb {
namespace {

struct Cloud {
  std::string name;
  std::vector<Coord> points;
};
// GoogleTest finds this overload by argument lookup and prints the name instead of the points.
void PrintTo(const Cloud& c, std::ostream* out) { *out << c.name; }

std::vector<Cloud> clouds() {
  std::vector<Cloud> all;
  std::mt19937 random(21);
  std::uniform_real_distribution<float> unit(-1, 1);
  Cloud disc{"disc", {}};
  // Draws from the square and keeps what falls inside the unit circle, so the loop runs until
  // enough points are accepted.
  while (disc.points.size() < 20000) {
    const float x = unit(random), y = unit(random);
    if (x * x + y * y <= 1) disc.points.emplace_back(x * 1000 + 5, y * 1000 - 7, unit(random));
  }
  all.push_back(disc);
  // A lattice: many points on the hull's sides, its corners repeated, z differing.
  Cloud lattice{"lattice", {}};
  for (int i = 0; i < 150; ++i)
    for (int j = 0; j < 150; ++j) lattice.points.emplace_back(float(j), float(i), float(i % 3));
  for (int k = 0; k < 5; ++k) lattice.points.emplace_back(149, 149, float(k));
  all.push_back(lattice);
  // A thin sliver whose extreme points nearly line up.
  Cloud sliver{"sliver", {}};
  for (int k = 0; k < 5000; ++k) {
    const float t = unit(random);
    sliver.points.emplace_back(t * 1e4f, t * 1e4f + unit(random) * 1e-3f);
  }
  all.push_back(sliver);
  Cloud line{"line", {}};
  // Only 97 distinct positions occur, each about 31 times, all on y = 2x.
  for (int k = 0; k < 3000; ++k) line.points.emplace_back(float(k % 97), 2 * float(k % 97));
  all.push_back(line);
  Cloud same{"same", std::vector<Coord>(500, Coord(3, 4))};
  all.push_back(same);
  // Far from the origin, steps of one unit in the last place.
  Cloud far{"far", {}};
  for (int i = 0; i < 100; ++i)
    for (int j = 0; j < 100; ++j)
      far.points.emplace_back(std::nextafter(1e6f, 2e6f) + float(j) * 0.0625f,
                              -1e6f + float(i) * 0.0625f);
  all.push_back(far);
  return all;
}

class FilteredHullOf : public ::testing::TestWithParam<Cloud> {};

TEST_P(FilteredHullOf, IsTheConvexHullOfAllPoints) {
  const std::vector<Coord>& points = GetParam().points;
  EXPECT_EQ(filteredConvexHull(points), convexHull(points));
}

// The names become part of the test names, so they must be unique and hold no spaces.
INSTANTIATE_TEST_SUITE_P(Clouds, FilteredHullOf, ::testing::ValuesIn(clouds()),
                         [](const auto& info) { return info.param.name; });

}  // namespace
}  // namespace syb
