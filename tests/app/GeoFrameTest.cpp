/*
 * Checks how a box grown point by point turns into a frame of one scale and a shift. The points go
 * through boxOf into a MapBox, fitGeoFrame derives the frame from that box and an extent, and
 * apply maps single points for comparison.
 */
#include <gtest/gtest.h>

#include "app/GeoFrame.h"

namespace landweave {
namespace {

MapBox boxOf(std::initializer_list<MapPoint> points) {
  MapBox box;
  for (const MapPoint& p : points) box.add(p);
  return box;
}

TEST(GeoFrame, CentresTheBoxAndStretchesItsLongerSideToTheExtent) {
  // 400 wide, 100 high, centred on (300, -50).
  const MapBox box = boxOf({{100, -20}, {500, -100}, {300, 0}});
  // The longer side, 400, must fill -10 to 10, so the scale is 20 / 400 = 0.05. The south-west
  // corner then lands at (100 - 300) * 0.05 = -10 and (-100 + 50) * 0.05 = -2.5.
  const GeoFrame frame = fitGeoFrame(box, 10);
  EXPECT_DOUBLE_EQ(frame.scale, 0.05);
  const MapPoint southWest = frame.apply({100, -100});
  const MapPoint northEast = frame.apply({500, 0});
  EXPECT_NEAR(southWest.x, -10, 1e-12);
  EXPECT_NEAR(southWest.y, -2.5, 1e-12);
  EXPECT_NEAR(northEast.x, 10, 1e-12);
  EXPECT_NEAR(northEast.y, 2.5, 1e-12);
  // Up stays north.
  EXPECT_GT(frame.apply({300, 0}).y, frame.apply({300, -1}).y);
}

TEST(GeoFrame, TheTallerSideDecidesTooAndTheExtentScales) {
  const GeoFrame frame = fitGeoFrame(boxOf({{0, 0}, {10, 40}}), 2);
  EXPECT_DOUBLE_EQ(frame.scale, 0.1);
  EXPECT_NEAR(frame.apply({10, 40}).x, 0.5, 1e-12);
  EXPECT_NEAR(frame.apply({10, 40}).y, 2, 1e-12);
}

TEST(GeoFrame, ABoxOfNoSizeIsOnlyCentred) {
  const GeoFrame frame = fitGeoFrame(boxOf({{7, 3}}), 10);
  EXPECT_EQ(frame.scale, 1);
  EXPECT_EQ(frame.apply({7, 3}).x, 0);
  EXPECT_EQ(frame.apply({7, 3}).y, 0);
  // An empty box has no centre to shift by, so points pass through unchanged.
  const GeoFrame none = fitGeoFrame(MapBox{}, 10);
  EXPECT_EQ(none.apply({7, 3}).x, 7);
}

TEST(MapBox, GrowsWithEveryPoint) {
  const MapBox box = boxOf({{1, 2}, {-3, 5}, {0, -4}});
  EXPECT_FALSE(box.empty);
  EXPECT_EQ(box.minX, -3);
  EXPECT_EQ(box.maxX, 1);
  EXPECT_EQ(box.minY, -4);
  EXPECT_EQ(box.maxY, 5);
  EXPECT_TRUE(MapBox{}.empty);
}

}  // namespace
}  // namespace landweave
