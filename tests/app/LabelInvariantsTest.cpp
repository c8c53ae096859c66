// End-to-end: the labels a static map shows, on real layouts. What is drawn must be legible:
// no label box on another, leaf labels inside their regions, inner labels inside their
// outlines, none below the minimum size; and the SVG draws exactly the labels placed.

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <cmath>
#include <set>
#include <sstream>

#include "app/LabelPlacement.h"
#include "app/MapDataBuilder.h"
#include "app/RegionColours.h"
#include "app/SvgWriter.h"
#include "tests/app/PipelineRun.h"

namespace landweave {
namespace {

namespace bg = boost::geometry;
using BgPoint = bg::model::d2::point_xy<double>;
using BgPolygon = bg::model::polygon<BgPoint, false, false>;  // either orientation, open

BgPolygon polygonOf(const std::vector<MapPoint>& ring) {
  BgPolygon polygon;
  for (const MapPoint& p : ring) bg::append(polygon.outer(), BgPoint(p.x, p.y));
  bg::correct(polygon);
  return polygon;
}

BgPolygon boxPolygon(const LabelBox& box) {
  const auto corners = box.corners();
  return polygonOf({corners.begin(), corners.end()});
}

struct MapCase {
  const char* name;
  TreeData (*tree)();
  int discretisation;
};

void PrintTo(const MapCase& c, std::ostream* out) { *out << c.name; }

TreeData twoThousandLeaves() { return test::randomTree(2000, 11); }

class LabelInvariants : public testing::TestWithParam<MapCase> {
 protected:
  static MapData layOut(const MapCase& c) {
    const test::PipelineRun run = test::runPipeline(c.tree(), true, c.discretisation);
    EXPECT_TRUE(run.ok);
    return buildMapData(run.tree, run.built);
  }
};

TEST_P(LabelInvariants, DrawnLabelsAreLegibleAndApart) {
  const MapData map = layOut(GetParam());
  ASSERT_FALSE(map.regions.empty());
  const MapFrame frame(map);
  const TextMeasure measure;
  LabelPlacementOptions options;
  options.minFontSize = 7 * frame.width / 1600;  // 7 px at the default width
  const LabelPlan plan = placeLabels(map, frame, measure, options);

  std::size_t candidates = 0;
  for (const MapRegion& region : map.regions)
    candidates += region.parent >= 0 && !region.name.empty();
  EXPECT_EQ(plan.tally.drawn + plan.tally.dropped, candidates);
  EXPECT_EQ(plan.tally.drawn, plan.labels.size());
  // A real share of the map is labelled, leaves among it.
  EXPECT_GT(plan.labels.size(), candidates / 20);
  EXPECT_TRUE(std::any_of(plan.labels.begin(), plan.labels.end(),
                          [](const PlacedLabel& label) { return !label.inner; }));

  std::vector<BgPolygon> boxes;
  std::vector<bg::model::box<BgPoint>> bounds;
  for (const PlacedLabel& label : plan.labels) {
    EXPECT_GE(label.fontSize, options.minFontSize) << label.text;
    // In hundredths: the size written into the picture is the size checked.
    EXPECT_NEAR(label.fontSize * 100, std::round(label.fontSize * 100), 1e-6) << label.text;
    // Sizes follow the measured text: the box is as long as the text at its size.
    EXPECT_NEAR(2 * label.box.halfLength,
                label.fontSize * measure.measure(label.text, label.inner).width, 1e-9);
    std::vector<MapPoint> ring;
    for (const MapPoint& p : map.regions[label.region].polygon) ring.push_back(frame(p));
    boxes.push_back(boxPolygon(label.box));
    EXPECT_TRUE(bg::within(boxes.back(), polygonOf(ring)))
        << (label.inner ? "inner" : "leaf") << " label '" << label.text << "' leaves its region";
    bounds.push_back(bg::return_envelope<bg::model::box<BgPoint>>(boxes.back()));
  }
  for (std::size_t a = 0; a < boxes.size(); ++a) {
    for (std::size_t b = a + 1; b < boxes.size(); ++b) {
      if (!bg::intersects(bounds[a], bounds[b])) continue;
      std::vector<BgPolygon> common;
      bg::intersection(boxes[a], boxes[b], common);
      double area = 0;
      for (const BgPolygon& part : common) area += bg::area(part);
      EXPECT_LT(area, 1e-9) << "'" << plan.labels[a].text << "' on '" << plan.labels[b].text << "'";
    }
  }

  // The picture draws what was placed, no more, no less.
  std::ostringstream svg;
  const LabelTally tally = writeSvg(map, svg);
  EXPECT_EQ(tally.drawn, plan.tally.drawn);
  const std::string text = svg.str();
  const auto group = [&](const std::string& id) {
    const std::size_t from = text.find("<g id=\"" + id + "\"");
    return text.substr(from, text.find("</g>", from) - from);
  };
  std::size_t texts = 0;
  for (const std::string id : {"leaf-labels", "region-labels"}) {
    const std::string part = group(id);
    for (std::size_t at = part.find("<text"); at != std::string::npos;
         at = part.find("<text", at + 1))
      ++texts;
  }
  EXPECT_EQ(texts, tally.drawn);
}

TEST_P(LabelInvariants, NeighbouringTopRegionsNeverShareAHue) {
  const MapData map = layOut(GetParam());
  const MapColours colours = colourRegions(map, ColourBy::Top);
  const std::vector<std::size_t> level = branchingLevel(map);
  ASSERT_GT(level.size(), 1u);
  // Neighbours found afresh: the regions' polygons a hair apart still meet.
  std::vector<BgPolygon> polygons;
  for (const std::size_t r : level) polygons.push_back(polygonOf(map.regions[r].polygon));
  std::size_t neighbours = 0;
  std::set<int> hues;
  for (std::size_t a = 0; a < level.size(); ++a) {
    hues.insert(colours.regions[level[a]].hue);
    for (std::size_t b = a + 1; b < level.size(); ++b) {
      if (bg::distance(polygons[a], polygons[b]) > 1e-9) continue;
      ++neighbours;
      EXPECT_NE(colours.regions[level[a]].hue, colours.regions[level[b]].hue)
          << map.regions[level[a]].name << " and " << map.regions[level[b]].name;
    }
  }
  EXPECT_GE(neighbours, level.size() - 1);  // the top regions tile the map
  EXPECT_LE(hues.size(), std::size_t(paletteSize));
  EXPECT_EQ(hues.count(-1), 0u);
}

INSTANTIATE_TEST_SUITE_P(LabelInvariants, LabelInvariants,
                         testing::Values(MapCase{"bundled_example", test::bundledExample, 100},
                                         MapCase{"two_thousand_leaves", twoThousandLeaves, 20}),
                         [](const testing::TestParamInfo<MapCase>& info) {
                           return info.param.name;
                         });

}  // namespace
}  // namespace landweave
