// The estimate is checked against the layout itself: the sites and the curve level it gives
// must be the ones the layout's leaf weight step makes, and its grid close to the grid a
// whole run builds.

#include <gtest/gtest.h>

#include <climits>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/GridEstimate.h"
#include "app/InputError.h"
#include "app/PipelineRun.h"
#include "host/DataSet.h"

namespace landweave {
namespace {

//! A root with one leaf per weight.
TreeData star(const std::vector<std::optional<double>>& weights) {
  TreeData tree;
  tree.source = "star";
  tree.records.push_back({"r", std::nullopt, "", false, std::nullopt, 1});
  for (std::size_t i = 0; i < weights.size(); ++i)
    tree.records.push_back(
        {std::string("l").append(std::to_string(i)), "r", "", false, weights[i], i + 2});
  return tree;
}

//! The layout of `tree` with `discretisation`, run to the end with the grid kept.
struct KeptRun {
  BuiltTree built;
  syb::DataSet data;
  syb::PluginContext context;
  std::unique_ptr<MapLayout> layout;

  KeptRun(const TreeData& tree, int discretisation,
          std::optional<double> exactAreasMinimum = std::nullopt)
      : built(buildGraph(tree)) {
    data.set("discretisation", discretisation);
    data.set("cleanup", false);
    if (exactAreasMinimum) {
      data.set("exactareas", true);
      data.set("minimumarea", *exactAreasMinimum);
    }
    context.graph = built.graph.get();
    context.dataSet = &data;
    layout = std::make_unique<MapLayout>(&context);
  }
};

struct SiteCase {
  const char* label;
  TreeData tree;
  int discretisation;
  //! The exact areas' minimum area, when they are on: they may raise the discretisation.
  std::optional<double> exactAreasMinimum = std::nullopt;
};

//! The random tree of `leaves` leaves with every weight cubed: weights spanning a
//! millionfold and more, for which exact areas lay the map out on a finer grid.
TreeData heavyTailedTree(unsigned leaves, unsigned seed) {
  TreeData tree = test::randomTree(leaves, seed);
  for (TreeRecord& r : tree.records)
    if (r.weight) r.weight = *r.weight * *r.weight * *r.weight;
  return tree;
}

TEST(EstimateGrid, GivesTheSitesAndTheLevelOfTheLayoutsWeightStep) {
  const SiteCase cases[] = {
      {"weights 1 2 4, coarse", star({1, 2, 4}), 1},
      {"weights 1 2 4", star({1, 2, 4}), 100},
      {"equal weights, finest", star({5, 5, 5}), INT_MAX},
      {"all weights 0", star({0, 0, 0, 0}), 100},
      {"a leaf without a weight", star({std::nullopt, 3, 0.5}), 100},
      {"one node", star({}), 100},
      {"400 sites: level 4", star(std::vector<std::optional<double>>(400, 1.0)), 100},
      {"random tree", test::randomTree(300, 7), 100},
      {"random tree, fine", test::randomTree(60, 3), 2000},
      {"heavy-tailed tree, exact areas", heavyTailedTree(300, 7), 100, 0.01},
      {"heavy-tailed tree, exact areas, a lower floor", heavyTailedTree(300, 7), 100, 0.001},
      {"equal weights, exact areas", star(std::vector<std::optional<double>>(50, 2.0)), 100,
       0.01},
  };
  for (const SiteCase& c : cases) {
    SCOPED_TRACE(c.label);
    const GridEstimate estimate =
        estimateGrid(c.tree, c.discretisation, false, c.exactAreasMinimum);
    KeptRun run(c.tree, c.discretisation, c.exactAreasMinimum);
    {
      test::CaptureStream out(std::cout);
      ASSERT_TRUE(run.layout->prepareTree());
    }
    const syb::Graph* g = run.built.graph.get();
    std::uint64_t sites = 0;
    for (const syb::node n : g->nodes())
      if (g->outdeg(n) == 0) ++sites;
    EXPECT_EQ(estimate.sites, sites);
    EXPECT_EQ(estimate.level, run.layout->curveLevelChosen());
    std::set<std::string> parents;
    for (const TreeRecord& record : c.tree.records)
      if (record.parent) parents.insert(*record.parent);
    EXPECT_EQ(estimate.leaves, c.tree.records.size() - parents.size());
  }
}

TEST(EstimateGrid, ComesWithinAFifthOfTheGridARunBuilds) {
  for (const unsigned leaves : {100u, 400u}) {
    SCOPED_TRACE(leaves);
    const TreeData tree = test::randomTree(leaves, 11);
    const GridEstimate estimate = estimateGrid(tree, 100, false);
    KeptRun run(tree, 100);
    {
      test::CaptureStream out(std::cout);
      test::CaptureStream err(std::cerr);
      ASSERT_TRUE(run.layout->run());
    }
    const double built = run.layout->gridGraph->numberOfNodes();
    EXPECT_GT(estimate.gridNodes, 0.8 * built);
    EXPECT_LT(estimate.gridNodes, 1.2 * built);
  }
}

TEST(CheckGridFits, RefusesWhatExceedsTheMemoryLimitOrTheNodeIds) {
  const TreeData tree = star({1, 2, 4});
  const GridEstimate small = estimateGrid(tree, 100, false);
  EXPECT_NO_THROW(checkGridFits(tree, small, static_cast<std::uint64_t>(small.bytes) + 1));
  try {
    checkGridFits(tree, small, static_cast<std::uint64_t>(small.bytes / 2));
    ADD_FAILURE() << "no error";
  } catch (const InputError& error) {
    EXPECT_EQ(error.file(), "star");
    EXPECT_NE(error.message().find("nodes for 103 sites"), std::string::npos) << error.what();
    EXPECT_NE(error.message().find("--max-memory"), std::string::npos) << error.what();
  }
  // The glyph data need more memory for the same grid.
  const GridEstimate withGlyphData = estimateGrid(tree, 100, true);
  EXPECT_EQ(withGlyphData.gridNodes, small.gridNodes);
  EXPECT_GT(withGlyphData.bytes, small.bytes);
  EXPECT_THROW(checkGridFits(tree, withGlyphData, static_cast<std::uint64_t>(small.bytes) + 1),
               InputError);
  // About 2^31 sites make a grid beyond what 32-bit ids number, whatever the memory.
  const GridEstimate huge = estimateGrid(tree, INT_MAX, false);
  EXPECT_GT(huge.sites, 2'000'000'000u);
  try {
    checkGridFits(tree, huge, UINT64_MAX);
    ADD_FAILURE() << "no error";
  } catch (const InputError& error) {
    EXPECT_NE(error.message().find("more than a graph can number"), std::string::npos)
        << error.what();
  }
}

TEST(CheckGridFits, AdvisesLeavingOutExactAreasWhenTheyRaiseTheGrid) {
  // A lower discretisation makes no smaller grid once exact areas have raised it; the
  // refusal says what does. Where they raise nothing, the advice stays the discretisation.
  const struct {
    const char* label;
    TreeData tree;
    bool raised;
    const char* advice;
  } cases[] = {
      {"heavy-tailed weights", heavyTailedTree(300, 7), true, "leave out --exact-areas"},
      {"equal weights", star(std::vector<std::optional<double>>(50, 2.0)), false,
       "lower --discretisation"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.label);
    const GridEstimate estimate = estimateGrid(c.tree, 100, false, 0.01);
    EXPECT_EQ(estimate.raisedForExactAreas, c.raised);
    try {
      checkGridFits(c.tree, estimate, static_cast<std::uint64_t>(estimate.bytes / 2));
      ADD_FAILURE() << "no error";
    } catch (const InputError& error) {
      EXPECT_NE(error.message().find(std::string(c.advice) + " or raise --max-memory"),
                std::string::npos)
          << error.what();
    }
  }
}

}  // namespace
}  // namespace landweave
