#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <vector>

#include "host/Graph.h"
#include "host/Property.h"
#include "maplayout/MapLayout.h"
#include "tests/support/CaptureStream.h"

namespace landweave {
namespace {

using syb::edge;
using syb::node;

//! A tree of `groups` inner nodes under the root, each with `leaves` leaves.
std::unique_ptr<syb::Graph> twoLevelTree(unsigned groups, unsigned leaves) {
  std::unique_ptr<syb::Graph> g(syb::newGraph());
  const node root = g->addNode();
  for (unsigned i = 0; i < groups; ++i) {
    const node inner = g->addNode();
    g->addEdge(root, inner);
    for (unsigned j = 0; j < leaves; ++j) g->addEdge(inner, g->addNode());
  }
  return g;
}

//! A layout run up to the filler rings of its grid.
struct SeededGrid {
  std::unique_ptr<syb::Graph> graph = twoLevelTree(30, 13);
  syb::PluginContext context;
  std::unique_ptr<MapLayout> layout;

  SeededGrid() {
    context.graph = graph.get();
    layout = std::make_unique<MapLayout>(&context);
    test::CaptureStream out(std::cout);
    test::CaptureStream err(std::cerr);
    EXPECT_TRUE(layout->prepareTree());
    layout->placeLeaves();
    layout->seedGrid();
    layout->voronoiAndTrim();
  }
};

TEST(AddBends, GiveTheSameEmbeddedGridWithoutTheGridEmbeddedFirst) {
  // The bends read the order of two sites around a node. Embedded first, they find it in
  // the node's edges; not embedded, they must work it out and give the same grid.
  SeededGrid embedded;
  SeededGrid direct;
  test::CaptureStream err(std::cerr);
  const unsigned before = embedded.layout->gridGraph->numberOfNodes();
  embedded.layout->layout->computeEmbedding(embedded.layout->gridGraph);
  embedded.layout->addBends(true);
  embedded.layout->layout->computeEmbedding(embedded.layout->gridGraph);
  direct.layout->addBends(false);
  direct.layout->layout->computeEmbedding(direct.layout->gridGraph);

  const syb::Graph* a = embedded.layout->gridGraph;
  const syb::Graph* b = direct.layout->gridGraph;
  ASSERT_EQ(a->nodes(), b->nodes());
  ASSERT_EQ(a->edges(), b->edges());
  EXPECT_GT(a->numberOfNodes(), before + 300);  // bend nodes
  for (edge e : a->edges()) ASSERT_EQ(a->ends(e), b->ends(e)) << "edge " << e.id;
  for (node n : a->nodes()) ASSERT_EQ(a->incidentEdges(n), b->incidentEdges(n)) << "node " << n.id;
}

}  // namespace
}  // namespace landweave
