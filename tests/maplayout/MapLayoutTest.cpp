/*
 * Runs the map layout on small hand-built trees and on a few very large ones, then checks the
 * printed progress text and the state the graph is left in. Most tests build a star or a chain,
 * pass it to a helper that calls run() with both output streams captured, and compare node counts,
 * subgraphs and text afterwards. The stage tests at the end skip run() and call prepareTree() and
 * then placeLeaves() themselves, so they can look at the curve and share nodes between steps. One
 * test goes through the plugin lister instead of constructing the layout directly.
 */
#include "maplayout/MapLayout.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>

#include "host/DataSet.h"
#include "host/PluginLister.h"
#include "support/CaptureStream.h"

namespace landweave {
namespace {

using syb::node;

//! A root with `leaves` leaf children, every leaf of weight 1.
std::unique_ptr<syb::Graph> star(unsigned leaves) {
  // The root is the first node added and each edge points from it to a leaf, so star(20) has 21
  // nodes and 20 edges. Equal weights give one share node per leaf, which lets tests choose the
  // number of curve sites through `leaves`.
  std::unique_ptr<syb::Graph> g(syb::newGraph());
  const node root = g->addNode();
  auto* size = g->getProperty<syb::DoubleProperty>("size");
  for (unsigned i = 0; i < leaves; ++i) {
    const node leaf = g->addNode();
    g->addEdge(root, leaf);
    size->setNodeValue(leaf, 1.0);
  }
  return g;
}

// Outcome of one run. The texts are held as strings of their own, so they outlive the stream
// captures that collected them.
struct LayoutRun {
  bool result = false;
  std::string out;
  std::string err;
};

// The graph stays owned by the caller, who can inspect it after the layout is gone. With a null
// `data` the run uses its defaults, under which the grid is not cleaned up. Capturing starts after
// the layout is constructed, so the texts hold what run() itself prints.
LayoutRun runLayout(syb::Graph* g, syb::DataSet* data = nullptr) {
  syb::PluginContext context;
  context.graph = g;
  context.dataSet = data;
  MapLayout layout(&context);
  LayoutRun run;
  test::CaptureStream out(std::cout);
  test::CaptureStream err(std::cerr);
  run.result = layout.run();
  run.out = out.text();
  run.err = err.text();
  return run;
}

// A closing newline adds no empty last entry, so back() is the last printed line. Empty text gives
// an empty vector, on which front() and back() must not be called.
std::vector<std::string> lines(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) out.push_back(line);
  return out;
}

TEST(MapLayout, IdentityStrings) {
  // A null context is accepted and leaves both `graph` and `dataSet` null, so the identity strings
  // can be read without a graph.
  MapLayout layout(nullptr);
  EXPECT_EQ(layout.name(), "Landweave");
  EXPECT_EQ(layout.group(), "Tree");
  EXPECT_EQ(layout.category(), "Algorithm");
  EXPECT_EQ(layout.date(), "10/09/2010");
  EXPECT_EQ(layout.info(), "Alpha");
  EXPECT_EQ(layout.release(), "1.0");
  EXPECT_EQ(layout.sybraRelease(), "5.3.0");
  EXPECT_EQ(layout.icon(), ":/sybra/gui/icons/32/plugin_algorithm.png");
  EXPECT_FALSE(layout.author().empty());
  EXPECT_EQ(layout.graph, nullptr);
  EXPECT_EQ(layout.dataSet, nullptr);
}

TEST(MapLayout, CheckRefusesADisconnectedGraph) {
  std::unique_ptr<syb::Graph> g(syb::newGraph());
  const node a = g->addNode(), b = g->addNode();
  // This third node has no edge, which is what makes the graph disconnected.
  g->addNode();
  g->addEdge(a, b);
  syb::PluginContext context;
  context.graph = g.get();
  MapLayout layout(&context);
  std::string message;
  EXPECT_FALSE(layout.check(message));
  EXPECT_EQ(message, " [ERROR: the graph is not connected] ");
  std::unique_ptr<syb::Graph> tree = star(3);
  context.graph = tree.get();
  MapLayout connected(&context);
  // The preset "x" shows that a successful check does not write to the message.
  std::string untouched = "x";
  EXPECT_TRUE(connected.check(untouched));
  EXPECT_EQ(untouched, "x");
}

TEST(MapLayout, RunRefusesAGraphThatIsNotATree) {
  std::unique_ptr<syb::Graph> g(syb::newGraph());
  const node a = g->addNode(), b = g->addNode(), c = g->addNode();
  g->addEdge(a, b);
  g->addEdge(b, c);
  // Closing the cycle keeps the graph connected but gives it three edges for three nodes, one more
  // than a tree can have. The output is compared whole, so no progress title may come before the
  // refusal.
  g->addEdge(c, a);
  const LayoutRun run = runLayout(g.get());
  EXPECT_FALSE(run.result);
  EXPECT_EQ(run.out, "The graph is not a tree\n");
  EXPECT_TRUE(g->subGraphs().empty());
  EXPECT_EQ(g->numberOfNodes(), 3u);
}

TEST(MapLayout, OneNodeGraphIsItsOwnLeafAtLevelThree) {
  std::unique_ptr<syb::Graph> g(syb::newGraph());
  const node only = g->addNode();
  const LayoutRun run = runLayout(g.get());
  ASSERT_TRUE(run.result);
  // A single site still takes level 3, so the level does not shrink with the tree below that.
  EXPECT_EQ(lines(run.out).front(), "Generate Oracle level :3 ... [completed]");
  EXPECT_GE(g->getProperty<syb::CoordVectorProperty>("viewPolygonCoords")->getNodeValue(only).size(),
            3u);
}

TEST(MapLayout, FourHundredSitesTakeLevelFour) {
  // Level 3 covers 7^3 = 343 sites and level 4 covers 7^4 = 2401, so 400 sites need the higher
  // one.
  std::unique_ptr<syb::Graph> g = star(400);
  const LayoutRun run = runLayout(g.get());
  ASSERT_TRUE(run.result);
  EXPECT_EQ(lines(run.out).front(), "Generate Oracle level :4 ... [completed]");
}

TEST(MapLayout, ProgressTitlesComeInPipelineOrder) {
  std::unique_ptr<syb::Graph> g = star(30);
  syb::DataSet data;
  data.set("cleanup", true);
  const LayoutRun run = runLayout(g.get(), &data);
  ASSERT_TRUE(run.result);
  const std::vector<std::string> titles = {"Generate Oracle level :3 ... ",
                                           "Generate layout ... ",
                                           "Generate grid ... ",
                                           "Compute polygons of leaves : ",
                                           "Merges polygons recursively : ",
                                           "check polygons : ",
                                           "compute borders : ",
                                           "triangulate grid : ",
                                           "barycenter layout : ",
                                           "rebuild leaves nodes : ",
                                           "recompute centers and sizes : ",
                                           "delete dummy nodes ... ",
                                           "Cleanup : ",
                                           "labelize : ",
                                           "size & centroid : "};
  std::size_t pos = 0;
  for (const std::string& title : titles) {
    // Each search starts after the previous title, so a title printed too early is not found.
    // Other text may stand between two titles, but "[completed]" must follow its own title
    // directly.
    const std::size_t found = run.out.find(title + "[completed]", pos);
    ASSERT_NE(found, std::string::npos) << title;
    pos = found + title.size();
  }
  EXPECT_EQ(lines(run.out).back(), "size & centroid : [completed]");
  // Grid counts follow the merge, border and triangulation titles.
  for (const char* title : {"Merges polygons recursively : [completed] : ",
                            "compute borders : [completed] : ", "triangulate grid : [completed] : "})
    EXPECT_NE(run.out.find(title), std::string::npos) << title;
}

TEST(MapLayout, CleanupLeavesOnlyTheTree) {
  std::unique_ptr<syb::Graph> g = star(20);
  syb::DataSet data;
  data.set("cleanup", true);
  ASSERT_TRUE(runLayout(g.get(), &data).result);
  EXPECT_EQ(g->numberOfNodes(), 21u);
  EXPECT_EQ(g->numberOfEdges(), 20u);
  for (syb::Graph* sg : g->subGraphs()) EXPECT_NE(sg->getName(), "unnamed");
}

TEST(MapLayout, WithoutCleanupTheGridStaysInTheGraph) {
  std::unique_ptr<syb::Graph> g = star(20);
  ASSERT_TRUE(runLayout(g.get()).result);
  EXPECT_GT(g->numberOfNodes(), 21u);
  // The first subgraph is the tree and the second the grid, which holds "subgrid". The size
  // assertions come first because the indexing below relies on them.
  ASSERT_EQ(g->subGraphs().size(), 2u);
  EXPECT_EQ(g->subGraphs()[0]->getName(), "unnamed");
  EXPECT_EQ(g->subGraphs()[1]->getName(), "unnamed");
  ASSERT_EQ(g->subGraphs()[1]->subGraphs().size(), 1u);
  EXPECT_EQ(g->subGraphs()[1]->subGraphs()[0]->getName(), "subgrid");
  // The share nodes are gone whatever the parameters.
  EXPECT_EQ(g->subGraphs()[0]->numberOfNodes(), 21u);
}

TEST(MapLayout, StoppedRunRemovesEverythingItAdded) {
  std::unique_ptr<syb::Graph> g = star(5);
  // Creating the property as a string one before the run takes the name, so the layout meets a
  // property of the wrong type.
  g->getProperty<syb::StringProperty>("viewLayout");  // positions cannot be written
  const LayoutRun run = runLayout(g.get());
  EXPECT_FALSE(run.result);
  EXPECT_EQ(g->numberOfNodes(), 6u);
  EXPECT_EQ(g->numberOfEdges(), 5u);
  EXPECT_TRUE(g->subGraphs().empty());
}

TEST(MapLayout, AMillionDeepChainIsRefusedBeforeTheGridWithEverythingUndone) {
  // A million rings in one cell cannot be told apart in single precision: the run stops
  // right after the placement instead of building a grid it cannot map.
  std::unique_ptr<syb::Graph> g(syb::newGraph());
  const unsigned length = 1000000;
  g->addNodes(length);
  const std::vector<node> nodes = g->nodes();
  // The edges run from nodes[0] down to the last node, so the chain has one leaf and its nesting
  // depth equals its node count.
  for (unsigned i = 1; i < length; ++i) g->addEdge(nodes[i - 1], nodes[i]);
  const LayoutRun run = runLayout(g.get());
  EXPECT_FALSE(run.result);
  const std::vector<std::string> out = lines(run.out);
  ASSERT_FALSE(out.empty());
  EXPECT_TRUE(out.back().starts_with("The tree is too deep to map: regions nest 1000000 levels"))
      << out.back();
  EXPECT_EQ(run.out.find("Generate grid"), std::string::npos);
  EXPECT_EQ(g->numberOfNodes(), length);
  EXPECT_TRUE(g->subGraphs().empty());
}

TEST(MapLayout, LoadingThePluginRegistersItOnce) {
  std::string errors;
  ASSERT_TRUE(syb::PluginLister::loadPlugins(LANDWEAVE_PLUGIN_DIR, errors)) << errors;
  // The second load must succeed without registering again, hence the single attempt expected
  // below.
  ASSERT_TRUE(syb::PluginLister::loadPlugins(LANDWEAVE_PLUGIN_DIR, errors)) << errors;
  EXPECT_EQ(syb::PluginLister::registrationAttempts("Landweave"), 1u);
  std::unique_ptr<syb::Graph> g = star(3);
  syb::PluginContext context;
  context.graph = g.get();
  // The caller owns the returned object. It is declared after the graph and the context, so it is
  // destroyed before them.
  std::unique_ptr<syb::Algorithm> algorithm(
      syb::PluginLister::getPluginObject("Landweave", &context));
  ASSERT_NE(algorithm, nullptr);
  EXPECT_EQ(algorithm->group(), "Tree");
}

}  // namespace
}  // namespace landweave

namespace landweave {
namespace {

// One call per level would nest a million deep here. Calling the stages directly gives access to
// the positions, which a full run on such a chain discards when it refuses the tree.
TEST(MapLayoutStages, MillionNodeChainIsPlacedWithoutRecursion) {
  std::unique_ptr<syb::Graph> g(syb::newGraph());
  const unsigned length = 1000000;
  g->addNodes(length);
  const std::vector<node> nodes = g->nodes();
  for (unsigned i = 1; i < length; ++i) g->addEdge(nodes[i - 1], nodes[i]);
  syb::PluginContext context;
  context.graph = g.get();
  MapLayout layout(&context);
  test::CaptureStream out(std::cout);
  ASSERT_TRUE(layout.prepareTree());
  EXPECT_EQ(layout.curveLevelChosen(), 3u);
  layout.placeLeaves();
  // One leaf with its one share node: everything sits on the first curve point.
  const syb::Coord first = layout.layout->getNodeValue(nodes.front());
  EXPECT_EQ(first.x, layout.curvePoints[0].x);
  EXPECT_EQ(first.y, layout.curvePoints[0].y);
}

TEST(MapLayoutStages, StarOfAHundredThousandLeavesIsPlaced) {
  std::unique_ptr<syb::Graph> g = star(100000);
  syb::PluginContext context;
  context.graph = g.get();
  MapLayout layout(&context);
  test::CaptureStream out(std::cout);
  ASSERT_TRUE(layout.prepareTree());
  EXPECT_EQ(layout.curveLevelChosen(), 6u);  // 7^5 < 100,000 <= 7^6
  EXPECT_EQ(layout.shareNodes().size(), 100000u);
  layout.placeLeaves();
  // With one share per leaf, the last of the 100,000 share nodes belongs on index 99999. The
  // coordinates are compared exactly, without a tolerance.
  const syb::Vec2f last = layout.curvePoints[99999];
  const syb::Coord p = layout.layout->getNodeValue(layout.shareNodes().back());
  EXPECT_EQ(p.x, last.x);
  EXPECT_EQ(p.y, last.y);
}

}  // namespace
}  // namespace landweave
