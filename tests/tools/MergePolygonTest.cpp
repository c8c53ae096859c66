#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/MergePolygon.h"
#include "tools/PolygonTestSupport.h"

namespace landweave {
namespace {

using polygontest::describe;
using polygontest::isSameRing;
using polygontest::Ring;
using polygontest::twiceSignedArea;
using syb::Coord;

// All rings below run clockwise with the y axis up.

// Unit squares side by side, sharing the side (1,0)-(1,1).
const Ring kLeftSquare = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
const Ring kRightSquare = {{1, 0}, {1, 1}, {2, 1}, {2, 0}};

// 1-by-2 rectangles side by side, sharing the chain (1,0)-(1,1)-(1,2).
const Ring kLeftColumn = {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 1}, {1, 0}};
const Ring kRightColumn = {{1, 0}, {1, 1}, {1, 2}, {2, 2}, {2, 1}, {2, 0}};
const Ring kTwoByTwo = {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}, {1, 0}};

// A U open at the top (x 0..5, y 0..2, notch x 2..3, y 1..2) and a bar (y 2..3) laid on
// it: they share (0,2)-(1,2)-(2,2) and (3,2)-(4,2)-(5,2), and the union has a hole.
const Ring kU = {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {3, 1}, {3, 2},
                 {4, 2}, {5, 2}, {5, 1}, {5, 0}, {4, 0}, {3, 0}, {2, 0}, {1, 0}};
const Ring kBar = {{0, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3},
                   {5, 3}, {5, 2}, {4, 2}, {3, 2}, {2, 2}, {1, 2}};
const Ring kUnionOutline = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}, {3, 3}, {4, 3},
                            {5, 3}, {5, 2}, {5, 1}, {5, 0}, {4, 0}, {3, 0}, {2, 0}, {1, 0}};

// A unit square whose right side bulges into its neighbour between (1,1) and (1,0.5), and
// that neighbour, its left side split at (1,0.5): they share the side (1,0)-(1,0.5) and
// meet at (1,1), and the bulge crosses into b. So do leaf outlines that the exact areas'
// motion has drawn into slivers along their neighbours.
const Ring kSliverSquare = {{0, 0}, {0, 1}, {1, 1}, {1.1f, 0.6f}, {1, 0.5f}, {1, 0}};
const Ring kSplitRightSquare = {{1, 0}, {1, 0.5f}, {1, 1}, {2, 1}, {2, 0}};
const Ring kTwoByOne = {{0, 0}, {0, 1}, {1, 1}, {2, 1}, {2, 0}, {1, 0}};

// Two wedges whose tips share the side (1,0.5)-(1,0.5002), shorter than FLOAT_ERROR.
const Ring kLeftWedge = {{0, 0}, {0, 1}, {1, 0.5002f}, {1, 0.5f}};
const Ring kRightWedge = {{1, 0.5f}, {1, 0.5002f}, {2, 1}, {2, 0}};
const Ring kWedges = {{0, 0}, {0, 1}, {1, 0.5002f}, {2, 1}, {2, 0}, {1, 0.5f}};

//! The ring read from position `start` on.
Ring startingAt(const Ring& ring, std::size_t start) {
  Ring out(ring.begin() + static_cast<std::ptrdiff_t>(start), ring.end());
  out.insert(out.end(), ring.begin(), ring.begin() + static_cast<std::ptrdiff_t>(start));
  return out;
}

Ring translated(const Ring& ring, float dx, float dy) {
  Ring out = ring;
  for (Coord& p : out) p = Coord(p.x + dx, p.y + dy, p.z);
  return out;
}

bool contains(const Ring& ring, const Coord& p) {
  return std::any_of(ring.begin(), ring.end(),
                     [&](const Coord& q) { return syb::exactlyEqual(p, q); });
}

struct MergeCase {
  std::string name;
  Ring a;
  Ring b;
  Ring expected;
};

TEST(MergePolygon, OutcomesOfTheUsualConfigurations) {
  const std::vector<MergeCase> cases = {
      {"shared chain of two sides", kLeftColumn, kRightColumn, kTwoByTwo},
      // a[0] lies inside the shared chain and is deleted: the walk starts elsewhere.
      {"shared chain, a starting inside it", startingAt(kLeftColumn, 4), kRightColumn, kTwoByTwo},
      {"exactly one shared side",
       kLeftSquare,
       kRightSquare,
       {{0, 0}, {0, 1}, {1, 1}, {2, 1}, {2, 0}, {1, 0}}},
      {"disjoint", kLeftSquare, translated(kLeftSquare, 5, 5), kLeftSquare},
      {"touching at one corner", kLeftSquare, translated(kLeftSquare, 1, 1), kLeftSquare},
      {"touching at a's first point", startingAt(kLeftSquare, 2), translated(kLeftSquare, 1, 1),
       startingAt(kLeftSquare, 2)},
      {"two shared chains, walk starting on the outline", kU, kBar, kUnionOutline},
      // The walk from a[4] goes round the hole; the union's outline is taken instead.
      {"two shared chains, walk starting on the hole", startingAt(kU, 4), kBar, kUnionOutline},
      {"a sliver of a crossing into b", kSliverSquare, kSplitRightSquare, kTwoByOne},
      // The shared side is shorter than the tolerance: placed, the rings touch at a point.
      {"sharing a side shorter than the tolerance", kLeftWedge, kRightWedge, kWedges},
      {"a empty", {}, kRightSquare, kRightSquare},
      {"b empty", kLeftSquare, {}, kLeftSquare},
      {"both empty", {}, {}, {}},
  };
  for (const MergeCase& c : cases) {
    const Ring merged = mergePolygon(c.a, c.b);
    EXPECT_TRUE(isSameRing(merged, c.expected)) << c.name;
    EXPECT_LE(twiceSignedArea(merged), 0.0) << c.name << ": " << describe(merged);
  }
}

TEST(MergePolygon, SharedSideLeavesSixPoints) {
  const Ring merged = mergePolygon(kLeftSquare, kRightSquare);
  ASSERT_EQ(merged.size(), 6u) << describe(merged);
  for (const Coord& corner : {Coord(0, 0), Coord(0, 1), Coord(2, 1), Coord(2, 0)})
    EXPECT_TRUE(contains(merged, corner)) << corner << " in " << describe(merged);
  // The ends of the former shared side stay, but are no longer joined.
  const auto bottom = std::find_if(merged.begin(), merged.end(), [](const Coord& p) {
    return syb::exactlyEqual(p, Coord(1, 0));
  });
  const auto top = std::find_if(merged.begin(), merged.end(),
                                [](const Coord& p) { return syb::exactlyEqual(p, Coord(1, 1)); });
  ASSERT_NE(bottom, merged.end());
  ASSERT_NE(top, merged.end());
  const auto gap = std::abs(bottom - top);
  EXPECT_TRUE(gap != 1 && gap != 5) << describe(merged);
}

TEST(MergePolygon, ChainOfThreeSidesCollapsesToItsEnds) {
  const Ring left = {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {1, 2}, {1, 1}, {1, 0}};
  const Ring right = {{1, 0}, {1, 1}, {1, 2}, {1, 3}, {2, 3}, {2, 2}, {2, 1}, {2, 0}};
  const Ring merged = mergePolygon(left, right);
  EXPECT_TRUE(isSameRing(
      merged, {{0, 0}, {0, 1}, {0, 2}, {0, 3}, {1, 3}, {2, 3}, {2, 2}, {2, 1}, {2, 0}, {1, 0}}));
  EXPECT_FALSE(contains(merged, Coord(1, 1)));
  EXPECT_FALSE(contains(merged, Coord(1, 2)));
}

TEST(MergePolygon, PointsWithinToleranceAreOnePointPlacedAtA) {
  // b's copies of the shared side are off by 2e-4 in x and y, inside FLOAT_ERROR.
  const float off = 2e-4f;
  const Ring right = {{1 + off, -off}, {1 - off, 1 + off}, {2, 1}, {2, 0}};
  const Ring merged = mergePolygon(kLeftSquare, right);
  EXPECT_TRUE(isSameRing(merged, {{0, 0}, {0, 1}, {1, 1}, {2, 1}, {2, 0}, {1, 0}}))
      << "positions must be a's";
}

TEST(MergePolygon, PointsBeyondToleranceStayApart) {
  // 1e-3 is beyond FLOAT_ERROR: nothing is shared, so b is dropped.
  const float off = 1e-3f;
  const Ring right = {{1 + off, 0}, {1 + off, 1}, {2, 1}, {2, 0}};
  EXPECT_TRUE(isSameRing(mergePolygon(kLeftSquare, right), kLeftSquare));
}

}  // namespace
}  // namespace landweave
