#include <gtest/gtest.h>

#include <cmath>

#include "app/LabelPlacement.h"
#include "tests/app/SampleMap.h"

namespace landweave {
namespace {

using test::region;

std::vector<MapPoint> rectangle(double x0, double y0, double x1, double y1) {
  return {{x0, y0}, {x0, y1}, {x1, y1}, {x1, y0}};
}

MapRegion withPath(MapRegion r, std::vector<MapPoint> path, double halfHeight) {
  r.labelSizes.assign(path.size(), halfHeight);
  r.labelPath = std::move(path);
  return r;
}

const PlacedLabel* labelOf(const LabelPlan& plan, std::size_t regionIndex) {
  for (const PlacedLabel& label : plan.labels)
    if (label.region == regionIndex) return &label;
  return nullptr;
}

// A root holding one inner region A (0..100 square, map units; the frame makes that 1000
// drawing units) with the leaves C (x 0..60) and D (x 60..100). A's label path runs through
// the middle of C's, at (30, 50): drawing units (320, 520).
MapData crowdedMap() {
  MapData map;
  map.regions.push_back(region("r", "Root", -1, 0, false, rectangle(0, 0, 100, 100)));
  map.regions.push_back(withPath(region("a", "AAAA", 0, 1, false, rectangle(0, 0, 100, 100)),
                                 {{10, 50}, {50, 50}}, 1));
  map.regions.push_back(
      withPath(region("c", "Cee", 1, 2, true, rectangle(0, 0, 60, 100)), {{5, 50}, {55, 50}}, 10));
  map.regions.push_back(region("d", "", 1, 2, true, rectangle(60, 0, 100, 100)));
  map.regions[2].area = 6000;
  map.regions[3].area = 4000;
  return map;
}

TEST(PlaceLabels, PlacesInnerLabelsFirstAndCountsOnlyNamedRegionsBelowTheRoot) {
  const MapData map = crowdedMap();
  const TextMeasure measure;
  const LabelPlan plan = placeLabels(map, MapFrame(map), measure);
  ASSERT_EQ(plan.labels.size(), 2u);
  EXPECT_EQ(plan.labels[0].region, 1u);
  EXPECT_TRUE(plan.labels[0].inner);
  EXPECT_EQ(plan.labels[1].region, 2u);
  EXPECT_FALSE(plan.labels[1].inner);
  // The root is the title and D has no name: neither is a candidate.
  EXPECT_EQ(plan.tally.drawn, 2u);
  EXPECT_EQ(plan.tally.dropped, 0u);
}

TEST(PlaceLabels, MovesALabelAlongItsPathBeforeShrinkingIt) {
  const MapData map = crowdedMap();
  const TextMeasure measure;
  const LabelPlan plan = placeLabels(map, MapFrame(map), measure);
  const PlacedLabel* inner = labelOf(plan, 1);
  const PlacedLabel* leaf = labelOf(plan, 2);
  ASSERT_NE(inner, nullptr);
  ASSERT_NE(leaf, nullptr);
  // The inner label holds the middle of its path.
  EXPECT_NEAR(inner->box.centre.x, 320, 1e-9);
  EXPECT_NEAR(inner->box.centre.y, 520, 1e-9);
  // The leaf's label keeps its largest size and leaves the middle it shares with A's label.
  EXPECT_DOUBLE_EQ(leaf->fontSize, LabelPlacementOptions{}.maxLeafFontSize);
  EXPECT_NEAR(leaf->box.centre.y, 520, 1e-9);
  EXPECT_GT(std::abs(leaf->box.centre.x - 320), inner->box.halfLength + leaf->box.halfLength);
  EXPECT_FALSE(overlap(inner->box, leaf->box));
}

TEST(PlaceLabels, ShrinksALabelThatIsTooLongForItsRegion) {
  // A region 1000 by 100 drawing units whose label path overshoots it on both sides: the
  // label as long as the path does not fit, two steps smaller it does.
  const std::string name(80, 'x');
  MapData map;
  map.regions.push_back(region("r", "", -1, 0, false, rectangle(0, 0, 100, 10)));
  map.regions.push_back(
      withPath(region("a", name, 0, 1, true, rectangle(0, 0, 100, 10)), {{-10, 5}, {110, 5}}, 5));
  const TextMeasure measure;
  const LabelPlan plan = placeLabels(map, MapFrame(map), measure);
  ASSERT_EQ(plan.labels.size(), 1u);
  const double preferred = 1200 / measure.measure(name, false).width;
  ASSERT_LT(preferred, LabelPlacementOptions{}.maxLeafFontSize);
  // Sizes go in hundredths, as the picture writes them.
  EXPECT_NEAR(plan.labels[0].fontSize, std::floor(preferred * 0.85 * 0.85 * 100) / 100, 1e-9);
  EXPECT_LE(2 * plan.labels[0].box.halfLength, 1000);
}

struct MinimumCase {
  const char* name;
  double regionSide;  //!< of a square leaf, in drawing units
  double minFontSize;
  bool drawn;
};

void PrintTo(const MinimumCase& c, std::ostream* out) { *out << c.name; }

class PlaceLabelsMinimum : public testing::TestWithParam<MinimumCase> {};

TEST_P(PlaceLabelsMinimum, DrawsNothingSmallerThanTheMinimum) {
  const MinimumCase& c = GetParam();
  // A large leaf fixes the frame (1000 units for 100 map units); the small one is beside it.
  const double side = c.regionSide / 10;
  MapData map;
  map.regions.push_back(region("r", "", -1, 0, false, rectangle(0, 0, 100, 100)));
  map.regions.push_back(region("big", "", 0, 1, true, rectangle(0, 0, 50, 100)));
  map.regions.push_back(
      region("small", "Placename", 0, 1, true, rectangle(60, 60, 60 + side, 60 + side)));
  LabelPlacementOptions options;
  options.minFontSize = c.minFontSize;
  const TextMeasure measure;
  const LabelPlan plan = placeLabels(map, MapFrame(map), measure, options);
  EXPECT_EQ(plan.tally.drawn + plan.tally.dropped, 1u);
  ASSERT_EQ(plan.labels.size(), c.drawn ? 1u : 0u);
  if (c.drawn) {
    EXPECT_GE(plan.labels[0].fontSize, c.minFontSize);
  } else {
    EXPECT_EQ(plan.tally.dropped, 1u);
  }
}

// "Placename" is about 5.4 em wide.
INSTANTIATE_TEST_SUITE_P(PlaceLabels, PlaceLabelsMinimum,
                         testing::Values(MinimumCase{"fits_large", 200, 7, true},
                                         MinimumCase{"too_narrow_at_seven", 30, 7, false},
                                         MinimumCase{"fits_at_four", 30, 4, true},
                                         MinimumCase{"lower_than_one_line", 6, 4, false}),
                         [](const testing::TestParamInfo<MinimumCase>& info) {
                           return info.param.name;
                         });

TEST(PlaceLabels, KeepsALeafLabelInsideItsRegionEvenWhenItsPathLeavesIt) {
  // The leaf's label path runs out of its region to the right; the label stays inside.
  MapData map;
  map.regions.push_back(region("r", "", -1, 0, false, rectangle(0, 0, 100, 100)));
  map.regions.push_back(withPath(region("a", "Westland", 0, 1, true, rectangle(0, 0, 40, 100)),
                                 {{10, 50}, {90, 50}}, 5));
  map.regions.push_back(region("b", "", 0, 1, true, rectangle(40, 0, 100, 100)));
  const TextMeasure measure;
  const MapFrame frame(map);
  const LabelPlan plan = placeLabels(map, frame, measure);
  ASSERT_EQ(plan.labels.size(), 1u);
  std::vector<MapPoint> ring;
  for (const MapPoint& p : map.regions[1].polygon) ring.push_back(frame(p));
  EXPECT_TRUE(inside(plan.labels[0].box, ring));
  EXPECT_LT(plan.labels[0].box.centre.x, 420);
}

TEST(PlaceLabels, GivesTheSamePlanForTheSameMap) {
  const MapData map = test::sampleMap();
  const TextMeasure measure;
  const LabelPlan first = placeLabels(map, MapFrame(map), measure);
  const LabelPlan second = placeLabels(map, MapFrame(map), measure);
  ASSERT_EQ(first.labels.size(), second.labels.size());
  for (std::size_t k = 0; k < first.labels.size(); ++k) {
    EXPECT_EQ(first.labels[k].region, second.labels[k].region);
    EXPECT_EQ(first.labels[k].fontSize, second.labels[k].fontSize);
    EXPECT_EQ(first.labels[k].box.centre.x, second.labels[k].box.centre.x);
  }
}

}  // namespace
}  // namespace landweave
