// Border bands: the triangles between each inner region's border ring and its boundary,
// the boundary nodes found on the way (the outer ring), and the region polygons rebuilt
// from them once the grid has been relaxed.

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

#include "host/EdgeMapIterator.h"
#include "host/Threads.h"
#include "maplayout/FreeMemory.h"
#include "maplayout/MapLayout.h"

namespace landweave {

using syb::edge;
using syb::node;

namespace {

//! Two consecutive outer-ring nodes closer than this give one polygon point.
constexpr double kSamePoint = 1e-5;

//! Triangles of grid nodes, three per triangle, and one flag per corner: true on the
//! border ring.
struct Band {
  std::vector<node> corners;
  std::vector<bool> onRing;

  void add(node a, bool aOnRing, node b, bool bOnRing, node c, bool cOnRing) {
    corners.insert(corners.end(), {a, b, c});
    onRing.insert(onRing.end(), {aOnRing, bOnRing, cOnRing});
  }
};

//! The first edge of `from` in the graph whose other end is `to`, else invalid.
edge firstEdgeTo(const syb::Graph* graph, node from, node to) {
  for (edge e : graph->rootAdjacency(from))
    if (graph->isElement(e) && graph->opposite(e, from) == to) return e;
  return edge();
}

//! Walks counter-clockwise around ring node b from the next ring node c to the previous
//! ring node a: the nodes passed lie outside the ring. Appends them to the outer ring
//! (from the a side to the c side, a node repeated only when not consecutive) and the fan
//! of triangles they make with b to the band.
//! `fan` and `passed` are scratch buffers, reused from one ring node to the next. The
//! lines to report are appended to `notes`, to be written in the regions' order.
void collectAround(const syb::Graph* grid, node a, node b, node c, std::vector<node>& outer,
                   Band& band, std::vector<node>& fan, std::vector<edge>& passed,
                   std::vector<const char*>& notes) {
  const edge toNext = firstEdgeTo(grid, b, c);
  if (!toNext.isValid()) notes.push_back("X_TERRIBLE");

  fan.assign(1, c);
  passed.clear();
  // Without an edge to c the iterator lists b's edges once from the first, so the walk
  // still ends.
  syb::EdgeMapIterator around(grid, toNext, b);
  while (around.hasNext()) {
    const edge f = around.next();
    const node d = grid->opposite(f, b);
    if (d == c) notes.push_back("X_UNBEILEVEBALE :");
    if (d == a) break;
    passed.push_back(f);
    fan.push_back(d);
  }

  for (auto it = passed.rbegin(); it != passed.rend(); ++it) {
    const node x = grid->opposite(*it, b);
    if (outer.empty() || outer.back() != x) outer.push_back(x);
  }

  const std::size_t m = fan.size();
  for (std::size_t j = 0; j + 1 < m; ++j)
    band.add(b, true, fan[m - 2 - j], j + 2 == m, fan[m - 1 - j], false);
}

//! Distance in space of two positions, from their single-precision differences.
float distance(const syb::Coord& p, const syb::Coord& q) {
  const syb::Coord d = p - q;
  const double dx = d.x;
  const double dy = d.y;
  const double dz = d.z;
  return static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
}

//! The outer ring as a polygon: its last entry (where the walk closes) left out, and a
//! point dropped when it repeats the previous entry's position.
std::vector<syb::Coord> outerPolygon(const std::vector<node>& outer,
                                     const syb::LayoutProperty* layout) {
  std::vector<syb::Coord> polygon;
  if (outer.size() < 2) return polygon;
  polygon.reserve(outer.size() - 1);
  for (std::size_t i = 0; i + 1 < outer.size(); ++i) {
    const syb::Coord& p = layout->getNodeValue(outer[i]);
    if (i > 0 && distance(p, layout->getNodeValue(outer[i - 1])) <= kSamePoint) continue;
    polygon.push_back(p);
  }
  return polygon;
}

std::vector<syb::Coord> positionsOf(const std::vector<node>& nodes,
                                    const syb::LayoutProperty* layout) {
  std::vector<syb::Coord> positions;
  positions.reserve(nodes.size());
  for (node n : nodes) positions.push_back(layout->getNodeValue(n));
  return positions;
}

}  // namespace

namespace {

//! One inner region's band walk: around every node of its border ring.
void walkRegion(const syb::Graph* grid, const std::vector<node>& ring, std::vector<node>& outer,
                Band& band, std::vector<const char*>& notes, std::vector<node>& fan,
                std::vector<edge>& passed) {
  const std::size_t k = ring.size();
  outer.clear();
  for (std::size_t j = 0; j < k; ++j)
    collectAround(grid, ring[j], ring[(j + 1) % k], ring[(j + 2) % k], outer, band, fan, passed,
                  notes);
}

}  // namespace

void MapLayout::walkBorderBands() {
  const syb::Graph* const grid = gridGraph;
  std::vector<node> inner;
  for (node n : treeGraph->nodes())
    if (treeGraph->outdeg(n) != 0) inner.push_back(n);
  // Every entry exists before the threads below, which only read the tables' structure.
  std::vector<std::vector<node>*> outers;
  std::vector<const std::vector<node>*> rings;
  for (node n : inner) {
    rings.push_back(&borderRings[n]);
    outers.push_back(&outerRings[n]);
  }
  walkedBands_.assign(inner.size(), {});
  const auto count = static_cast<long>(inner.size());
#pragma omp parallel num_threads(syb::threadsFor(inner.size(), 16))
  {
    std::vector<node> fan;
    std::vector<edge> passed;
    Band band;
#pragma omp for schedule(dynamic, 16)
    for (long i = 0; i < count; ++i) {
      const auto at = static_cast<std::size_t>(i);
      WalkedBand& walked = walkedBands_[at];
      band = Band();
      walkRegion(grid, *rings[at], *outers[at], band, walked.notes, fan, passed);
      walked.corners = std::move(band.corners);
      walked.onRing = std::move(band.onRing);
    }
  }
}

void MapLayout::buildBorderBands() {
  auto* triangles = graph->getProperty<syb::CoordVectorProperty>("viewTriangles");
  auto* trianglesBorder = graph->getProperty<syb::BooleanVectorProperty>("viewTrianglesBorder");
  auto* ringCoords = graph->getProperty<syb::CoordVectorProperty>("viewPolygonCoords2");
  const syb::Graph* const grid = gridGraph;
  const bool walked = !walkedBands_.empty();

  // Every inner node gets its entries in both tables first, so that the threads below only
  // read the tables' structure.
  const std::vector<node>& nodes = treeGraph->nodes();
  struct Region {
    const std::vector<node>* ring;
    std::vector<node>* outer;
    Band band;
    std::vector<const char*> notes;
  };
  std::vector<node> inner;
  std::vector<Region> regions;
  for (node n : nodes) {
    if (treeGraph->outdeg(n) == 0) {
      if (triangles) triangles->setNodeValue(n, {});
      if (trianglesBorder) trianglesBorder->setNodeValue(n, {});
      continue;
    }
    inner.push_back(n);
    regions.push_back({&borderRings[n], &outerRings[n], {}, {}});
  }
  if (walked) {
    for (std::size_t i = 0; i < regions.size(); ++i) {
      WalkedBand& band = walkedBands_[i];
      regions[i].band.corners = std::move(band.corners);
      regions[i].band.onRing = std::move(band.onRing);
      regions[i].notes = std::move(band.notes);
    }
    releaseStorage(walkedBands_);
  }

  // A region's band and outer ring read the grid and its own ring only: the regions of a
  // block are walked on several threads, and their results written on this one in node
  // order.
  constexpr std::size_t kBlock = 4096;
  for (std::size_t begin = 0; begin < regions.size(); begin += kBlock) {
    const std::size_t end = std::min(regions.size(), begin + kBlock);
    const auto first = static_cast<long>(begin);
    const auto last = static_cast<long>(end);
    if (!walked) {
#pragma omp parallel num_threads(syb::threadsFor(end - begin, 16))
      {
        std::vector<node> fan;
        std::vector<edge> passed;
#pragma omp for schedule(dynamic, 1)
        for (long i = first; i < last; ++i) {
          Region& region = regions[static_cast<std::size_t>(i)];
          walkRegion(grid, *region.ring, *region.outer, region.band, region.notes, fan, passed);
        }
      }
    }
    for (std::size_t i = begin; i < end; ++i) {
      const node n = inner[i];
      Region& region = regions[i];
      for (const char* note : region.notes) std::cout << note << std::endl << std::flush;
      if (triangles) triangles->setNodeValue(n, positionsOf(region.band.corners, layout));
      if (trianglesBorder) trianglesBorder->setNodeValue(n, region.band.onRing);
      region.band = Band();
      polygonCoords->setNodeValue(n, outerPolygon(*region.outer, layout));
      if (ringCoords) ringCoords->setNodeValue(n, positionsOf(*region.ring, layout));
    }
  }
}

}  // namespace landweave
