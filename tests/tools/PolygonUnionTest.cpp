#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "tools/PolygonTestSupport.h"
#include "tools/PolygonUnion.h"

namespace landweave {
namespace {

using polygontest::describe;
using polygontest::isSameRing;
using polygontest::Ring;
using syb::Coord;

// Clockwise with the y axis up.
const Ring kLeftColumn = {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {1, 1}, {1, 0}};
const Ring kRightColumn = {{1, 0}, {1, 1}, {1, 2}, {2, 2}, {2, 1}, {2, 0}};
const Ring kTwoByTwo = {{0, 0}, {0, 1}, {0, 2}, {1, 2}, {2, 2}, {2, 1}, {2, 0}, {1, 0}};

struct OutlineCase {
  std::string name;
  Ring a;
  Ring b;
  std::optional<Ring> expected;
};

TEST(OverlayOutline, OuterRingOfTheUnionWithTheInputsPoints) {
  const Ring farSquare = {{5, 5}, {5, 6}, {6, 6}, {6, 5}};
  const Ring cornerSquare = {{1, 2}, {1, 3}, {2, 3}, {2, 2}};
  // b running the other way, with a repeated point and a spike out of (2,1) and back.
  const Ring oddRight = {{2, 0}, {2, 1}, {2.5f, 1.5f}, {2, 1}, {2, 2},
                         {2, 2}, {1, 2}, {1, 1},       {1, 0}};
  // a bar over both columns and a U under them: the union closes a hole, left out.
  const Ring bar = {{0, 2}, {0, 3}, {2, 3}, {2, 2}, {1, 2}};
  const Ring u = {{0, 0}, {0, 2}, {1, 2}, {1, 1}, {1.5f, 1}, {1.5f, 2}, {2, 2}, {2, 0}};
  const std::vector<OutlineCase> cases = {
      // The points along the straight sides, (0,1), (2,1) and the ends of the shared chain
      // on the outline, come back although the overlay leaves them out.
      {"columns sharing a chain", kLeftColumn, kRightColumn, kTwoByTwo},
      {"b against the sense, with a repeated point and a spike", kLeftColumn, oddRight, kTwoByTwo},
      {"around a hole", u, bar, Ring{{0, 0}, {0, 2}, {0, 3}, {2, 3}, {2, 2}, {2, 0}}},
      {"disjoint", kLeftColumn, farSquare, std::nullopt},
      {"touching at a corner", kLeftColumn, cornerSquare, std::nullopt},
      {"a with too few points", {{0, 0}, {0, 1}}, kRightColumn, std::nullopt},
  };
  for (const OutlineCase& c : cases) {
    const std::optional<Ring> outline = overlayOutline(c.a, c.b);
    ASSERT_EQ(outline.has_value(), c.expected.has_value()) << c.name;
    if (outline) {
      EXPECT_TRUE(isSameRing(*outline, *c.expected)) << c.name << ": " << describe(*outline);
    }
  }
}

TEST(OverlayOutline, KeepsTheInputsZAndGivesCrossingPointsNone) {
  // Two overlapping squares: the outline's corners are theirs (z 1 and 2) but for the two
  // points where their sides cross.
  const Ring a = {{0, 0, 1}, {0, 2, 1}, {2, 2, 1}, {2, 0, 1}};
  const Ring b = {{1, 1, 2}, {1, 3, 2}, {3, 3, 2}, {3, 1, 2}};
  const std::optional<Ring> outline = overlayOutline(a, b);
  ASSERT_TRUE(outline);
  EXPECT_TRUE(isSameRing(
      *outline,
      {{0, 0, 1}, {0, 2, 1}, {1, 2, 0}, {1, 3, 2}, {3, 3, 2}, {3, 1, 2}, {2, 1, 0}, {2, 0, 1}}))
      << describe(*outline);
}

}  // namespace
}  // namespace landweave
