// End-to-end: the grid as the grid phase leaves it on a real tree.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>
#include <string>
#include <vector>

#include "app/GraphBuilder.h"
#include "app/PipelineRun.h"
#include "app/TreeReader.h"
#include "host/BoundingBox.h"
#include "host/PlanarityTest.h"
#include "host/Property.h"

namespace landweave {
namespace {

using syb::node;

TEST(GridInvariants, GridPhaseOnTheBundledExample) {
  test::StagedLayout staged(test::bundledExample());
  MapLayout& layout = *staged.layout;
  {
    test::CaptureStream out(std::cout);
    test::CaptureStream err(std::cerr);
    ASSERT_TRUE(layout.prepareTree());
    layout.placeLeaves();
    // The sites' box, before the grid phase adds anything beyond the filler rings.
    layout.buildGrid();
  }
  syb::Graph* grid = layout.gridGraph;
  syb::Graph* treeGraph = layout.treeGraph;
  const auto* positions = layout.layout;
  const auto* nodetype = dynamic_cast<const syb::DoubleProperty*>(grid->getProperty("nodetype"));
  ASSERT_NE(nodetype, nullptr);

  // Sites (tree sites and fillers) carry nodetype 0 and bound the enlarged box.
  unsigned firstVertex = UINT_MAX;
  for (node n : grid->nodes())
    if (nodetype->getNodeValue(n) == 8) firstVertex = std::min(firstVertex, n.id);
  syb::BoundingBox sites;
  for (node n : grid->nodes())
    if (n.id < firstVertex) sites.expand(positions->getNodeValue(n));
  const float cx = (sites.min.x + sites.max.x) / 2, cy = (sites.min.y + sites.max.y) / 2;
  const float slack = 1e-4f;

  unsigned treeSites = 0, bends = 0;
  std::map<syb::Vec2f, node> seen;
  for (node n : grid->nodes()) {
    const syb::Coord& p = positions->getNodeValue(n);
    EXPECT_LE(p.x, (sites.max.x - cx) * 1.001f + cx + slack);
    EXPECT_GE(p.x, (sites.min.x - cx) * 1.001f + cx - slack);
    EXPECT_LE(p.y, (sites.max.y - cy) * 1.001f + cy + slack);
    EXPECT_GE(p.y, (sites.min.y - cy) * 1.001f + cy - slack);
    EXPECT_TRUE(seen.emplace(syb::Vec2f(p.x, p.y), n).second)
        << n << " shares its position with " << seen[syb::Vec2f(p.x, p.y)];
    if (treeGraph->isElement(n)) {
      ++treeSites;
      EXPECT_GE(grid->deg(n), 6u) << "tree site " << n;
    } else if (n.id > firstVertex && nodetype->getNodeValue(n) == 0) {
      ++bends;
      unsigned siteNeighbours = 0;
      for (node m : syb::range(grid->getInOutNodes(n)))
        if (treeGraph->isElement(m)) ++siteNeighbours;
      EXPECT_EQ(siteNeighbours, 2u) << "bend node " << n;
    }
  }
  EXPECT_GT(treeSites, 200u);
  EXPECT_GT(bends, 0u);
  EXPECT_TRUE(syb::PlanarityTest::isPlanarEmbedding(grid));
}

TEST(GridInvariants, FarOutOnALargeCurveEverySiteAndFillerHasALatticePointOfItsOwn) {
  // 120,000 leaves need the level-7 curve, whose far end lies where a float step exceeds
  // the positional tolerance: a position plus a lattice step can miss the node already at
  // that lattice point, and the filler rings would then double around every site there.
  TreeData star;
  star.source = "star";
  star.records.push_back({"0", std::nullopt, "root", true, std::nullopt, 0});
  for (unsigned i = 1; i <= 120000; ++i)
    star.records.push_back({std::to_string(i), "0", "", false, std::nullopt, i + 1});
  test::StagedLayout staged(star);
  MapLayout& layout = *staged.layout;
  {
    test::CaptureStream out(std::cout);
    test::CaptureStream err(std::cerr);
    ASSERT_TRUE(layout.prepareTree());
    ASSERT_EQ(layout.curveLevelChosen(), 7u);
    layout.placeLeaves();
    layout.buildGrid();
  }
  syb::Graph* grid = layout.gridGraph;
  const auto* nodetype = dynamic_cast<const syb::DoubleProperty*>(grid->getProperty("nodetype"));
  ASSERT_NE(nodetype, nullptr);
  unsigned firstVertex = UINT_MAX;
  for (node n : grid->nodes())
    if (nodetype->getNodeValue(n) == 8) firstVertex = std::min(firstVertex, n.id);
  std::vector<syb::Coord> sites;
  for (node n : grid->nodes())
    if (n.id < firstVertex) sites.push_back(layout.layout->getNodeValue(n));
  ASSERT_GT(sites.size(), 120000u);
  const std::vector<syb::Vec2f>& curve = layout.curvePoints;
  const float step = (curve[191] - curve[193]).norm();
  std::sort(sites.begin(), sites.end(),
            [](const syb::Coord& a, const syb::Coord& b) { return a.x < b.x; });
  unsigned crowded = 0;
  for (std::size_t a = 0; a < sites.size(); ++a)
    for (std::size_t b = a + 1; b < sites.size() && sites[b].x - sites[a].x < step / 2; ++b)
      if (sites[a].dist(sites[b]) < step / 2) ++crowded;
  EXPECT_EQ(crowded, 0u) << "pairs of sites and fillers closer than half a lattice step";
}

}  // namespace
}  // namespace landweave
