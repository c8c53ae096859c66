#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "maplayout/CellRings.h"

namespace landweave {
namespace {

using syb::Vec2d;

//! A regular hexagonal cell of radius 1 around its site (node 0), corners 1 to 6
//! counter-clockwise, cut into the fan of six triangles; the corners fixed.
AreaMesh hexagonCell() {
  AreaMesh mesh;
  mesh.positions.push_back({0, 0});
  mesh.fixed.push_back(0);
  for (int i = 0; i < 6; ++i) {
    mesh.positions.push_back({std::cos(i * M_PI / 3), std::sin(i * M_PI / 3)});
    mesh.fixed.push_back(1);
  }
  mesh.adjacencyStart = {0};
  std::vector<unsigned> around = {1, 2, 3, 4, 5, 6};
  mesh.adjacency = around;
  mesh.adjacencyStart.push_back(6);
  for (unsigned i = 1; i <= 6; ++i) {
    mesh.adjacency.insert(mesh.adjacency.end(), {0, i % 6 + 1, (i + 4) % 6 + 1});
    mesh.adjacencyStart.push_back(static_cast<unsigned>(mesh.adjacency.size()));
  }
  for (unsigned i = 1; i <= 6; ++i) mesh.triangles.push_back({0, i, i % 6 + 1});
  return mesh;
}

AreaRegion hexagonRegion() {
  AreaRegion region;
  region.cycle = {1, 2, 3, 4, 5, 6};
  region.inside = {0};
  region.target = 0.1;
  return region;
}

double area(const AreaMesh& mesh, const std::array<unsigned, 3>& t) {
  return signedArea(mesh.positions, {t[0], t[1], t[2]});
}

//! The mesh's edges, each once, from its neighbour lists.
std::set<std::pair<unsigned, unsigned>> edges(const AreaMesh& mesh) {
  std::set<std::pair<unsigned, unsigned>> out;
  for (unsigned v = 0; v + 1 < mesh.adjacencyStart.size(); ++v)
    for (unsigned i = mesh.adjacencyStart[v]; i < mesh.adjacencyStart[v + 1]; ++i)
      out.insert(std::minmax(v, mesh.adjacency[i]));
  return out;
}

TEST(CellRings, TheRingSitsOnTheSpokesAndTheCellIsCutIntoTriangles) {
  AreaMesh mesh = hexagonCell();
  std::vector<AreaRegion> regions = {hexagonRegion()};
  const double cellArea = signedArea(mesh.positions, regions[0].cycle);
  const std::vector<long> first = addCellRings(mesh, regions, {{0, 0, {1, 2, 3, 4, 5, 6}, 0.5}});
  ASSERT_EQ(first, std::vector<long>{7});
  ASSERT_EQ(mesh.positions.size(), 13u);

  // The ring, in the order of the corners, halfway along each spoke: a quarter of the cell.
  EXPECT_EQ(regions[0].cycle, (std::vector<unsigned>{7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(regions[0].inside, std::vector<unsigned>{0});
  for (unsigned i = 0; i < 6; ++i) {
    EXPECT_NEAR(mesh.positions[7 + i].x, 0.5 * mesh.positions[1 + i].x, 1e-12);
    EXPECT_NEAR(mesh.positions[7 + i].y, 0.5 * mesh.positions[1 + i].y, 1e-12);
    EXPECT_FALSE(mesh.fixed[7 + i]);
  }
  EXPECT_NEAR(signedArea(mesh.positions, regions[0].cycle), cellArea / 4, 1e-12);

  // The fan stays for the guard; the new triangles turn counter-clockwise and cover the
  // cell once.
  ASSERT_EQ(mesh.triangles.size(), 6u + 18u);
  double covered = 0;
  for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
    EXPECT_GT(area(mesh, mesh.triangles[t]), 0) << t;
    if (t >= 6) covered += area(mesh, mesh.triangles[t]);
  }
  EXPECT_NEAR(covered, cellArea, 1e-12);

  // Every side of every triangle is an edge of the neighbour lists, each listed at both
  // ends, and the triangles are indexed around the new nodes.
  const std::set<std::pair<unsigned, unsigned>> listed = edges(mesh);
  for (const auto& t : mesh.triangles)
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(listed.count(std::minmax(t[i], t[(i + 1) % 3])));
  std::size_t ends = 0;
  for (unsigned v = 0; v < 13; ++v) ends += mesh.adjacencyStart[v + 1] - mesh.adjacencyStart[v];
  EXPECT_EQ(ends, 2 * listed.size());
  ASSERT_EQ(mesh.trianglesAroundStart.size(), 14u);
  EXPECT_EQ(mesh.trianglesAroundStart[8] - mesh.trianglesAroundStart[7], 5u);
}

TEST(CellRings, RemovingTheRingsGivesBackTheMeshAtItsNewPositions) {
  const AreaMesh before = hexagonCell();
  AreaMesh mesh = before;
  std::vector<AreaRegion> regions = {hexagonRegion()};
  addCellRings(mesh, regions, {{0, 0, {1, 2, 3, 4, 5, 6}, 0.3}});
  mesh.positions[0] = {0.1, -0.2};
  removeCellRings(mesh, before.positions.size());
  EXPECT_EQ(mesh.positions.size(), before.positions.size());
  EXPECT_EQ(mesh.positions[0].x, 0.1);
  EXPECT_EQ(mesh.fixed, before.fixed);
  EXPECT_EQ(mesh.adjacencyStart, before.adjacencyStart);
  EXPECT_EQ(mesh.adjacency, before.adjacency);
  EXPECT_EQ(mesh.triangles, before.triangles);
  EXPECT_TRUE(mesh.trianglesAroundStart.empty());
}

TEST(CellRings, ACellThatIsNoFanOfItsCornersGetsNoRing) {
  struct Case {
    const char* name;
    std::vector<unsigned> corners;
  };
  const Case cases[] = {
      {"a corner missing", {1, 2, 3, 4, 5}},
      {"corners out of order", {1, 3, 2, 4, 5, 6}},
      {"a corner twice", {1, 2, 3, 4, 5, 6, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    AreaMesh mesh = hexagonCell();
    std::vector<AreaRegion> regions = {hexagonRegion()};
    const std::vector<long> first = addCellRings(mesh, regions, {{0, 0, c.corners, 0.5}});
    EXPECT_EQ(first, std::vector<long>{-1});
    EXPECT_EQ(mesh.positions.size(), 7u);
    EXPECT_EQ(mesh.triangles.size(), 6u);
    EXPECT_EQ(mesh.adjacency, hexagonCell().adjacency);
    EXPECT_EQ(regions[0].cycle, hexagonRegion().cycle);
  }
}

}  // namespace
}  // namespace landweave
