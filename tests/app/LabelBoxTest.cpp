/*
 * Checks the geometry behind label placing: whether two boxes overlap, whether a box lies within a
 * polygon, and how far a turned box reaches along x and y. Two helpers build the boxes from a
 * centre, a unit direction and half sizes, so a box 4 wide is given as 2. Overlap and containment
 * run as tables of named cases, and the bounds have a test of their own.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "app/LabelBox.h"

namespace landweave {
namespace {

LabelBox level(double x, double y, double halfLength, double halfHeight) {
  return {{x, y}, {1, 0}, halfLength, halfHeight};
}

// The direction is a unit vector from the angle, so the half sizes keep their scale. At 90 degrees
// the cosine is only nearly zero, which makes the box a hair off upright.
LabelBox turned(double x, double y, double degrees, double halfLength, double halfHeight) {
  const double radians = degrees * 3.14159265358979323846 / 180;
  return {{x, y}, {std::cos(radians), std::sin(radians)}, halfLength, halfHeight};
}

struct OverlapCase {
  const char* name;
  LabelBox a, b;
  bool overlap;
};

class LabelBoxOverlap : public testing::TestWithParam<OverlapCase> {};

// Swapping the arguments must not change the answer, whichever box is the turned one.
TEST_P(LabelBoxOverlap, AgreesBothWays) {
  const OverlapCase& c = GetParam();
  EXPECT_EQ(overlap(c.a, c.b), c.overlap);
  EXPECT_EQ(overlap(c.b, c.a), c.overlap);
}

// Sharing an edge is no overlap: boxes of half length 2 at x 0 and 4 meet at x = 2. At 3.999 the
// second starts at 1.999, and they overlap.
INSTANTIATE_TEST_SUITE_P(
    LabelBox, LabelBoxOverlap,
    testing::Values(
        OverlapCase{"apart", level(0, 0, 2, 1), level(10, 0, 2, 1), false},
        OverlapCase{"touching_sides", level(0, 0, 2, 1), level(4, 0, 2, 1), false},
        OverlapCase{"a_hair_over", level(0, 0, 2, 1), level(3.999, 0, 2, 1), true},
        OverlapCase{"one_inside_the_other", level(0, 0, 10, 5), level(1, 1, 1, 1), true},
        OverlapCase{"crossing", level(0, 0, 5, 0.5), turned(0, 0, 90, 5, 0.5), true},
        // Their bounds overlap, the boxes do not: the diagonal one passes the corner.
        OverlapCase{"bounds_only", level(0, 0, 1, 1), turned(2.6, 2.6, -45, 3, 0.2), false},
        OverlapCase{"diagonal_through_corner", level(0, 0, 1, 1), turned(1.1, 1.1, -45, 3, 0.2),
                    true}),
    [](const testing::TestParamInfo<OverlapCase>& info) { return info.param.name; });

// An L-shaped ring, y down:
//   (0,0) +------+ (4,0)
//         |      |
//         |      + (4,4) ------+ (10,4)
//         |                    |
//   (0,8) +--------------------+ (10,8)
const std::vector<MapPoint> lShape{{0, 0}, {4, 0}, {4, 4}, {10, 4}, {10, 8}, {0, 8}};

struct InsideCase {
  const char* name;
  LabelBox box;
  bool inside;
};

class LabelBoxInside : public testing::TestWithParam<InsideCase> {};

TEST_P(LabelBoxInside, ChecksCornersAndSides) {
  EXPECT_EQ(inside(GetParam().box, lShape), GetParam().inside);
}

// The upright box in the stem spans x 1 to 3 and y 0.5 to 5.5, crossing into the foot without
// leaving the ring.
INSTANTIATE_TEST_SUITE_P(
    LabelBox, LabelBoxInside,
    testing::Values(InsideCase{"in_the_foot", level(5, 6, 4, 1), true},
                    InsideCase{"in_the_stem", turned(2, 3, 90, 2.5, 1), true},
                    InsideCase{"corner_outside", level(5, 3.5, 1, 1), false},
                    // All four corners lie inside, but the notch's corner pokes into the box.
                    InsideCase{"notch_corner_inside", turned(5, 4, 33.69, 3.6, 0.6), false},
                    InsideCase{"nearly_filling_the_foot", level(5, 6, 4.9, 1.9), true},
                    InsideCase{"wholly_outside", level(20, 20, 1, 1), false}),
    [](const testing::TestParamInfo<InsideCase>& info) { return info.param.name; });

TEST(LabelBox, BoundsHoldEveryCorner) {
  const LabelBox box = turned(3, -2, 30, 4, 1);
  const Bounds bounds = boundsOf(box);
  for (const MapPoint& corner : box.corners()) {
    // The slack absorbs rounding in the corners' sines and cosines.
    EXPECT_GE(corner.x, bounds.minX - 1e-12);
    EXPECT_LE(corner.x, bounds.maxX + 1e-12);
    EXPECT_GE(corner.y, bounds.minY - 1e-12);
    EXPECT_LE(corner.y, bounds.maxY + 1e-12);
  }
  // And touch them: the bounds are tight.
  EXPECT_NEAR(bounds.maxX - bounds.minX, 2 * (4 * std::cos(0.5236) + 1 * std::sin(0.5236)), 1e-3);
}

}  // namespace
}  // namespace landweave
