#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "maplayout/AxisLabel.h"
#include "maplayout/Contours.h"

namespace landweave {
namespace {

using syb::Coord;
using Polygon = std::vector<Coord>;

//! The rectangle of the given length and width centred on (cx, cy), turned by `angle`,
//! with extra points along its long sides so that it is not only four corners.
Polygon turnedRectangle(double cx, double cy, double length, double width, double angle) {
  const double c = std::cos(angle), s = std::sin(angle);
  Polygon ring;
  const auto put = [&](double x, double y) {
    ring.emplace_back(static_cast<float>(cx + c * x - s * y),
                      static_cast<float>(cy + s * x + c * y), 0.0f);
  };
  for (int k = 0; k <= 4; ++k) put(-length / 2 + length * k / 4, -width / 2);
  for (int k = 4; k >= 0; --k) put(-length / 2 + length * k / 4, width / 2);
  return ring;
}

struct AxisCase {
  const char* name;
  double angle;
  bool clockwise;
};

TEST(AxisLabel, ThinRectangleIsLabelledAlongItsLength) {
  // The same sliver, far from the origin, turned and in both orientations: the path runs
  // along its length through its centre, four fifths of it long, sized by half its width.
  for (const AxisCase& c :
       {AxisCase{"level", 0.0, false}, AxisCase{"turned", 0.5, false},
        AxisCase{"steep clockwise", 1.4, true}, AxisCase{"upright clockwise", M_PI / 2, true}}) {
    SCOPED_TRACE(c.name);
    Polygon ring = turnedRectangle(1000, -500, 10, 0.5, c.angle);
    if (c.clockwise) std::reverse(ring.begin(), ring.end());
    const auto label = axisLabel(ring, 1.0);
    ASSERT_TRUE(label);
    const double dx = label->to.x - label->from.x, dy = label->to.y - label->from.y;
    EXPECT_NEAR(std::hypot(dx, dy), 8.0, 1e-3);
    // Parallel to the long side, either way along it.
    EXPECT_NEAR(std::abs(dx * std::cos(c.angle) + dy * std::sin(c.angle)), 8.0, 1e-3);
    EXPECT_NEAR((label->from.x + label->to.x) / 2, 1000, 1e-3);
    EXPECT_NEAR((label->from.y + label->to.y) / 2, -500, 1e-3);
    EXPECT_NEAR(label->size, 0.25, 1e-4);
    EXPECT_TRUE(isInside(ring, label->from));
    EXPECT_TRUE(isInside(ring, label->to));
  }
}

TEST(AxisLabel, LongLabelTextGetsASmallerSize) {
  const auto label = axisLabel(turnedRectangle(0, 0, 10, 2, 0.3), 40.0);
  ASSERT_TRUE(label);
  // The path is 8 long: 40 characters fit at 0.2 each, less than half the width.
  EXPECT_NEAR(label->size, 0.2, 1e-4);
}

TEST(AxisLabel, CentroidOutsideTakesTheLongestStretchInside) {
  // A flat U: its centroid lies in the gap between its arms, and its long axis crosses
  // both arms and the gap; the path must lie in one arm, not across the gap.
  const Polygon u = {{0, 0}, {12, 0}, {12, 3}, {11, 3}, {11, 1}, {1, 1}, {1, 3}, {0, 3}};
  const auto label = axisLabel(u, 1.0);
  ASSERT_TRUE(label);
  EXPECT_TRUE(isInside(u, label->from));
  EXPECT_TRUE(isInside(u, label->to));
  const Coord middle((label->from.x + label->to.x) / 2, (label->from.y + label->to.y) / 2, 0);
  EXPECT_TRUE(isInside(u, middle));
  EXPECT_GT(std::hypot(label->to.x - label->from.x, label->to.y - label->from.y), 1.0);
}

TEST(AxisLabel, NoAreaGivesNothing) {
  EXPECT_FALSE(axisLabel({}, 1.0));
  EXPECT_FALSE(axisLabel({{0, 0}, {1, 1}}, 1.0));
  EXPECT_FALSE(axisLabel({{0, 0}, {1, 1}, {2, 2}, {3, 3}}, 1.0));
}

}  // namespace
}  // namespace landweave
