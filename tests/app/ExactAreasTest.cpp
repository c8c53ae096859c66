// The option "exactareas" end to end: the leaf polygons the run writes have areas in the
// ratio of the leaf weights.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/PipelineRun.h"
#include "host/Property.h"
#include "host/Threads.h"

namespace landweave {
namespace {

//! What the option aims at: leaf area errors of 0.02 on average, 0.05 at the 95th
//! percentile.
constexpr double kMeanTolerance = 0.02;
constexpr double kAreaTolerance = 0.05;

TreeData starOf(const std::vector<double>& weights) {
  TreeData tree;
  tree.source = "star";
  tree.records.push_back({"0", std::nullopt, "root", true, std::nullopt, 0});
  for (std::size_t i = 0; i < weights.size(); ++i) {
    const std::string id = std::to_string(i + 1);
    tree.records.push_back({id, "0", id, true, weights[i], 0});
  }
  return tree;
}

//! Four levels of four children, every leaf of weight 1.
TreeData equalTree() {
  TreeData tree;
  tree.source = "equal";
  tree.records.push_back({"0", std::nullopt, "root", true, std::nullopt, 0});
  std::vector<std::string> level = {"0"};
  for (unsigned depth = 0; depth < 3; ++depth) {
    std::vector<std::string> next;
    for (const std::string& parent : level)
      for (unsigned c = 0; c < 4; ++c) {
        const std::string id = std::to_string(tree.records.size());
        std::optional<double> weight;
        if (depth == 2) weight = 1.0;
        tree.records.push_back({id, parent, id, true, weight, 0});
        next.push_back(id);
      }
    level = next;
  }
  return tree;
}

double polygonArea(const std::vector<syb::Coord>& polygon) {
  double sum = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const syb::Coord& a = polygon[i];
    const syb::Coord& b = polygon[(i + 1) % polygon.size()];
    sum += double(a.x) * b.y - double(b.x) * a.y;
  }
  return std::abs(sum) / 2;
}

//! |area share - weight share| / weight share of every leaf of the run.
std::vector<double> leafAreaErrors(const test::PipelineRun& run) {
  const auto* polygons =
      dynamic_cast<const syb::CoordVectorProperty*>(run.built.graph->getProperty("viewPolygonCoords"));
  std::vector<double> areas, weights;
  for (std::size_t i = 0; i < run.tree.records.size(); ++i) {
    if (!run.tree.records[i].weight) continue;
    areas.push_back(polygonArea(polygons->getNodeValue(run.built.nodes[i])));
    weights.push_back(*run.tree.records[i].weight);
  }
  double areaSum = 0, weightSum = 0;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    areaSum += areas[i];
    weightSum += weights[i];
  }
  std::vector<double> errors;
  for (std::size_t i = 0; i < areas.size(); ++i) {
    const double share = weights[i] / weightSum;
    errors.push_back(std::abs(areas[i] / areaSum - share) / share);
  }
  return errors;
}

TEST(ExactAreas, WeightsOneTwoFourEightGiveAreasInThatRatio) {
  // Discretisation 10 gives the leaves 1, 2, 5 and 9 cells; the option makes up the rest.
  const test::PipelineRun run = test::runPipeline(starOf({1, 2, 4, 8}), true, 10, true, true);
  ASSERT_TRUE(run.ok);
  const std::vector<double> errors = leafAreaErrors(run);
  ASSERT_EQ(errors.size(), 4u);
  for (std::size_t i = 0; i < errors.size(); ++i) EXPECT_LE(errors[i], kAreaTolerance) << i;
}

TEST(ExactAreas, EqualWeightsGiveEqualAreas) {
  const test::PipelineRun run = test::runPipeline(equalTree(), true, 100, true, true);
  ASSERT_TRUE(run.ok);
  std::vector<double> errors = leafAreaErrors(run);
  ASSERT_EQ(errors.size(), 64u);
  std::sort(errors.begin(), errors.end());
  double mean = 0;
  for (double e : errors) mean += e / static_cast<double>(errors.size());
  EXPECT_LE(mean, kMeanTolerance);
  EXPECT_LE(errors[errors.size() * 95 / 100], kAreaTolerance);
}

TEST(ExactAreas, TheSameLeafPolygonsForAnyThreadCount) {
  // 600 leaves make a grid large enough for the stage's loops to be split over threads.
  const TreeData tree = test::randomTree(600, 3);
  std::vector<std::vector<std::vector<syb::Coord>>> polygons;
  for (unsigned threads : {1u, 4u}) {
    syb::setThreadCount(threads);
    const test::PipelineRun run = test::runPipeline(tree, true, 100, true, true);
    ASSERT_TRUE(run.ok);
    const auto* property = dynamic_cast<const syb::CoordVectorProperty*>(
        run.built.graph->getProperty("viewPolygonCoords"));
    polygons.emplace_back();
    for (std::size_t i = 0; i < run.tree.records.size(); ++i)
      polygons.back().push_back(property->getNodeValue(run.built.nodes[i]));
  }
  syb::setThreadCount(0);
  ASSERT_EQ(polygons[0].size(), polygons[1].size());
  for (std::size_t i = 0; i < polygons[0].size(); ++i) {
    ASSERT_EQ(polygons[0][i].size(), polygons[1][i].size()) << i;
    for (std::size_t j = 0; j < polygons[0][i].size(); ++j) {
      EXPECT_EQ(polygons[0][i][j].x, polygons[1][i][j].x) << i;
      EXPECT_EQ(polygons[0][i][j].y, polygons[1][i][j].y) << i;
    }
  }
}

TEST(ExactAreas, WithoutTheOptionAreasFollowTheWeightsOnlyRoughly) {
  // The fixture shows the fault the option mends: the same equal-weight tree, by default.
  const test::PipelineRun run = test::runPipeline(equalTree(), true, 100, true, false);
  ASSERT_TRUE(run.ok);
  double worst = 0;
  for (double e : leafAreaErrors(run)) worst = std::max(worst, e);
  EXPECT_GT(worst, kAreaTolerance);
}

}  // namespace
}  // namespace landweave
