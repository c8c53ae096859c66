// End-to-end: first positions on the bundled example, where placement ends.

#include <gtest/gtest.h>

#include "app/GraphBuilder.h"
#include "app/PipelineRun.h"
#include "app/TreeReader.h"
#include "host/Property.h"
#include "maplayout/TreeWalk.h"

namespace landweave {
namespace {

using syb::node;

TEST(PlacementInvariants, LeavesOnConsecutiveCurvePointsParentsAtTheirChildrensMean) {
  test::StagedLayout staged(test::bundledExample());
  syb::Graph* g = staged.built.graph.get();
  MapLayout& layout = *staged.layout;
  {
    test::CaptureStream out(std::cout);
    ASSERT_TRUE(layout.prepareTree());
    layout.placeLeaves();
  }
  ASSERT_FALSE(layout.shareNodes().empty());
  const syb::LayoutProperty* positions = layout.layout;
  // Depth-first from the root, share nodes included: the k-th leaf met sits on point k.
  std::size_t next = 0;
  unsigned innerChecked = 0;
  postOrder(g, g->getSource(), [&](node n, unsigned) {
    const syb::Coord p = positions->getNodeValue(n);
    if (g->outdeg(n) == 0) {
      ASSERT_LT(next, layout.curvePoints.size());
      const syb::Vec2f expected = layout.curvePoints[next++];
      EXPECT_EQ(p.x, expected.x);
      EXPECT_EQ(p.y, expected.y);
      EXPECT_EQ(p.z, 0);
      return;
    }
    syb::Coord sum(0, 0, 0);
    for (node c : syb::range(g->getOutNodes(n))) sum += positions->getNodeValue(c);
    const float count = static_cast<float>(g->outdeg(n));
    EXPECT_FLOAT_EQ(p.x, sum.x / count);
    EXPECT_FLOAT_EQ(p.y, sum.y / count);
    ++innerChecked;
  });
  // Every share node and every leaf without shares took one point.
  std::size_t sites = 0;
  for (node n : layout.treeGraph->nodes())
    if (layout.treeGraph->outdeg(n) == 0) ++sites;
  EXPECT_EQ(next, sites);
  EXPECT_GT(innerChecked, 28u);  // the inner nodes and the leaves holding shares
}

}  // namespace
}  // namespace landweave
