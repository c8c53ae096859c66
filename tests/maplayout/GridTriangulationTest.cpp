#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numbers>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "maplayout/Contours.h"
#include "maplayout/LayoutFixture.h"
#include "support/CaptureStream.h"

namespace landweave {
namespace {

using syb::edge;
using syb::node;
using test::CaptureStream;
using test::LayoutFixture;

struct GridFixture : LayoutFixture {
  GridFixture() { makeSubgraphs(); }

  syb::Graph* grid() const { return layout->gridGraph; }
  edge link(node a, node b) { return grid()->addEdge(a, b); }
  void embed() { layout->layout->computeEmbedding(grid()); }

  //! The grid's edges as (source, target) pairs, in edge order.
  std::vector<std::pair<node, node>> ends() const {
    std::vector<std::pair<node, node>> out;
    for (edge e : grid()->edges()) out.push_back(grid()->ends(e));
    return out;
  }
  bool joined(node a, node b) const {
    for (edge e : grid()->incidentEdges(a))
      if (grid()->opposite(e, a) == b) return true;
    return false;
  }
};

//! Six nodes on the unit circle at 30, 90, ..., 330 degrees, joined in a cycle, and a
//! centre node joined to the ones at 30, 150 and 270 degrees.
struct HexagonAndCentre : GridFixture {
  std::vector<node> hexagon;
  node centre;
  HexagonAndCentre() {
    for (int k = 0; k < 6; ++k) {
      const double angle = (30.0 + 60.0 * k) * std::numbers::pi / 180.0;
      hexagon.push_back(
          gridNode(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))));
    }
    centre = gridNode(0, 0);
    for (int k = 0; k < 6; ++k) link(hexagon[k], hexagon[(k + 1) % 6]);
    for (int k = 0; k < 6; k += 2) link(centre, hexagon[k]);
    embed();
  }
};

TEST(Triangulate, HexagonAndCentreGetTheThreeChordsBetweenAlternateNodes) {
  HexagonAndCentre f;
  std::set<node> contourNodes;
  for (edge e : findContours(f.grid())) {
    contourNodes.insert(f.grid()->source(e));
    contourNodes.insert(f.grid()->target(e));
  }
  EXPECT_EQ(contourNodes, std::set<node>(f.hexagon.begin(), f.hexagon.end()));

  const auto before = f.ends();
  CaptureStream out(std::cout);
  f.layout->triangulate();
  EXPECT_EQ(out.text(), "");

  auto expected = before;
  // Around the centre by increasing angle: the nodes at 270 (-90), 30 and 150 degrees.
  expected.emplace_back(f.hexagon[4], f.hexagon[0]);
  expected.emplace_back(f.hexagon[0], f.hexagon[2]);
  expected.emplace_back(f.hexagon[2], f.hexagon[4]);
  EXPECT_EQ(f.ends(), expected);
}

TEST(Triangulate, ChordEndsKeepTheirEdgesInAngularOrder) {
  HexagonAndCentre f;
  f.layout->triangulate();
  std::vector<std::vector<edge>> orders;
  for (node n : f.grid()->nodes()) orders.push_back(f.grid()->incidentEdges(n));
  f.embed();
  std::size_t k = 0;
  for (node n : f.grid()->nodes()) EXPECT_EQ(f.grid()->incidentEdges(n), orders[k++]) << n;
}

TEST(Triangulate, OneNodeGridEndsWithoutEdges) {
  GridFixture f;
  f.gridNode(1, 1);
  f.layout->triangulate();
  EXPECT_EQ(f.grid()->numberOfEdges(), 0u);
}

TEST(Triangulate, FaceWithAllCornersOnTheOutsideGetsNoChord) {
  GridFixture f;
  const node a = f.gridNode(0, 0);
  const node b = f.gridNode(1, 0.1f);
  const node c = f.gridNode(1, 1);
  const node d = f.gridNode(0, 1);
  f.link(a, b);
  f.link(b, c);
  f.link(c, d);
  f.link(d, a);
  f.embed();
  f.layout->triangulate();
  EXPECT_EQ(f.grid()->numberOfEdges(), 4u);
}

//! A node V inside a frame (a square below and around it, not joined to it) with two
//! neighbours Y and Z, Z turned by `degrees` counter-clockwise from Y around V.
struct CornerCase {
  double degrees;
  int chord;  // 0: none; 1: Y to Z; -1: Z to Y
};

TEST(Triangulate, CornerTestNeedsASineOfAtLeastOneHundredth) {
  const CornerCase cases[] = {
      {90, 1}, {2, 1}, {178, 1}, {270, -1}, {182, -1}, {180, 0}, {179.5, 0}, {180.5, 0}, {0.3, 0},
  };
  for (const CornerCase& c : cases) {
    GridFixture f;
    const node frame[] = {f.gridNode(-10, -10), f.gridNode(10, -10), f.gridNode(10, 10),
                          f.gridNode(-10, 10)};
    for (int k = 0; k < 4; ++k) f.link(frame[k], frame[(k + 1) % 4]);
    const node v = f.gridNode(0, 0);
    const node y = f.gridNode(1, 0);
    const double angle = c.degrees * std::numbers::pi / 180.0;
    const node z =
        f.gridNode(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle)));
    f.link(v, y);
    f.link(v, z);
    f.embed();

    // A corner that fails the test is queued again in every pass; with nothing else to
    // change, the passes must still end.
    f.layout->triangulate();
    const auto all = f.ends();
    const std::vector<std::pair<node, node>> chords(all.begin() + 6, all.end());
    if (c.chord == 0) {
      EXPECT_TRUE(chords.empty()) << c.degrees;
    } else {
      const auto expected = c.chord > 0 ? std::make_pair(y, z) : std::make_pair(z, y);
      EXPECT_EQ(chords, (std::vector<std::pair<node, node>>{expected})) << c.degrees;
    }
  }
}

TEST(Triangulate, FlatCornerBesideAConvexOneEnds) {
  // V has three neighbours: a straight angle from Y to Z (never chorded) and convex
  // corners on the other side, which get their chords in the first pass.
  GridFixture f;
  const node frame[] = {f.gridNode(-10, -10), f.gridNode(10, -10), f.gridNode(10, 10),
                        f.gridNode(-10, 10)};
  for (int k = 0; k < 4; ++k) f.link(frame[k], frame[(k + 1) % 4]);
  const node v = f.gridNode(0, 0);
  const node y = f.gridNode(1, 0);
  const node z = f.gridNode(-1, 0);
  const node below = f.gridNode(0, -1);
  f.link(v, y);
  f.link(v, z);
  f.link(v, below);
  f.embed();
  f.layout->triangulate();
  EXPECT_TRUE(f.joined(z, below));
  EXPECT_TRUE(f.joined(below, y));
  EXPECT_FALSE(f.joined(y, z));
  EXPECT_EQ(f.grid()->numberOfEdges(), 4u + 3u + 2u);
}

TEST(Triangulate, LatticeEndsWithEveryInteriorCornerClosedAndNoDoubleEdge) {
  GridFixture f;
  constexpr int kSide = 5;
  std::vector<node> at(kSide * kSide);
  for (int j = 0; j < kSide; ++j)
    for (int i = 0; i < kSide; ++i)
      at[j * kSide + i] = f.gridNode(static_cast<float>(i), static_cast<float>(j));
  for (int j = 0; j < kSide; ++j)
    for (int i = 0; i < kSide; ++i) {
      if (i + 1 < kSide) f.link(at[j * kSide + i], at[j * kSide + i + 1]);
      if (j + 1 < kSide) f.link(at[j * kSide + i], at[(j + 1) * kSide + i]);
    }
  f.embed();
  f.layout->triangulate();

  std::set<node> border;
  for (edge e : findContours(f.grid())) {
    border.insert(f.grid()->source(e));
    border.insert(f.grid()->target(e));
  }
  EXPECT_EQ(border.size(), 4u * (kSide - 1));
  for (node v : f.grid()->nodes()) {
    if (border.count(v)) continue;
    std::vector<node> around;
    for (node m : syb::range(f.grid()->getInOutNodes(v))) around.push_back(m);
    for (std::size_t i = 0; i < around.size(); ++i)
      EXPECT_TRUE(f.joined(around[i], around[(i + 1) % around.size()])) << v;
  }
  std::set<std::pair<node, node>> pairs;
  for (auto [s, t] : f.ends()) EXPECT_TRUE(pairs.insert(std::minmax(s, t)).second);
}

//! The chords as the passes made them before they kept their own neighbour lists: each
//! chord's ends, and the corner's node, embedded through the grid as soon as it is added.
void referenceTriangulate(GridFixture& f) {
  syb::Graph* grid = f.grid();
  syb::LayoutProperty* layout = f.layout->layout;
  std::set<node> border;
  for (edge e : findContours(grid)) {
    border.insert(grid->source(e));
    border.insert(grid->target(e));
  }
  std::set<unsigned> work;
  for (node n : grid->nodes())
    if (!border.count(n)) work.insert(n.id);
  while (!work.empty()) {
    std::set<unsigned> next;
    bool chordAdded = false;
    for (unsigned id : work) {
      const node v(id);
      const std::vector<edge> around = grid->incidentEdges(v);
      const syb::Coord& p = layout->getNodeValue(v);
      for (std::size_t i = 0; i < around.size(); ++i) {
        const node y = grid->opposite(around[i], v);
        const node z = grid->opposite(around[(i + 1) % around.size()], v);
        if (f.joined(y, z)) continue;
        const syb::Coord a = layout->getNodeValue(y) - p;
        const syb::Coord b = layout->getNodeValue(z) - p;
        const syb::Coord ua = a / a.norm();
        const syb::Coord ub = b / b.norm();
        if (ua.x * ub.y - ua.y * ub.x < 0.01f) {
          next.insert(id);
          continue;
        }
        grid->addEdge(y, z);
        layout->computeEmbedding(y, grid);
        layout->computeEmbedding(z, grid);
        layout->computeEmbedding(v, grid);
        chordAdded = true;
        if (!border.count(y)) next.insert(y.id);
        if (!border.count(z)) next.insert(z.id);
      }
    }
    if (!chordAdded) break;
    work.swap(next);
  }
}

//! A jittered square lattice with diagonals, a share of its edges left out so that many
//! faces have four to eight corners, some nodes on one position, and embedded.
void buildHoledLattice(GridFixture& f, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<float> jitter(-0.3f, 0.3f);
  std::bernoulli_distribution keep(0.55);
  constexpr int kSide = 24;
  std::vector<node> at;
  for (int j = 0; j < kSide; ++j)
    for (int i = 0; i < kSide; ++i) {
      // Every seventh node of a row shares the position of the one before: the angles
      // towards them tie.
      const bool twin = i % 7 == 6 && j % 3 == 1;
      const syb::Coord last = at.empty() ? syb::Coord() : f.layout->layout->getNodeValue(at.back());
      at.push_back(twin ? f.gridNode(last.x, last.y)
                        : f.gridNode(static_cast<float>(i) + jitter(random),
                                     static_cast<float>(j) + jitter(random)));
    }
  for (int j = 0; j < kSide; ++j)
    for (int i = 0; i < kSide; ++i) {
      const node v = at[j * kSide + i];
      const bool rim = i == 0 || j == 0 || i + 1 == kSide || j + 1 == kSide;
      if (i + 1 < kSide && (rim || keep(random))) f.link(v, at[j * kSide + i + 1]);
      if (j + 1 < kSide && (rim || keep(random))) f.link(v, at[(j + 1) * kSide + i]);
      if (i + 1 < kSide && j + 1 < kSide && keep(random)) f.link(v, at[(j + 1) * kSide + i + 1]);
    }
  f.embed();
}

//! A hub joined to `spokes` nodes on the unit circle, each joined to its own node on a
//! circle of radius two, and those joined in a cycle: the hub has more neighbours than a
//! node's corners are looked at in one go, and the nodes around it gain many chords.
void buildWheel(GridFixture& f, unsigned spokes) {
  const node hub = f.gridNode(0, 0);
  std::vector<node> rim;
  for (unsigned k = 0; k < spokes; ++k) {
    const double angle = 2 * std::numbers::pi * k / spokes;
    const auto x = static_cast<float>(std::cos(angle));
    const auto y = static_cast<float>(std::sin(angle));
    const node inner = f.gridNode(x, y);
    rim.push_back(f.gridNode(2 * x, 2 * y));
    f.link(hub, inner);
    f.link(inner, rim.back());
  }
  for (unsigned k = 0; k < spokes; ++k) f.link(rim[k], rim[(k + 1) % spokes]);
  f.embed();
}

TEST(Triangulate, ChordsAndEdgeOrdersMatchEmbeddingAfterEveryChord) {
  // Holed lattices by seed, then wheels by number of spokes (seed 100 + spokes).
  for (unsigned seed : {1u, 2u, 3u, 4u, 140u, 190u}) {
    GridFixture fast;
    GridFixture reference;
    for (GridFixture* f : {&fast, &reference}) {
      if (seed < 100) {
        buildHoledLattice(*f, seed);
      } else {
        buildWheel(*f, seed - 100);
      }
    }
    const unsigned before = fast.grid()->numberOfEdges();
    {
      CaptureStream out(std::cout);
      fast.layout->triangulate();
      referenceTriangulate(reference);
    }
    ASSERT_GT(fast.grid()->numberOfEdges(), before) << seed;
    EXPECT_EQ(fast.ends(), reference.ends()) << seed;
    for (node n : reference.grid()->nodes())
      EXPECT_EQ(fast.grid()->incidentEdges(n), reference.grid()->incidentEdges(n))
          << "seed " << seed << ", node " << n.id;
  }
}

}  // namespace
}  // namespace landweave
