// Border bands: the triangles between each inner region's border ring and its boundary,
// the boundary nodes found on the way (the outer ring), and the region polygons rebuilt
// from them once the grid has been relaxed.

#include <cmath>
#include <iostream>
#include <vector>

#include "host/EdgeMapIterator.h"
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
//! `fan` and `passed` are scratch buffers, reused from one ring node to the next.
void collectAround(const syb::Graph* grid, node a, node b, node c, std::vector<node>& outer,
                   Band& band, std::vector<node>& fan, std::vector<edge>& passed) {
  const edge toNext = firstEdgeTo(grid, b, c);
  if (!toNext.isValid()) std::cout << "X_TERRIBLE" << std::endl << std::flush;

  fan.assign(1, c);
  passed.clear();
  // Without an edge to c the iterator lists b's edges once from the first, so the walk
  // still ends.
  syb::EdgeMapIterator around(grid, toNext, b);
  while (around.hasNext()) {
    const edge f = around.next();
    const node d = grid->opposite(f, b);
    if (d == c) std::cout << "X_UNBEILEVEBALE :" << std::endl << std::flush;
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

void MapLayout::buildBorderBands() {
  auto* triangles = graph->getProperty<syb::CoordVectorProperty>("viewTriangles");
  auto* trianglesBorder = graph->getProperty<syb::BooleanVectorProperty>("viewTrianglesBorder");
  auto* ringCoords = graph->getProperty<syb::CoordVectorProperty>("viewPolygonCoords2");
  const syb::Graph* const grid = gridGraph;
  std::vector<node> fan;
  std::vector<edge> passed;

  for (node n : treeGraph->nodes()) {
    if (treeGraph->outdeg(n) == 0) {
      if (triangles) triangles->setNodeValue(n, {});
      if (trianglesBorder) trianglesBorder->setNodeValue(n, {});
      continue;
    }
    const std::vector<node>& ring = borderRings[n];
    const std::size_t k = ring.size();
    std::vector<node> outer;
    Band band;
    for (std::size_t i = 0; i < k; ++i)
      collectAround(grid, ring[i], ring[(i + 1) % k], ring[(i + 2) % k], outer, band, fan, passed);
    outerRings[n] = std::move(outer);
    if (triangles) triangles->setNodeValue(n, positionsOf(band.corners, layout));
    if (trianglesBorder) trianglesBorder->setNodeValue(n, band.onRing);
  }

  for (node n : treeGraph->nodes()) {
    if (treeGraph->outdeg(n) == 0) continue;
    polygonCoords->setNodeValue(n, outerPolygon(outerRings[n], layout));
    if (ringCoords) ringCoords->setNodeValue(n, positionsOf(borderRings[n], layout));
  }
}

}  // namespace landweave
