#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>

#include "grid/Delaunay.h"

// The record type; the Debian header declares it with REAL = double and C linkage.
#include <triangle.h>

namespace syb {
namespace {

using Triangles = std::vector<std::array<unsigned, 3>>;

std::array<unsigned, 3> sorted(std::array<unsigned, 3> t) {
  std::sort(t.begin(), t.end());
  return t;
}

long double orient(const Coord& a, const Coord& b, const Coord& c) {
  return (static_cast<long double>(b.x) - a.x) * (static_cast<long double>(c.y) - a.y) -
         (static_cast<long double>(b.y) - a.y) * (static_cast<long double>(c.x) - a.x);
}

//! Positive when d lies inside the circle through a, b, c (counter-clockwise).
long double inCircle(const Coord& a, const Coord& b, const Coord& c, const Coord& d) {
  const long double adx = static_cast<long double>(a.x) - d.x,
                    ady = static_cast<long double>(a.y) - d.y;
  const long double bdx = static_cast<long double>(b.x) - d.x,
                    bdy = static_cast<long double>(b.y) - d.y;
  const long double cdx = static_cast<long double>(c.x) - d.x,
                    cdy = static_cast<long double>(c.y) - d.y;
  return (adx * adx + ady * ady) * (bdx * cdy - cdx * bdy) -
         (bdx * bdx + bdy * bdy) * (adx * cdy - cdx * ady) +
         (cdx * cdx + cdy * cdy) * (adx * bdy - bdx * ady);
}

//! Number of sites on the boundary of the hull, collinear ones included (brute force).
std::size_t boundarySites(const std::vector<Coord>& sites) {
  std::size_t count = 0;
  for (std::size_t i = 0; i < sites.size(); ++i) {
    for (std::size_t j = 0; j < sites.size(); ++j) {
      if (i == j) continue;
      bool supporting = true;
      for (const Coord& p : sites)
        if (orient(sites[i], sites[j], p) < 0) supporting = false;
      if (supporting) {
        ++count;
        break;
      }
    }
  }
  return count;
}

//! Checks that `triangles` is a triangulation of all of `sites` (in general position or on a
//! lattice): valid distinct corners, non-degenerate, each side shared by at most two
//! triangles, sides used once forming the hull boundary, and the empty-circle property.
void expectDelaunay(const std::vector<Coord>& sites, const Triangles& triangles) {
  const std::size_t h = boundarySites(sites);
  EXPECT_EQ(triangles.size(), 2 * sites.size() - 2 - h);
  std::map<std::pair<unsigned, unsigned>, int> sideUses;
  std::set<unsigned> corners;
  for (const auto& t : triangles) {
    ASSERT_TRUE(t[0] < sites.size() && t[1] < sites.size() && t[2] < sites.size());
    const auto s = sorted(t);
    ASSERT_TRUE(s[0] != s[1] && s[1] != s[2]);
    const long double area = orient(sites[t[0]], sites[t[1]], sites[t[2]]);
    ASSERT_NE(area, 0.0L);
    const Coord& a = sites[t[0]];
    const Coord& b = area > 0 ? sites[t[1]] : sites[t[2]];
    const Coord& c = area > 0 ? sites[t[2]] : sites[t[1]];
    for (unsigned k = 0; k < sites.size(); ++k) {
      if (k == t[0] || k == t[1] || k == t[2]) continue;
      EXPECT_LE(inCircle(a, b, c, sites[k]), 1e-6L) << "site " << k << " inside a circumcircle";
    }
    for (int k = 0; k < 3; ++k) {
      const unsigned u = t[k], v = t[(k + 1) % 3];
      ++sideUses[{std::min(u, v), std::max(u, v)}];
      corners.insert(u);
    }
  }
  std::size_t hullSides = 0;
  for (const auto& [side, uses] : sideUses) {
    EXPECT_LE(uses, 2);
    if (uses == 1) ++hullSides;
  }
  EXPECT_EQ(hullSides, h);
  EXPECT_EQ(corners.size(), sites.size());
}

TEST(RunTriangle, FewerThanThreeSitesAppendNothing) {
  for (std::size_t n = 0; n < 3; ++n) {
    std::vector<Coord> some = {{0, 0}, {1, 0}};
    some.resize(n);
    Triangles triangles = {{7, 8, 9}};
    runTriangle(some, triangles);
    ASSERT_EQ(triangles.size(), 1u) << n << " sites";
    EXPECT_EQ(triangles[0], (std::array<unsigned, 3>{7, 8, 9}));
  }
}

TEST(RunTriangle, ThreeSitesGiveOneTriangleOfAllThree) {
  Triangles triangles;
  runTriangle({{0, 0}, {4, 1}, {1, 3}}, triangles);
  ASSERT_EQ(triangles.size(), 1u);
  EXPECT_EQ(sorted(triangles[0]), (std::array<unsigned, 3>{0, 1, 2}));
}

TEST(RunTriangle, EarlierTriplesStayInFront) {
  Triangles triangles = {{7, 8, 9}, {1, 1, 1}};
  runTriangle({{0, 0}, {4, 1}, {1, 3}, {5, 5}}, triangles);
  ASSERT_EQ(triangles.size(), 4u);
  EXPECT_EQ(triangles[0], (std::array<unsigned, 3>{7, 8, 9}));
  EXPECT_EQ(triangles[1], (std::array<unsigned, 3>{1, 1, 1}));
  for (std::size_t k = 2; k < 4; ++k)
    for (unsigned corner : triangles[k]) EXPECT_LT(corner, 4u);
}

TEST(RunTriangle, ZIsIgnored) {
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> u(0, 100);
  std::vector<Coord> flat, raised;
  for (int i = 0; i < 50; ++i) {
    const float x = u(rng), y = u(rng);
    flat.emplace_back(x, y, 0);
    raised.emplace_back(x, y, u(rng) - 50);
  }
  Triangles a, b;
  runTriangle(flat, a);
  runTriangle(raised, b);
  EXPECT_FALSE(a.empty());
  EXPECT_EQ(a, b);
}

TEST(RunTriangle, OfDuplicateSitesAtMostOneIsACorner) {
  struct Case {
    const char* name;
    std::vector<Coord> sites;
    std::size_t triangles;
    std::set<unsigned> twins;
  };
  const Case cases[] = {
      {"duplicate corner", {{0, 0}, {1, 0}, {0, 1}, {0, 0}}, 1, {0, 3}},
      {"duplicate inner site", {{0, 0}, {4, 0}, {0, 4}, {4, 4}, {2, 1.5f}, {2, 1.5f}}, 4, {4, 5}},
      {"two positions only", {{1, 1}, {2, 2}, {1, 1}, {2, 2}}, 0, {}},
      {"one position only", {{1, 1}, {1, 1}, {1, 1}}, 0, {}},
      {"collinear", {{0, 0}, {1, 1}, {2, 2}, {0, 0}}, 0, {}},
  };
  for (const Case& c : cases) {
    Triangles triangles;
    runTriangle(c.sites, triangles);
    EXPECT_EQ(triangles.size(), c.triangles) << c.name;
    std::set<unsigned> used;
    for (const auto& t : triangles) used.insert(t.begin(), t.end());
    std::size_t twinsUsed = 0;
    for (unsigned twin : c.twins) twinsUsed += used.count(twin);
    EXPECT_EQ(twinsUsed, c.twins.empty() ? 0u : 1u) << c.name;
  }
}

TEST(RunTriangle, LatticeOfHundredSitesGivesTwoTrianglesPerCell) {
  std::vector<Coord> sites;
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j) sites.emplace_back(static_cast<float>(j), static_cast<float>(i));
  Triangles triangles;
  runTriangle(sites, triangles);
  // 2n - 2 - h with h = 36 sites on the boundary: 9 x 9 cells of two triangles.
  EXPECT_EQ(triangles.size(), 162u);
  expectDelaunay(sites, triangles);
}

TEST(RunTriangle, RandomSitesGiveTheDelaunayTriangulation) {
  std::mt19937 rng(2024);
  std::uniform_real_distribution<float> u(0, 1000);
  for (int round = 0; round < 3; ++round) {
    std::vector<Coord> sites(100);
    for (Coord& s : sites) s = {u(rng), u(rng)};
    Triangles triangles;
    runTriangle(sites, triangles);
    expectDelaunay(sites, triangles);
  }
}

// The triangle across each side is the one other triangle holding both its corners, and a
// side no other triangle holds is on the hull; the triangles are those of a call without
// the neighbours, after the ones already in the list.
TEST(RunTriangle, NeighboursAreTheTrianglesAcrossEachSide) {
  std::mt19937 rng(7);
  std::uniform_real_distribution<float> u(0, 100);
  std::vector<std::vector<Coord>> inputs = {
      {{0, 0}, {4, 0}, {0, 4}, {4, 4}, {2, 1.5f}, {2, 1.5f}}, {{0, 0}, {4, 1}, {1, 3}}};
  inputs.emplace_back(200);
  for (Coord& site : inputs.back()) site = {u(rng), u(rng)};
  for (const std::vector<Coord>& sites : inputs) {
    Triangles plain;
    runTriangle(sites, plain);
    Triangles triangles = {{7, 8, 9}};
    std::vector<std::array<int, 3>> across;
    runTriangle(sites, triangles, &across);
    ASSERT_EQ(triangles.size(), plain.size() + 1);
    EXPECT_TRUE(std::equal(plain.begin(), plain.end(), triangles.begin() + 1));
    ASSERT_EQ(across.size(), plain.size());
    std::size_t hullSides = 0;
    for (std::size_t i = 0; i < plain.size(); ++i) {
      for (int corner = 0; corner < 3; ++corner) {
        const unsigned a = plain[i][(corner + 1) % 3], b = plain[i][(corner + 2) % 3];
        std::vector<int> holders;
        for (std::size_t j = 0; j < plain.size(); ++j) {
          const auto& t = plain[j];
          const bool hasA = std::find(t.begin(), t.end(), a) != t.end();
          const bool hasB = std::find(t.begin(), t.end(), b) != t.end();
          if (j != i && hasA && hasB) holders.push_back(static_cast<int>(j));
        }
        ASSERT_LE(holders.size(), 1u);
        EXPECT_EQ(across[i][corner], holders.empty() ? -1 : holders[0]) << i << " " << corner;
        hullSides += holders.empty();
      }
    }
    EXPECT_GE(hullSides, 3u);
  }
}

// Calls on sites at distinct positions run together; a call with sites at one position
// runs alone, since which of them Triangle keeps depends on the pivots it draws. Either
// way every call gives what it gives on a single thread.
TEST(RunTriangle, CallsFromSeveralThreadsGiveTheTrianglesOfACallAlone) {
  std::mt19937 rng(99);
  std::uniform_real_distribution<float> u(0, 100);
  std::vector<std::vector<Coord>> inputs(24);
  for (std::size_t k = 0; k < inputs.size(); ++k) {
    std::vector<Coord>& sites = inputs[k];
    for (int i = 0; i < 400; ++i) sites.emplace_back(u(rng), u(rng));
    // Every third input repeats some of its sites, at later places.
    if (k % 3 == 0)
      for (int i = 0; i < 40; ++i) sites.push_back(sites[static_cast<std::size_t>(i * 7)]);
  }
  std::vector<Triangles> alone(inputs.size());
  for (std::size_t k = 0; k < inputs.size(); ++k) runTriangle(inputs[k], alone[k]);

  constexpr std::size_t kThreads = 8;
  std::vector<std::vector<Triangles>> together(kThreads, std::vector<Triangles>(inputs.size()));
  std::vector<std::thread> threads;
  for (std::size_t t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Each thread starts at another input, so that different calls overlap.
      for (std::size_t i = 0; i < inputs.size(); ++i) {
        const std::size_t k = (i + 3 * t) % inputs.size();
        runTriangle(inputs[k], together[t][k]);
      }
    });
  for (std::thread& thread : threads) thread.join();
  for (std::size_t t = 0; t < kThreads; ++t)
    for (std::size_t k = 0; k < inputs.size(); ++k)
      EXPECT_EQ(together[t][k], alone[k]) << "thread " << t << ", input " << k;
}

#if defined(__x86_64__) || defined(__i386__)
TEST(RunTriangle, LeavesTheFloatingPointControlWordAsItWas) {
  const auto controlWord = [] {
    unsigned short word = 0;
    __asm__ volatile("fnstcw %0" : "=m"(word));
    return word;
  };
  const unsigned short before = controlWord();
  std::vector<std::array<unsigned, 3>> triangles;
  runTriangle({{0, 0}, {1, 0}, {0, 1}, {1, 1}}, triangles);
  ASSERT_FALSE(triangles.empty());
  EXPECT_EQ(controlWord(), before);
  // With the traps left unmasked this would end the test program.
  volatile long double zero = 0;
  EXPECT_TRUE(std::isnan(static_cast<double>(zero / zero)));
}
#endif

TEST(RunTriangle, MoreSitesThanOneCallTakesAreRefusedNamingBothCounts) {
  // Triangle's first block of triangles wraps its 32-bit size above about 44.7 million
  // sites; the limit sits below that and a call beyond it never reaches Triangle.
  EXPECT_LT(2 * (kMostTriangleSites - 1) * 48 + 64, std::size_t{1} << 32);
  EXPECT_NO_THROW(requireOneTriangleCall(kMostTriangleSites));
  try {
    requireOneTriangleCall(kMostTriangleSites + 1);
    FAIL() << "one site too many was accepted";
  } catch (const std::length_error& e) {
    const std::string message = e.what();
    EXPECT_NE(message.find(std::to_string(kMostTriangleSites + 1) + " sites"), std::string::npos)
        << message;
    EXPECT_NE(message.find("at most " + std::to_string(kMostTriangleSites)), std::string::npos)
        << message;
  }
}

TEST(CopyToTriangleList, AppendsConsecutiveTriples) {
  const int flat[] = {0, 1, 2, 5, 4, 3, 9, 8, 7};
  Triangles triangles = {{6, 6, 6}};
  copyToTriangleList(flat, 3, triangles);
  EXPECT_EQ(triangles, (Triangles{{6, 6, 6}, {0, 1, 2}, {5, 4, 3}, {9, 8, 7}}));
  copyToTriangleList(flat, 0, triangles);
  copyToTriangleList(nullptr, 0, triangles);
  EXPECT_EQ(triangles.size(), 4u);
}

// Every array is released (the leak checker of the sanitised build sees a missed one) and
// left null, so a second cleanup is harmless.
TEST(CleanupTriangle, ReleasesEveryArrayField) {
  triangulateio record;
  std::memset(&record, 0, sizeof record);
  record.pointlist = static_cast<double*>(std::malloc(4 * sizeof(double)));
  record.pointattributelist = static_cast<double*>(std::malloc(sizeof(double)));
  record.pointmarkerlist = static_cast<int*>(std::malloc(sizeof(int)));
  record.trianglelist = static_cast<int*>(std::malloc(3 * sizeof(int)));
  record.triangleattributelist = static_cast<double*>(std::malloc(sizeof(double)));
  record.trianglearealist = static_cast<double*>(std::malloc(sizeof(double)));
  record.neighborlist = static_cast<int*>(std::malloc(3 * sizeof(int)));
  record.segmentlist = static_cast<int*>(std::malloc(2 * sizeof(int)));
  record.segmentmarkerlist = static_cast<int*>(std::malloc(sizeof(int)));
  record.holelist = static_cast<double*>(std::malloc(2 * sizeof(double)));
  record.regionlist = static_cast<double*>(std::malloc(4 * sizeof(double)));
  record.edgelist = static_cast<int*>(std::malloc(2 * sizeof(int)));
  record.edgemarkerlist = static_cast<int*>(std::malloc(sizeof(int)));
  record.normlist = static_cast<double*>(std::malloc(2 * sizeof(double)));
  record.numberofpoints = 2;

  cleanupTriangle(record);
  EXPECT_EQ(record.pointlist, nullptr);
  EXPECT_EQ(record.pointattributelist, nullptr);
  EXPECT_EQ(record.pointmarkerlist, nullptr);
  EXPECT_EQ(record.trianglelist, nullptr);
  EXPECT_EQ(record.triangleattributelist, nullptr);
  EXPECT_EQ(record.trianglearealist, nullptr);
  EXPECT_EQ(record.neighborlist, nullptr);
  EXPECT_EQ(record.segmentlist, nullptr);
  EXPECT_EQ(record.segmentmarkerlist, nullptr);
  EXPECT_EQ(record.holelist, nullptr);
  EXPECT_EQ(record.regionlist, nullptr);
  EXPECT_EQ(record.edgelist, nullptr);
  EXPECT_EQ(record.edgemarkerlist, nullptr);
  EXPECT_EQ(record.normlist, nullptr);
  EXPECT_EQ(record.numberofpoints, 2);
  cleanupTriangle(record);
}

}  // namespace
}  // namespace syb
