/*
 * Grows a box point by point from its invalid start and checks that index 0 holds the minimum
 * corner and index 1 the maximum. Corners are compared with exactlyEqual because they are input
 * coordinates taken over unchanged, while sizes and centres of the table's cases get a float
 * tolerance because they come from arithmetic. The last tests set both corners directly, by
 * constructor or by index, without expand.
 */
#include <gtest/gtest.h>

#include <vector>

#include "host/BoundingBox.h"

namespace syb {
namespace {

TEST(BoundingBox, StartsInvalidAndOnePointMakesItValid) {
  BoundingBox box;
  EXPECT_FALSE(box.isValid());
  box.expand({2, -3, 4});
  ASSERT_TRUE(box.isValid());
  EXPECT_TRUE(exactlyEqual(box[0], Coord(2, -3, 4)));
  EXPECT_TRUE(exactlyEqual(box[1], Coord(2, -3, 4)));
  EXPECT_EQ(box.width(), 0);
  EXPECT_EQ(box.height(), 0);
  EXPECT_EQ(box.depth(), 0);
  EXPECT_TRUE(exactlyEqual(box.center(), Coord(2, -3, 4)));
}

TEST(BoundingBox, CornersFollowTheExtremesOfEachAxis) {
  // All points negative and then all positive: corners that started at 0 would show.
  struct Case {
    const char* name;
    std::vector<Coord> points;
    Coord min, max;
  };
  // In the mixed case the minimum (-1, -4, 0) takes x and z from the first point and y from the
  // second, so no input point is itself a corner and each axis has to be tracked alone.
  const Case cases[] = {
      {"negative", {{-5, -1, -2}, {-2, -8, -9}, {-3, -4, -1}}, {-5, -8, -9}, {-2, -1, -1}},
      {"positive", {{5, 1, 2}, {2, 8, 9}, {3, 4, 1}}, {2, 1, 1}, {5, 8, 9}},
      {"mixed", {{-1, 2, 0}, {3, -4, 0.5f}}, {-1, -4, 0}, {3, 2, 0.5f}},
  };
  for (const Case& c : cases) {
    BoundingBox box;
    for (const Coord& p : c.points) box.expand(p);
    EXPECT_TRUE(exactlyEqual(box[0], c.min)) << c.name << " " << box[0];
    EXPECT_TRUE(exactlyEqual(box[1], c.max)) << c.name << " " << box[1];
    EXPECT_FLOAT_EQ(box.width(), c.max.x - c.min.x) << c.name;
    EXPECT_FLOAT_EQ(box.height(), c.max.y - c.min.y) << c.name;
    EXPECT_FLOAT_EQ(box.depth(), c.max.z - c.min.z) << c.name;
    const Coord centre = box.center();
    EXPECT_FLOAT_EQ(centre.x, (c.min.x + c.max.x) / 2) << c.name;
    EXPECT_FLOAT_EQ(centre.y, (c.min.y + c.max.y) / 2) << c.name;
    EXPECT_FLOAT_EQ(centre.z, (c.min.z + c.max.z) / 2) << c.name;
  }
}

TEST(BoundingBox, TwoCornerConstructorSortsTheCorners) {
  // Only x and z arrive in the wrong order, so swapping the two corners as a whole would not pass;
  // each axis is sorted separately.
  const BoundingBox box(Coord(4, -1, 2), Coord(-2, 3, 0));
  EXPECT_TRUE(exactlyEqual(box[0], Coord(-2, -1, 0)));
  EXPECT_TRUE(exactlyEqual(box[1], Coord(4, 3, 2)));
}

TEST(BoundingBox, IndexedCornersAreWritable) {
  BoundingBox box;
  // Both corners must be written, since they replace the invalid start.
  box[0] = Coord(0, 0, 0);
  box[1] = Coord(2, 6, 1);
  EXPECT_TRUE(box.isValid());
  EXPECT_EQ(box.width(), 2);
  EXPECT_EQ(box.height(), 6);
  EXPECT_TRUE(exactlyEqual(box.min, Coord(0, 0, 0)));
  EXPECT_TRUE(exactlyEqual(box.max, Coord(2, 6, 1)));
}

}  // namespace
}  // namespace syb
