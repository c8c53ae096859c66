#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "app/ViewerPayload.h"
#include "tests/app/SampleMap.h"
#include "tests/app/ViewerPayloadReader.h"

namespace landweave {
namespace {

using test::DecodedPayload;
using test::DecodedPoint;
using test::readPayload;

//! The map position a decoded point stands for.
MapPoint mapPosition(const DecodedPayload& payload, const DecodedPoint& p) {
  return {payload.left + double(p.x) * payload.unit, payload.top - double(p.y) * payload.unit};
}

void expectPointsNear(const DecodedPayload& payload, const std::vector<DecodedPoint>& decoded,
                      const std::vector<MapPoint>& original) {
  ASSERT_EQ(decoded.size(), original.size());
  for (std::size_t k = 0; k < decoded.size(); ++k) {
    const MapPoint p = mapPosition(payload, decoded[k]);
    // Rounding to the nearest quantum moves a point by half a quantum at most.
    EXPECT_NEAR(p.x, original[k].x, payload.unit / 2 + 1e-9) << "point " << k;
    EXPECT_NEAR(p.y, original[k].y, payload.unit / 2 + 1e-9) << "point " << k;
  }
}

MapData texturedSample() {
  MapData map = test::sampleMap();
  // World's band: the first triangle's second corner on the outline, the second's on the
  // inner edge. Land's band has no texture, as when the layout wrote no rendering data.
  map.regions[0].bandTexCoords = {0, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1};
  return map;
}

TEST(ViewerPayload, RoundTripKeepsTreeNamesWeightsAndGeometryWithinHalfAQuantum) {
  const MapData map = texturedSample();
  const DecodedPayload payload = readPayload(encodeViewerPayload(map));

  EXPECT_DOUBLE_EQ(payload.unit, 100.0 / double(kViewerQuanta));
  EXPECT_DOUBLE_EQ(payload.left, 0);
  EXPECT_DOUBLE_EQ(payload.top, 100);
  EXPECT_EQ(payload.width, std::uint64_t(kViewerQuanta));
  EXPECT_EQ(payload.height, std::uint64_t(kViewerQuanta));
  ASSERT_EQ(payload.regions.size(), map.regions.size());
  for (std::size_t i = 0; i < map.regions.size(); ++i) {
    SCOPED_TRACE(map.regions[i].name);
    const MapRegion& original = map.regions[i];
    const test::DecodedRegion& region = payload.regions[i];
    EXPECT_EQ(region.parentDistance,
              original.parent < 0 ? 0u : i - static_cast<std::size_t>(original.parent));
    EXPECT_EQ(region.leaf, original.leaf);
    EXPECT_EQ(region.name, original.name);
    EXPECT_EQ(region.weight, original.weight);
    expectPointsNear(payload, region.polygon, original.polygon);
    // Leaves' bands stay out of the page.
    expectPointsNear(payload, region.band,
                     original.leaf ? std::vector<MapPoint>{} : original.bandTriangles);
    expectPointsNear(payload, region.label, original.labelPath);
    if (!original.labelPath.empty()) {
      EXPECT_NEAR(region.labelSize * payload.unit, original.labelSizes.front(), payload.unit);
    }
  }
  EXPECT_EQ(payload.regions[0].bandInner, (std::vector<bool>{false, true}));
  EXPECT_EQ(payload.regions[1].bandInner, (std::vector<bool>{false, false}));
}

TEST(ViewerPayload, YPointsDownFromTheTopEdge) {
  const DecodedPayload payload = readPayload(encodeViewerPayload(test::sampleMap()));
  // North (y 50 to 100 on the map) lies in the upper half of the page.
  for (const DecodedPoint& p : payload.regions[2].polygon)
    EXPECT_LE(p.y, std::int64_t(kViewerQuanta / 2));
  for (const DecodedPoint& p : payload.regions[3].polygon)
    EXPECT_GE(p.y, std::int64_t(kViewerQuanta / 2));
}

TEST(ViewerPayload, SharedCornersAreSentOnce) {
  const MapData map = test::sampleMap();
  const DecodedPayload payload = readPayload(encodeViewerPayload(map));
  // The polygons' eight distinct lattice points.
  EXPECT_EQ(payload.newVertices, 8u);
  // The bands' corners on the outline are the region's own polygon points; only the inner
  // border corners are new: (2,98) (2,2) for World, (1,99) (49,1) for Land.
  EXPECT_EQ(payload.regions[0].bandPoints, 2u);
  EXPECT_EQ(payload.regions[1].bandPoints, 2u);

  // The same map with every region drawn twice as often costs no new position.
  MapData doubled = map;
  for (MapRegion& region : doubled.regions) {
    const auto polygon = region.polygon;
    region.polygon.insert(region.polygon.end(), polygon.begin(), polygon.end());
    const auto band = region.bandTriangles;
    region.bandTriangles.insert(region.bandTriangles.end(), band.begin(), band.end());
  }
  const DecodedPayload again = readPayload(encodeViewerPayload(doubled));
  EXPECT_EQ(again.newVertices, payload.newVertices);
  EXPECT_EQ(again.positionBytes, payload.positionBytes);
  EXPECT_EQ(again.bandPointBytes, payload.bandPointBytes);
  EXPECT_EQ(again.regions[0].band.size(), 2 * payload.regions[0].band.size());
}

TEST(ViewerPayload, CarriesTheBandsMeanWidth) {
  const DecodedPayload payload = readPayload(encodeViewerPayload(test::sampleMap()));
  // World's two band triangles cover 100 + 96 square units along an outline of 400 units.
  EXPECT_NEAR(double(payload.regions[0].bandWidth) * payload.unit, 196.0 / 400.0, payload.unit);
  // Land's: 50 + 50 along 300.
  EXPECT_NEAR(double(payload.regions[1].bandWidth) * payload.unit, 100.0 / 300.0, payload.unit);
  EXPECT_EQ(payload.regions[2].bandWidth, 0u);
}

struct DroppedCase {
  const char* label;
  void (*spoil)(MapRegion&);
  std::size_t polygonPoints, bandCorners, labelPoints;
};

std::ostream& operator<<(std::ostream& out, const DroppedCase& c) { return out << c.label; }

class ViewerPayloadDrops : public ::testing::TestWithParam<DroppedCase> {};

TEST_P(ViewerPayloadDrops, WhatCannotBeDrawnAndKeepsTheRest) {
  MapData map = test::sampleMap();
  GetParam().spoil(map.regions[1]);  // Land, an inner region with band and label
  const DecodedPayload payload = readPayload(encodeViewerPayload(map));
  ASSERT_EQ(payload.regions.size(), map.regions.size());
  EXPECT_EQ(payload.regions[1].polygon.size(), GetParam().polygonPoints);
  EXPECT_EQ(payload.regions[1].band.size(), GetParam().bandCorners);
  EXPECT_EQ(payload.regions[1].label.size(), GetParam().labelPoints);
  EXPECT_EQ(payload.regions[1].name, "Land & <Sea>");
  EXPECT_EQ(payload.regions[2].polygon.size(), 4u);
}

constexpr double nan = std::numeric_limits<double>::quiet_NaN();

INSTANTIATE_TEST_SUITE_P(
    ViewerPayload, ViewerPayloadDrops,
    ::testing::Values(
        DroppedCase{"nothing", [](MapRegion&) {}, 4, 6, 3},
        // The band is read against the polygon's points: without a polygon, no band.
        DroppedCase{"polygon_not_finite", [](MapRegion& r) { r.polygon[2].x = nan; }, 0, 0, 3},
        DroppedCase{"band_not_finite", [](MapRegion& r) { r.bandTriangles[4].y = nan; }, 4, 0, 3},
        DroppedCase{"label_not_finite", [](MapRegion& r) { r.labelPath[1].y = nan; }, 4, 6, 0},
        DroppedCase{"label_size_not_finite",
                    [](MapRegion& r) {
                      r.labelSizes = {nan, nan, nan};
                    },
                    4, 6, 0},
        DroppedCase{"label_without_sizes", [](MapRegion& r) { r.labelSizes.clear(); }, 4, 6, 0},
        DroppedCase{"label_of_one_point", [](MapRegion& r) { r.labelPath.resize(1); }, 4, 6, 0}),
    [](const auto& info) { return std::string(info.param.label); });

TEST(ViewerPayload, AnEmptyMapIsAValidPayload) {
  const DecodedPayload payload = readPayload(encodeViewerPayload(MapData{}));
  EXPECT_TRUE(payload.regions.empty());
  EXPECT_EQ(payload.width, 0u);
}

TEST(ViewerPayload, IsDeterministic) {
  EXPECT_EQ(encodeViewerPayload(texturedSample()), encodeViewerPayload(texturedSample()));
}

}  // namespace
}  // namespace landweave
