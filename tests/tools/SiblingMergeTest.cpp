#include "tools/SiblingMerge.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "tools/MergePolygon.h"
#include "tools/PolygonTestSupport.h"

namespace landweave {
namespace {

using polygontest::describe;
using polygontest::Ring;
using syb::Coord;

//! The unit cell at (x, y), clockwise with the y axis up, each side cut into `cuts` equal
//! pieces, read from its `start`-th point on.
Ring cell(int x, int y, int cuts, std::size_t start) {
  Ring corners = {{float(x), float(y)},
                  {float(x), float(y + 1)},
                  {float(x + 1), float(y + 1)},
                  {float(x + 1), float(y)}};
  Ring ring;
  for (std::size_t k = 0; k < 4; ++k) {
    const Coord& a = corners[k];
    const Coord& b = corners[(k + 1) % 4];
    for (int i = 0; i < cuts; ++i) {
      const float t = float(i) / float(cuts);
      ring.emplace_back(a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t);
    }
  }
  Ring out(ring.begin() + static_cast<std::ptrdiff_t>(start % ring.size()), ring.end());
  out.insert(out.end(), ring.begin(),
             ring.begin() + static_cast<std::ptrdiff_t>(start % ring.size()));
  return out;
}

bool sameBits(const Ring& a, const Ring& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!syb::exactlyEqual(a[i], b[i])) return false;
  return true;
}

//! Merges the rings one after the other both ways and demands the same ring, point for
//! point and from the same first point, after every step. Returns how many merges took
//! the general route.
unsigned expectSameAsFold(const std::vector<Ring>& rings) {
  SiblingMerge merged(rings[0]);
  Ring folded = rings[0];
  for (std::size_t i = 1; i < rings.size(); ++i) {
    folded = mergePolygon(folded, rings[i]);
    merged.merge(rings[i]);
    const Ring ring = merged.ring();
    EXPECT_TRUE(sameBits(ring, folded)) << "after ring " << i << ": got " << describe(ring)
                                        << ", folding gives " << describe(folded);
    if (!sameBits(ring, folded)) break;
  }
  return merged.generalMerges();
}

struct Sequence {
  std::string name;
  std::vector<std::pair<int, int>> cells;
};

//! Cells of a w-by-h block, row by row, every row left to right.
Sequence rows(int w, int h) {
  Sequence s{"rows" + std::to_string(w) + "x" + std::to_string(h), {}};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) s.cells.emplace_back(x, y);
  return s;
}

//! Cells of a w-by-h block, rows alternately left to right and right to left.
Sequence snake(int w, int h) {
  Sequence s{"snake" + std::to_string(w) + "x" + std::to_string(h), {}};
  for (int y = 0; y < h; ++y)
    for (int i = 0; i < w; ++i) s.cells.emplace_back(y % 2 == 0 ? i : w - 1 - i, y);
  return s;
}

//! A spiral around the first cell: every new cell shares a chain of one or two cell sides.
Sequence spiral(int turns) {
  Sequence s{"spiral" + std::to_string(turns), {{0, 0}}};
  int x = 0, y = 0;
  const int dx[] = {1, 0, -1, 0};
  const int dy[] = {0, -1, 0, 1};
  for (int leg = 0; leg < 4 * turns; ++leg) {
    for (int i = 0; i < leg / 2 + 1; ++i) {
      x += dx[leg % 4];
      y += dy[leg % 4];
      s.cells.emplace_back(x, y);
    }
  }
  return s;
}

void PrintTo(const Sequence& sequence, std::ostream* out) { *out << sequence.name; }

class SiblingMergeSequence : public ::testing::TestWithParam<std::pair<Sequence, int>> {};

TEST_P(SiblingMergeSequence, SameRingAsFoldingMergePolygonFromEveryStart) {
  const auto& [sequence, cuts] = GetParam();
  std::mt19937 random(7);
  for (int trial = 0; trial < 8; ++trial) {
    std::vector<Ring> rings;
    for (const auto& [x, y] : sequence.cells)
      rings.push_back(cell(x, y, cuts, trial < 4 ? std::size_t(trial) : random()));
    const unsigned general = expectSameAsFold(rings);
    // Every cell shares one chain with the block before it: no merge needs the general route.
    EXPECT_EQ(general, 0u) << "trial " << trial;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Blocks, SiblingMergeSequence,
    ::testing::Values(std::pair{rows(6, 1), 1}, std::pair{rows(6, 1), 3}, std::pair{snake(5, 4), 1},
                      std::pair{snake(5, 4), 2}, std::pair{spiral(3), 1}, std::pair{spiral(3), 2}),
    [](const auto& info) {
      return info.param.first.name + "_cuts" + std::to_string(info.param.second);
    });

TEST(SiblingMerge, RandomGrowthMatchesFoldIncludingHolesAndCorners) {
  // Cells joined in a random order, each touching the union somewhere: some share one
  // chain, some only a corner, some close a hole; all must come out as folding gives.
  std::mt19937 random(11);
  unsigned general = 0, merges = 0;
  for (int trial = 0; trial < 40; ++trial) {
    std::vector<std::pair<int, int>> taken = {{0, 0}};
    while (taken.size() < 30) {
      const auto [x, y] = taken[random() % taken.size()];
      const int d = static_cast<int>(random() % 8);
      const int nx = x + (d == 0 || d == 4 || d == 5 ? 1 : d == 1 || d == 6 || d == 7 ? -1 : 0);
      const int ny = y + (d == 2 || d == 4 || d == 6 ? 1 : d == 3 || d == 5 || d == 7 ? -1 : 0);
      bool seen = false;
      for (const auto& c : taken) seen |= c.first == nx && c.second == ny;
      if (!seen) taken.emplace_back(nx, ny);
    }
    std::vector<Ring> rings;
    for (const auto& [x, y] : taken) rings.push_back(cell(x, y, 1 + trial % 2, random()));
    general += expectSameAsFold(rings);
    merges += static_cast<unsigned>(rings.size() - 1);
    if (HasFailure()) return;
  }
  // Both routes ran.
  EXPECT_GT(general, 0u);
  EXPECT_LT(general, merges);
}

TEST(SiblingMerge, OddInputsTakeTheGeneralRouteAndAgree) {
  const Ring square = cell(0, 0, 1, 0);
  const Ring counterClockwise = {{1, 0}, {1, 1}, {0, 1}, {0, 0}};
  const Ring doubledPoint = {{1, 0}, {1, 1}, {1, 1.0001f}, {2, 1}, {2, 0}};
  const Ring far = cell(5, 5, 1, 0);
  const std::vector<std::vector<Ring>> cases = {
      {square, far},                      // nothing shared: a comes back
      {counterClockwise, cell(1, 0, 1, 0)},  // the first ring runs the other way
      {square, doubledPoint},             // two points of b within the tolerance
      {{}, square},                       // an empty first ring
      {square, {}},                       // an empty polygon to merge
      {square, cell(1, 1, 1, 2)},         // corners touch
  };
  for (const auto& rings : cases) {
    EXPECT_EQ(expectSameAsFold(rings), 1u) << describe(rings[0]) << " + " << describe(rings[1]);
  }
}

TEST(SiblingMerge, OneRingStaysAsItIs) {
  const Ring odd = {{0, 0}, {2, 0}, {1, 1}};  // counter-clockwise: kept, not adjusted
  EXPECT_TRUE(sameBits(SiblingMerge(odd).ring(), odd));
}

}  // namespace
}  // namespace landweave
