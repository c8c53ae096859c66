#include "maplayout/MapLayout.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <stdexcept>

#include "host/ConnectedTest.h"
#include "host/DataSet.h"
#include "host/PlanarityTest.h"
#include "host/TreeTest.h"
#include "maplayout/FreeMemory.h"
#include "maplayout/GlyphData.h"
#include "maplayout/LeafAreaTargets.h"
#include "maplayout/NestingLimit.h"
#include "maplayout/Parameters.h"
#include "maplayout/RequiredProperty.h"
#include "maplayout/RunStopped.h"
#include "maplayout/SubtreeWeights.h"
#include "oracle/GosperCurve.h"

namespace landweave {

using syb::Graph;
using syb::node;

namespace {

//! The smallest level l >= 1 with 7^l at least the number of sites, and at least 3.
unsigned curveLevel(unsigned siteCount) {
  unsigned level = 1;
  while (std::pow(7.0, static_cast<double>(level)) < static_cast<double>(siteCount)) ++level;
  return level < 3 ? 3 : level;
}

//! True when every coordinate of every grid node's position is at most `bound` in size
//! (false for NaN). With the largest float as the bound: every position is finite, so the
//! angles computeEmbedding sorts by are never NaN, one pass leaves every node's edges in
//! increasing angle, and a node whose edges and neighbours' positions stayed as they were
//! needs no new pass. With half of it: the midpoints of any two positions are finite too.
bool positionsWithin(const Graph* grid, const syb::LayoutProperty* layout, float bound) {
  for (node n : grid->nodes()) {
    const syb::Coord& p = layout->getNodeValue(n);
    if (!(std::abs(p.x) <= bound && std::abs(p.y) <= bound)) return false;
  }
  return true;
}

bool positionsFinite(const Graph* grid, const syb::LayoutProperty* layout) {
  return positionsWithin(grid, layout, std::numeric_limits<float>::max());
}

//! Embeds the nodes from id `firstNew` on and their neighbours: after a step that only
//! joined new nodes to the grid (splitting edges between their neighbours), the only nodes
//! whose edges or neighbours' positions changed. Needs finite positions and every older
//! node embedded before the step. A node's embedding depends only on its own edges and the
//! positions, so the nodes are first marked and then embedded in one sweep in node order,
//! each once however many new neighbours it has.
void embedAroundNewNodes(const syb::LayoutProperty* layout, Graph* grid, unsigned firstNew) {
  std::vector<bool> marked(grid->nodeIdBound(), false);
  const std::vector<node>& nodes = grid->nodes();
  for (node n : nodes) {
    if (n.id < firstNew) continue;
    marked[n.id] = true;
    for (node m : grid->inOutNodes(n)) marked[m.id] = true;
  }
  std::vector<node> around;
  for (node n : nodes)
    if (marked[n.id]) around.push_back(n);
  layout->computeEmbedding(around, grid);
}

//! One more than the largest node id the position index holds (0 when it is empty): the
//! nodes made after the index was built have ids from there on.
unsigned firstNodeAfterIndex(const PositionIndex& positionIndex) {
  unsigned bound = 0;
  for (std::size_t i = 0; i < positionIndex.size(); ++i)
    bound = std::max(bound, positionIndex.entry(i).n.id + 1);
  return bound;
}

void printGridCounts(const Graph* grid) {
  std::cout << "[completed]"
            << " : " << grid->numberOfNodes() << "/" << grid->numberOfEdges() << std::endl;
}

}  // namespace

MapLayout::MapLayout(const syb::PluginContext* context) : syb::Algorithm(context) {}

MapLayout::~MapLayout() = default;

bool MapLayout::check(std::string& errorMessage) {
  if (syb::ConnectedTest::isConnected(graph)) return true;
  errorMessage = " [ERROR: the graph is not connected] ";
  return false;
}

bool MapLayout::run() {
  try {
    return runPipeline();
  } catch (const RunStopped&) {
    undoStoppedRun();
    return false;
  } catch (const std::length_error& tooLarge) {
    // A tree whose grid outgrows what one step can hold (the Delaunay triangulation's
    // site limit) is refused like one nesting too deep, with everything it added undone.
    std::cout << "The tree is too large to map: " << tooLarge.what() << std::endl;
    undoStoppedRun();
    return false;
  }
}

void MapLayout::undoStoppedRun() {
  for (node s : shareNodes_)
    if (graph->isElement(s)) graph->delNode(s, true);
  shareNodes_.clear();
  if (!treeGraph) return;
  // What a stopped run leaves is removed like a finished run's grid (unless the grid went
  // already), and the relaxation's copy of the grid with it.
  cleanup();
  for (Graph* sg : std::vector<Graph*>(graph->subGraphs()))
    if (sg->getName() == "subgrid") graph->delSubGraph(sg);
  treeGraph = gridGraph = nullptr;
}

bool MapLayout::runPipeline() {
  if (!prepareTree()) return false;
  placeLeaves();
  refuseTooDeepNesting();
  buildGrid();
  buildRegions();
  finishGrid();
  settleRingNodes();
  if (parameters_.exactAreas) equaliseLeafAreas();
  finishRegions();
  labelAndFinish();
  return true;
}

bool MapLayout::prepareTree() {
  Graph* const g = graph;
  g->pop(true);
  if (!syb::TreeTest::isTree(g)) {
    std::cout << "The graph is not a tree" << std::endl;
    return false;
  }

  root_ = g->getSource();
  treeGraph = g->addCloneSubGraph("unnamed", false, false);
  gridGraph = g->addSubGraph(nullptr, "unnamed");

  parameters_ = readParameters(dataSet, g);
  auto* labels = requireProperty<syb::StringProperty>(g, "viewLabel");
  auto* leafLabels = requireProperty<syb::StringProperty>(g, "viewLabelPolygon");
  auto* borderLabels = requireProperty<syb::StringProperty>(g, "borderLabels");

  unsigned siteCount = 0;
  for (node n : treeGraph->nodes())
    if (g->outdeg(n) == 0) ++siteCount;
  if (parameters_.leafSize) {
    int discretisation = parameters_.discretisation;
    if (parameters_.exactAreas) {
      std::vector<double> weights;
      for (node n : treeGraph->nodes())
        if (g->outdeg(n) == 0) weights.push_back(parameters_.leafSize->getNodeValue(n));
      discretisation = exactAreaDiscretisation(weights, discretisation, parameters_.minimumArea);
    }
    shareNodes_ = addShareNodes(treeGraph, root_, parameters_.leafSize, discretisation, labels,
                                leafLabels, borderLabels);
    siteCount = 0;
    for (node n : treeGraph->nodes())
      if (treeGraph->outdeg(n) == 0) ++siteCount;
  }
  level_ = curveLevel(siteCount);

  layout = requireProperty<syb::LayoutProperty>(g, "viewLayout");
  polygonCoords = requireProperty<syb::CoordVectorProperty>(g, "viewPolygonCoords");
  requireProperty<syb::CoordVectorProperty>(g, "viewPolygonCoords2");
  requireProperty<syb::DoubleProperty>(g, "viewBorderWidth")->setAllNodeValue(1.0);
  return true;
}

void MapLayout::placeLeaves() {
  std::cout << "Generate Oracle level :" << level_ << " ... " << std::flush;
  GosperCurve::createCurve(level_, curvePoints);
  std::cout << "[completed]" << std::endl;

  std::cout << "Generate layout ... " << std::flush;
  int counter = 0;
  geoDraw(root_, graph, layout, counter);
  std::cout << "[completed]" << std::endl;
}

void MapLayout::refuseTooDeepNesting() {
  // Only the ringed levels nest rings.
  const long deepest = std::min(deepestInnerDepth(treeGraph, root_),
                                static_cast<long>(parameters_.bandLevels) - 1);
  const long allowed = deepestNestingAllowed(curvePoints, level_);
  if (deepest <= allowed) return;
  std::cout << "The tree is too deep to map: regions nest " << deepest + 1
            << " levels deep, at most " << allowed + 1 << " fit on this map" << std::endl;
  throw RunStopped("the tree nests too deep");
}

void MapLayout::seedGrid() {
  Graph* const g = graph;
  for (node n : g->nodes())
    if (g->outdeg(n) == 0) gridGraph->addNode(n);
  savedEdgeRanges_.assign(g->nodeIdBound(), {0, 0});
  savedEdges_.clear();
  savedEdges_.reserve(2 * std::size_t(g->numberOfEdges()));
  for (node n : g->nodes()) {
    const std::size_t start = savedEdges_.size();
    for (syb::edge e : g->inOutEdges(n)) savedEdges_.push_back(e);
    savedEdgeRanges_[n.id] = {start, static_cast<unsigned>(savedEdges_.size() - start)};
  }
  positionIndex.reserve(g->numberOfNodes());
  for (node n : g->nodes()) {
    const syb::Coord& p = layout->getNodeValue(n);
    positionIndex.assign(syb::Vec2f(p.x, p.y), n);
  }
  std::vector<node> addedNodes;
  expandgrid(gridGraph, addedNodes, level_);
}

void MapLayout::buildGrid() {
  std::cout << "Generate grid ... " << std::flush;
  seedGrid();
  // Room for the Voronoi grid and the bends at once, so that their tables move once rather
  // than once per step: S sites make about 2S triangles, each a vertex node with three
  // spokes and one and a half sides, and each side may take a bend node and four edges.
  // Room that is never used is never touched, and costs no memory.
  const std::size_t sites = gridGraph->numberOfNodes();
  gridGraph->reserve(5 * sites, 21 * sites);
  voronoiAndTrim();
  // The grid is embedded after trimming and again after the bends. Embedding sorts each
  // node's edges by angle, keeping ties in their previous order, so with angles that are
  // never NaN the second pass gives the same order whether or not the first one ran: the
  // bends delete edges and append new ones, which changes no tie's order. The only thing
  // the bends read of the first pass is the order of two sites around a node, which they
  // can work out themselves. So with positions whose midpoints are finite, one pass after
  // the bends does. Otherwise both passes run, and a third after the index rebuild, since
  // with NaN angles a pass can still move edges that the one before placed.
  const bool finite = positionsWithin(gridGraph, layout, std::numeric_limits<float>::max() / 2);
  if (!finite) layout->computeEmbedding(gridGraph);
  std::cerr << "add bends ...";
  addBends(!finite);
  layout->computeEmbedding(gridGraph);
  std::cerr << "ok...";
  rebuildPositionIndex();
  if (!finite) layout->computeEmbedding(gridGraph);
  // The Voronoi step marks the grid's elements for the drawing of a kept grid; a grid
  // removed at the end is never drawn, and its marks go now.
  if (parameters_.cleanup && gridGraph->existLocalProperty("nodetype"))
    gridGraph->delLocalProperty("nodetype");
  // The element lists the grid steps read would otherwise grow with the border rings.
  graph->compactStorage();
  std::cout << "[completed]" << std::endl;
}

void MapLayout::buildRegions() {
  std::cout << "Compute polygons of leaves : " << std::flush;
  leavesContourBuilding(treeGraph);
  std::cout << "[completed]" << std::endl;

  std::cout << "Merges polygons recursively : " << std::flush;
  std::vector<syb::edge> order;
  for (node n : treeGraph->nodes()) {
    // Only the edges still in the tree subgraph can be put back in their order.
    order.clear();
    if (n.id < savedEdgeRanges_.size()) {
      const auto [start, count] = savedEdgeRanges_[n.id];
      for (std::size_t k = start; k < start + count; ++k)
        if (treeGraph->isElement(savedEdges_[k])) order.push_back(savedEdges_[k]);
    }
    if (order.size() == treeGraph->deg(n)) treeGraph->setEdgeOrder(n, order);
  }
  releaseStorage(savedEdges_);
  releaseStorage(savedEdgeRanges_);
  dfsMerging(treeGraph, root_);
  printGridCounts(gridGraph);
  // buildGrid left every grid node embedded and nothing since moved a grid node or changed
  // a grid edge (the tree orders above only use the slots of tree edges).
  if (!positionsFinite(gridGraph, layout)) layout->computeEmbedding(gridGraph);

  std::cout << "check polygons : " << std::flush;
  checkAllPolygons();
  std::cout << "[completed]" << std::endl;

  std::cout << "compute borders : " << std::flush;
  dfsExpand(treeGraph, root_, 0.0);
  printGridCounts(gridGraph);
}

void MapLayout::finishGrid() {
  Graph* const g = graph;
  layout = requireProperty<syb::LayoutProperty>(g, "viewLayout");
  requireProperty<syb::SizeProperty>(g, "viewSize");
  requireProperty<syb::IntegerProperty>(g, "viewShape");
  requireProperty<syb::StringProperty>(g, "viewLabel");
  // The grid was embedded when the regions were built; the border rings added nodes after
  // every node of the position index, and only split edges between their neighbours.
  if (positionsFinite(gridGraph, layout)) {
    embedAroundNewNodes(layout, gridGraph, firstNodeAfterIndex(positionIndex));
  } else {
    layout->computeEmbedding(gridGraph);
  }
  // Nothing reads the position index or the curve from here on: their memory goes before
  // the relaxation, the run's peak. So do the region polygons: the border rings were their
  // last reader, and every one is built again from the relaxed grid (the leaves' from their
  // cells, the banded regions' from their bands, the others merged from their children's).
  positionIndex = PositionIndex();
  releaseStorage(curvePoints);
  polygonCoords->setAllNodeValue(std::vector<syb::Coord>(polygonCoords->getNodeDefaultValue()));
  closeHull();

  std::cout << "triangulate grid : " << std::flush;
  // The grid is what gets triangulated. The root graph also holds the tree's edges, drawn
  // across the grid's cells, so it is never a planar embedding and testing it would report a
  // fault on every run.
  if (!syb::PlanarityTest::isPlanarEmbedding(gridGraph))
    std::cerr << "Not a planar graph we cant triangulate it !!" << std::endl;
  // The element lists the test read would otherwise grow with every chord. The test's
  // tables and the lists go back to the system before the chords' lists are built.
  g->compactStorage();
  returnFreeMemory();
  firstChord_ = gridGraph->edgeIdBound();
  triangulate();
  // closeHull embedded the whole grid and every chord re-embeds both its ends, so with
  // finite positions every node is in order already.
  if (!positionsFinite(gridGraph, layout)) layout->computeEmbedding(gridGraph);
  printGridCounts(gridGraph);

  std::cout << "barycenter layout : " << std::flush;
  // The relaxation trims the heap itself once its copy of the grid is made.
  graph->compactStorage();
  relaxGrid();
  std::cout << "[completed]" << std::endl;
}

void MapLayout::settleRingNodes() {
  placeRingNodes();
  if (parameters_.bandLevels != std::numeric_limits<int>::max()) {
    ringNode_.assign(graph->nodeIdBound(), false);
    for (const RingSplit& split : ringSplits) ringNode_[split.ring.id] = true;
  }
  releaseStorage(ringSplits);
  layout->computeEmbedding(gridGraph);
  // The node lists of the grid and of the relaxation's copy go before the bands.
  graph->compactStorage();
}

void MapLayout::finishRegions() {
  // The relaxation and the ring placement leave much of the heap free: handed back, the
  // bands' triangles do not come on top of it.
  returnFreeMemory();
  buildBorderBands();
  // The rings' last reader: their memory goes before the label phase.
  releaseStorage(borderRings);
  releaseStorage(outerRings);
  // So do the pages the bands' work left free between their triangles.
  returnFreeMemory();

  std::cout << "rebuild leaves nodes : " << std::flush;
  leavesContourBuilding(treeGraph);
  std::cout << "[completed]" << std::endl;

  if (parameters_.bandLevels != std::numeric_limits<int>::max()) {
    std::cout << "merge regions without bands : " << std::flush;
    mergeUnbandedRegions();
    std::cout << "[completed]" << std::endl;
  }
  releaseStorage(mergedCycles_);
  // Last, once their parents have been merged from their cells.
  placeRingedLeaves();

  std::cout << "recompute centers and sizes : " << std::flush;
  computeCentersAndSizes();
  std::cout << "[completed]" << std::endl;

  std::cout << "delete dummy nodes ... " << std::flush;
  // In one sweep: one by one, each share node's removal would walk its parent's list of
  // share nodes, and read the far end of every edge it loses.
  graph->delNodes(shareNodes_, true);
  shareNodes_.clear();
  std::cout << "[completed]" << std::endl;
}

void MapLayout::labelAndFinish() {
  // Nothing from here on reads the grid: with "cleanup" it goes before the label phase,
  // and its memory with it (at 100,000 leaves, over half of what the run holds then).
  if (parameters_.cleanup) {
    std::cout << "Cleanup : " << std::flush;
    removeGrid();
    std::cout << "[completed]" << std::endl;
  }

  std::cout << "labelize : " << std::flush;
  labelize();
  std::cout << "[completed]" << std::endl;

  std::cout << "size & centroid : " << std::flush;
  computeAreasAndCentroids();
  std::cout << "[completed]" << std::endl;

  if (parameters_.glyphData) prepareGlyphData(treeGraph);

  if (parameters_.cleanup) cleanup();
  // The writers that follow get the pages the grid and the label phase left free.
  returnFreeMemory();
  graph->push(true, nullptr);
}

}  // namespace landweave
