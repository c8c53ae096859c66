// The polygon check and the border rings.
//
// Every inner tree node gets a ring of new grid nodes running just inside its region: at
// each polygon corner, every grid edge that leaves the corner into the region is split by a
// ring node, and the ring nodes are joined in a cycle. Children are ringed before their
// parent, so a parent's ring node falls on the part of the edge between the corner and the
// child's ring node, and nested rings stay nested. With "bandlevels" K, only inner nodes
// at depth below K are ringed.

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/Threads.h"
#include "maplayout/MapLayout.h"
#include "maplayout/TreeWalk.h"

namespace landweave {

using syb::edge;
using syb::EdgeSpan;
using syb::node;

namespace {

//! A corner node with this many grid edges or more is reported.
constexpr unsigned kCrowdedCornerDegree = 7;
//! An outline with fewer corners than this is reported (and still ringed).
constexpr std::size_t kMinCorners = 6;
//! How many corners ahead of the one being ringed its adjacency list is asked for.
constexpr std::size_t kCornersAhead = 4;

//! The first edge of `from` in the graph whose other end is `to`, else invalid.
edge firstEdgeTo(const syb::Graph* graph, node from, node to) {
  for (edge e : graph->rootAdjacency(from))
    if (graph->isElement(e) && graph->opposite(e, from) == to) return e;
  return edge();
}

//! Puts `replacement` where `old` stands in `order`; false when `old` is not there.
bool replaceEdge(std::vector<edge>& order, edge old, edge replacement) {
  auto it = std::find(order.begin(), order.end(), old);
  if (it == order.end()) return false;
  *it = replacement;
  return true;
}

//! The grid nodes at the polygon's points, in order, and the notices their search gives.
struct Corners {
  std::vector<node> nodes;
  std::string notices;
};

//! The corners of `polygon`. A point that is no grid node's position cannot be a corner and
//! is left out. Only reads the grid and the index, so regions are looked up together.
Corners cornerNodes(const std::vector<syb::Coord>& polygon, const PositionIndex& positionIndex,
                    const syb::Graph* grid) {
  Corners corners;
  corners.nodes.reserve(polygon.size());
  for (const syb::Coord& p : polygon) {
    const node found = positionIndex.find(syb::Vec2f(p.x, p.y));
    if (!found.isValid()) {
      corners.notices += "ERR1";
      continue;
    }
    corners.nodes.push_back(found);
    if (grid->deg(found) >= kCrowdedCornerDegree) corners.notices += "ERR2";
  }
  return corners;
}

//! What the ring of one region needs besides the corners.
struct RingContext {
  syb::Graph* grid;
  syb::LayoutProperty* layout;
  std::uint32_t depth;  //!< a ring node lies at (depth + 1) / (depth + 2) from the corner
  RingSplits* splits;
  //! The exact positions of the ring nodes, parallel to `splits`: a ring node on an edge
  //! that deeper rings split before is placed from the exact position of the deeper one,
  //! so that rounding does not pile up along an edge that carries many rings.
  std::vector<ExactPoint>* exactPositions;
};

//! Lists reused from corner to corner.
struct CornerScratch {
  std::vector<edge> aroundT;
  std::vector<edge> listBefore;
  std::vector<edge> splitEdges;
};

//! Splits every edge around corner t that lies between the polygon side back to v and the
//! side on to w, appending the new ring nodes to `ringNodes`. The new edges take the split
//! edges' places in the cyclic orders of both ends. False when no edge joins v and t.
bool splitInsideEdges(const RingContext& ctx, node v, node t, node w, CornerScratch& scratch,
                      std::vector<node>& ringNodes) {
  syb::Graph* const grid = ctx.grid;
  std::vector<edge>& aroundT = scratch.aroundT;
  std::vector<edge>& listBefore = scratch.listBefore;
  std::vector<edge>& splitEdges = scratch.splitEdges;
  grid->incidentEdges(t, aroundT);
  // The edges' ends are far larger than the caches: ask for those of every edge at t now,
  // so that their fetches overlap rather than follow each other.
  for (edge e : aroundT) __builtin_prefetch(&grid->ends(e));
  const edge h = firstEdgeTo(grid, v, t);
  if (!h.isValid()) {
    std::cout << "TERRIBLE" << std::endl << std::flush;
    return false;
  }
  // Counter-clockwise from the side towards v, the edges up to the side towards w point
  // into the region: t's edges from the one after h on, once round. Each step replaces
  // only the edge it reads, so the later ones are read as they were.
  const std::size_t k = aroundT.size();
  std::size_t from = 0;
  for (std::size_t j = 0; j < k; ++j) {
    if (aroundT[j] != h) continue;
    from = j + 1 == k ? 0 : j + 1;
    break;
  }
  // Each split puts its two new edges in the split edge's places at both ends. When t has
  // edges of other graphs (a tree site's), its whole list is written at the end instead, as
  // deleting each split edge, adding the new ones and ordering t's grid edges leaves it.
  const EdgeSpan rootList = grid->rootAdjacency(t);
  const std::size_t rootSize = rootList.size();
  const bool plainCorner = k == rootSize;
  if (!plainCorner) listBefore.assign(rootList.begin(), rootList.end());
  splitEdges.clear();
  int remaining = static_cast<int>(k);
  for (std::size_t step = 0, at = from; step < k; ++step, at = at + 1 == k ? 0 : at + 1) {
    const edge split = aroundT[at];
    --remaining;
    const node far = grid->opposite(split, t);
    if (far == v)
      std::cout << "UNBEILEVEBALE :" << remaining << "/" << grid->deg(t) << std::endl << std::flush;
    if (far == w) break;
    // A loop at the corner has no far end to move towards; splitting it would also leave
    // one of its two places in the corner's order without an edge.
    if (far == t) continue;

    const node o = grid->addNode();
    // Its two halves of the split edge and its two ring edges.
    grid->reserveIncidence(o, 4);
    ringNodes.push_back(o);
    RingSplit record{o, t, far, ctx.splits->indexOf(far), ctx.depth};
    const ExactPoint farPos = record.farSplit == RingSplit::kNoSplit
                                  ? exact(ctx.layout->getNodeValue(far))
                                  : (*ctx.exactPositions)[record.farSplit];
    const ExactPoint position =
        splitPoint(ctx.layout->getNodeValue(t), farPos, record.fraction());
    ctx.layout->setNodeValue(o, rounded(position));
    ctx.splits->push_back(record);
    ctx.exactPositions->push_back(position);
    splitEdges.push_back(split);
    replaceEdge(aroundT, split, grid->splitEdge(split, t, o).first);
  }
  if (!plainCorner) {
    // The edges kept keep their order, the new ones come last, and the grid's slots among
    // them take t's grid order.
    std::vector<edge>& list = listBefore;
    std::erase_if(list, [&](edge e) {
      return std::find(splitEdges.begin(), splitEdges.end(), e) != splitEdges.end();
    });
    list.resize(rootSize, edge());
    std::size_t next = 0;
    for (edge& slot : list)
      if (!slot.isValid() || grid->isElement(slot)) slot = aroundT[next++];
    grid->getRoot()->setEdgeOrder(t, list);
  }
  return true;
}

}  // namespace

void MapLayout::checkAllPolygons() {
  if (auto* selection = gridGraph->getProperty<syb::BooleanProperty>("viewSelection"))
    selection->setAllNodeValue(false);
}

void MapLayout::dfsExpand(syb::Graph* tree, node n, double depth) {
  // The ringed regions in the order they are ringed, with their depths: each child one
  // more than its parent, summed step by step as a recursion would. Below the band levels
  // a region keeps its outline but gets no ring: its polygon is merged from its children's
  // after the relaxation.
  std::vector<double> depths;
  std::vector<std::pair<node, double>> ringed;
  depthFirst(
      tree, n,
      [&](node, unsigned level) {
        depths.resize(level + 1);
        depths[level] = level == 0 ? depth : depths[level - 1] + 1.0;
      },
      [&](node current, unsigned level) {
        if (tree->outdeg(current) != 0 && depths[level] < parameters_.bandLevels)
          ringed.emplace_back(current, depths[level]);
      });

  // Rings only split edges and join ring nodes: a corner, a node of the position index,
  // keeps its degree, and a polygon is not touched. So the corners of every ring are found
  // first on all threads, and the room for the ring nodes and edges is made at once.
  std::vector<Corners> corners(ringed.size());
  const auto count = static_cast<long>(ringed.size());
#pragma omp parallel for num_threads(syb::threadsFor(ringed.size(), 256)) schedule(static)
  for (long i = 0; i < count; ++i) {
    const auto k = static_cast<std::size_t>(i);
    corners[k] = cornerNodes(polygonCoords->getNodeValue(ringed[k].first), positionIndex,
                             gridGraph);
  }
  // The rings' tables grow as the rings are made: room reserved for every edge at every
  // corner would be several times what the rings split, and on a million leaves that much
  // address space trips a process's memory limit long before its memory is used.
  std::vector<ExactPoint> exactPositions = ringPositions(
      ringSplits, [&](node m) -> const syb::Coord& { return layout->getNodeValue(m); });

  std::vector<node> ringNodes;
  CornerScratch scratch;
  for (std::size_t r = 0; r < ringed.size(); ++r) {
    const node current = ringed[r].first;
    const std::vector<node>& ringCorners = corners[r].nodes;
    if (!corners[r].notices.empty()) std::cout << corners[r].notices << std::flush;
    if (ringCorners.size() < kMinCorners) std::cout << "ERROR 3" << std::flush << std::endl;

    const RingContext ctx{gridGraph, layout, static_cast<std::uint32_t>(ringed[r].second),
                          &ringSplits, &exactPositions};
    const std::size_t cornerCount = ringCorners.size();
    ringNodes.clear();
    // Corner t = corners[i + 1] between its neighbours v and w: the first ring node lies
    // at the second corner.
    bool abandoned = false;
    for (std::size_t i = 0; i < cornerCount && !abandoned; ++i) {
      // The adjacency is far larger than the caches: ask for a corner's list a few corners
      // before its turn.
      if (i + kCornersAhead < cornerCount)
        __builtin_prefetch(gridGraph->rootAdjacency(ringCorners[i + kCornersAhead]).data());
      abandoned = !splitInsideEdges(ctx, ringCorners[i], ringCorners[(i + 1) % cornerCount],
                                    ringCorners[(i + 2) % cornerCount], scratch, ringNodes);
    }
    // An abandoned ring's nodes made so far stay as plain grid nodes.
    if (abandoned) continue;

    const std::size_t m = ringNodes.size();
    for (std::size_t k = 0; k < m; ++k) gridGraph->addEdge(ringNodes[k], ringNodes[(k + 1) % m]);
    borderRings[current] = ringNodes;
  }
}

}  // namespace landweave
