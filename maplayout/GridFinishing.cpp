// The driver's own steps on the grid: trimming the Voronoi grid to the sites' box, bend
// nodes between the cells of two tree sites, the position index, the hull and relaxation.

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <iostream>
#include <string>

#include "grid/VoronoiGridBuilder.h"
#include "host/BoundingBox.h"
#include "host/ConvexHull.h"
#include "host/FilteredHull.h"
#include "host/Threads.h"
#include "maplayout/FreeMemory.h"
#include "maplayout/GridClean.h"
#include "maplayout/MapLayout.h"

namespace landweave {

using syb::Coord;
using syb::edge;
using syb::node;
using syb::Vec2f;

void MapLayout::voronoiAndTrim() {
  syb::BoundingBox box;
  for (node n : gridGraph->nodes()) box.expand(layout->getNodeValue(n));
  std::cerr << " vornoi...";
  // The element types are only read by the drawing of a kept grid (buildGrid deletes the
  // grid's own "nodetype" when the grid goes at the end): a grid that goes is not marked.
  const bool markTypes = !parameters_.cleanup || gridGraph->existProperty("nodetype");
  syb::VoronoiGridBuilder::computeVoronoiDiagram(gridGraph, markTypes);

  // The box enlarged about its centre by a thousandth, in single precision.
  const float factor = 1.001f;
  const float cx = (box[0].x + box[1].x) * 0.5f;
  const float cy = (box[0].y + box[1].y) * 0.5f;
  const float minX = (box[0].x - cx) * factor + cx;
  const float maxX = (box[1].x - cx) * factor + cx;
  const float minY = (box[0].y - cy) * factor + cy;
  const float maxY = (box[1].y - cy) * factor + cy;
  const std::vector<node> snapshot = gridGraph->nodes();
  for (node n : snapshot) {
    const Coord& p = layout->getNodeValue(n);
    if (p.x > maxX || p.x < minX || p.y > maxY || p.y < minY) gridGraph->delNode(n, true);
  }
  gridClean(gridGraph);
  std::cerr << " ok..." << std::flush;
}

namespace {

//! A candidate edge's bend, worked out before any bend is made: the two tree sites whose
//! cells the edge separates, in the order its far end's embedded edges list them, and the
//! edge's middle. `sites[0]` is invalid when the edge does not lie between exactly two
//! tree sites.
struct BendPlan {
  std::array<node, 2> sites;
  Coord middle;
};

//! How many candidate edges are planned at once: the plans of one batch stay in the caches
//! while the bends are made, whatever the grid's size.
constexpr std::size_t kBendBatch = std::size_t{1} << 18;

}  // namespace

void MapLayout::addBends(bool embedded) {
  // The edges between two nodes that are no tree sites, in the grid's edge order: each may
  // take a bend node and four edges.
  std::vector<edge> candidates;
  for (edge e : gridGraph->edges())
    if (!treeGraph->isElement(gridGraph->source(e)) && !treeGraph->isElement(gridGraph->target(e)))
      candidates.push_back(e);
  gridGraph->reserve(candidates.size(), 4 * candidates.size());
  positionIndex.reserve(positionIndex.size() + candidates.size());

  // A plan reads only what no bend changes: a bend joins its new node to two non-site ends
  // and to two sites, and removes an edge between two non-sites, so the tree sites around
  // a candidate's ends, their order in the far end's list (a removal keeps the others in
  // order, an addition goes last) and the ends' positions stay as they were. The plans of
  // a batch are therefore made on all threads, and the bends one by one in edge order.
  const auto plan = [&](edge e, std::vector<node>& siteNeighbours, std::vector<node>& shared) {
    BendPlan bend{{node(), node()}, Coord()};
    const node s = gridGraph->source(e);
    const node t = gridGraph->target(e);
    siteNeighbours.clear();
    for (node m : gridGraph->inOutNodes(s))
      if (treeGraph->isElement(m)) siteNeighbours.push_back(m);
    shared.clear();
    for (node m : gridGraph->inOutNodes(t))
      if (std::find(siteNeighbours.begin(), siteNeighbours.end(), m) != siteNeighbours.end())
        shared.push_back(m);
    if (shared.size() != 2) return bend;
    // The two sites in the order t's embedded edges list them: by angle around t, ties
    // in their previous order. When the grid is embedded, they come in that order already.
    const Coord& pt = layout->getNodeValue(t);
    if (!embedded && syb::LayoutProperty::angleBefore(pt, layout->getNodeValue(shared[1]),
                                                      layout->getNodeValue(shared[0])))
      std::swap(shared[0], shared[1]);
    const Coord& ps = layout->getNodeValue(s);
    bend.sites = {shared[0], shared[1]};
    bend.middle = Coord((ps.x + pt.x) * 0.5f, (ps.y + pt.y) * 0.5f, (ps.z + pt.z) * 0.5f);
    return bend;
  };

  std::vector<BendPlan> plans;
  for (std::size_t first = 0; first < candidates.size(); first += kBendBatch) {
    const std::size_t count = std::min(kBendBatch, candidates.size() - first);
    plans.resize(count);
#pragma omp parallel num_threads(syb::threadsFor(count, 2048))
    {
      std::vector<node> siteNeighbours;
      std::vector<node> shared;
#pragma omp for schedule(static)
      for (long i = 0; i < static_cast<long>(count); ++i)
        plans[i] = plan(candidates[first + i], siteNeighbours, shared);
    }
    for (std::size_t i = 0; i < count; ++i) {
      // The index is far larger than the caches: ask for a bend's slot a few edges ahead,
      // and for the ends of the adjacency lists its four edges will be appended to.
      if (i + kPrefetchDistance < count) {
        const BendPlan& ahead = plans[i + kPrefetchDistance];
        if (ahead.sites[0].isValid()) {
          positionIndex.prefetch(Vec2f(ahead.middle.x, ahead.middle.y));
          const auto& [s, t] = gridGraph->ends(candidates[first + i + kPrefetchDistance]);
          for (node n : {s, t, ahead.sites[0], ahead.sites[1]}) {
            const syb::EdgeSpan list = gridGraph->rootAdjacency(n);
            __builtin_prefetch(list.data() + list.size(), 1);
          }
        }
      }
      const BendPlan& bend = plans[i];
      if (!bend.sites[0].isValid()) continue;
      const Vec2f key(bend.middle.x, bend.middle.y);
      // New nodes take the id bound as their id, so the node about to be made can enter
      // the index in the same probe that finds the position free.
      const node next(gridGraph->nodeIdBound());
      if (!positionIndex.insert(key, next).second) continue;
      const edge e = candidates[first + i];
      const node s = gridGraph->source(e);
      const node t = gridGraph->target(e);
      const node b = gridGraph->addNode();
      assert(b == next);
      layout->setNodeValue(b, bend.middle);
      gridGraph->delEdge(e, false);
      gridGraph->addEdge(s, b);
      gridGraph->addEdge(b, t);
      gridGraph->addEdge(bend.sites[0], b);
      gridGraph->addEdge(bend.sites[1], b);
    }
  }
}

void MapLayout::rebuildPositionIndex() {
  const std::vector<node>& nodes = graph->nodes();
  positionIndex.clear();
  positionIndex.reserve(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    // The table is far larger than the caches: ask for the slot a few lookups ahead.
    if (i + kPrefetchDistance < nodes.size()) {
      const Coord& ahead = layout->getNodeValue(nodes[i + kPrefetchDistance]);
      positionIndex.prefetch(Vec2f(ahead.x, ahead.y));
    }
    const Coord& p = layout->getNodeValue(nodes[i]);
    positionIndex.assign(Vec2f(p.x, p.y), nodes[i]);
  }
}

void MapLayout::closeHull() {
  std::cerr << "convexhull.." << std::flush;
  const std::vector<node> nodes = gridGraph->nodes();
  std::vector<Coord> points;
  points.reserve(nodes.size());
  for (node n : nodes) points.push_back(layout->getNodeValue(n));
  const bool finite = std::all_of(points.begin(), points.end(), [](const Coord& p) {
    return std::isfinite(p.x) && std::isfinite(p.y);
  });
  // With finite positions the points deep inside are dropped before the sort: a grid's hull
  // has a few hundred of its millions of nodes.
  const std::vector<unsigned> hull =
      finite ? syb::filteredConvexHull(points) : syb::convexHull(points);
  releaseStorage(points);
  auto* labels = graph->getProperty<syb::StringProperty>("viewLabel");
  // The hull nodes that get a new edge, each once, in the order of the grid's nodes.
  std::vector<char> joined(graph->nodeIdBound(), 0);
  for (std::size_t k = 0; k < hull.size(); ++k) {
    const node a = nodes[hull[k]];
    const node b = nodes[hull[(k + 1) % hull.size()]];
    labels->setNodeValue(a, std::to_string(k));
    if (a != b && !gridGraph->existEdge(a, b, false).isValid()) {
      gridGraph->addEdge(a, b);
      joined[a.id] = joined[b.id] = 1;
    }
  }
  // The grid comes here embedded. With finite positions every node is in order then, and
  // stays so until its edges change: only the ends of the new edges need embedding again.
  if (finite) {
    std::vector<node> ends;
    for (node n : nodes)
      if (joined[n.id]) ends.push_back(n);
    layout->computeEmbedding(ends, gridGraph);
  } else {
    layout->computeEmbedding(gridGraph);
  }
  std::cerr << "ok ...";
}

void MapLayout::relaxGrid() {
  syb::Graph* copy = gridGraph->addCloneSubGraph("subgrid", false, false);
  std::string message;
  // A failed relaxation leaves the positions as they are; the run goes on.
  copy->applyPropertyAlgorithm("Barycenter", layout, message, nullptr, nullptr);
  // The solver's tables are gone, but the allocator keeps the pages of those it placed
  // among live blocks (over a hundred MiB at 100,000 leaves): they go back before the
  // phases after it make their own peaks.
  returnFreeMemory();
}

}  // namespace landweave
