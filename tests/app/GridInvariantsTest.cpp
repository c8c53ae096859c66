// End-to-end: the grid as the grid phase leaves it on a real tree.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <map>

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

}  // namespace
}  // namespace landweave
