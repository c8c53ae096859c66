#pragma once
// A chain of inner tree nodes above one leaf whose grid cell is a regular polygon: the
// smallest grid on which border rings can be built and nested.

#include <cmath>
#include <numbers>
#include <vector>

#include "maplayout/LayoutFixture.h"

namespace landweave::test {

//! A chain of inner tree nodes above one leaf, every inner node with the same polygon: a
//! regular polygon of grid corners around the leaf's site, clockwise from the top, each
//! corner joined to its neighbours (the sides) and to the site (its spoke).
struct RingFixture : LayoutFixture {
  using Coord = syb::Coord;
  using edge = syb::edge;
  using node = syb::node;

  std::vector<node> inner;  // root first
  node leaf;
  std::vector<node> corners;
  std::vector<edge> sides;   // sides[k] joins corners[k] and corners[k + 1]
  std::vector<edge> spokes;  // spokes[k] joins corners[k] and the site
  std::vector<Coord> polygon;

  explicit RingFixture(int cornerCount = 6, int innerCount = 1) {
    for (int i = 0; i < innerCount; ++i) {
      inner.push_back(graph->addNode());
      if (i > 0) graph->addEdge(inner[i - 1], inner[i]);
    }
    leaf = graph->addNode();
    graph->addEdge(inner.back(), leaf);
    makeSubgraphs();

    grid()->addNode(leaf);
    place(leaf, Coord(0, 0, 0));
    for (int k = 0; k < cornerCount; ++k) {
      const double angle = (90.0 - 360.0 * k / cornerCount) * std::numbers::pi / 180.0;
      const Coord p(static_cast<float>(2 * std::cos(angle)),
                    static_cast<float>(2 * std::sin(angle)), 0);
      corners.push_back(gridNode(p.x, p.y));
      place(corners.back(), p);
      polygon.push_back(p);
    }
    for (int k = 0; k < cornerCount; ++k) {
      sides.push_back(grid()->addEdge(corners[k], corners[(k + 1) % cornerCount]));
      spokes.push_back(grid()->addEdge(corners[k], leaf));
    }
    for (node n : inner) layout->polygonCoords->setNodeValue(n, polygon);
    embed();
  }

  syb::Graph* grid() const { return layout->gridGraph; }
  void place(node n, const Coord& p) {
    layout->layout->setNodeValue(n, p);
    layout->positionIndex.assign(syb::Vec2f(p.x, p.y), n);
  }
  void embed() { layout->layout->computeEmbedding(grid()); }
  void removeEdge(edge e) {
    graph->delEdge(e, true);
    embed();
  }
  void expand(double depth = 0.0) { layout->dfsExpand(layout->treeGraph, inner[0], depth); }
  Coord pos(node n) const { return layout->layout->getNodeValue(n); }
  const std::vector<node>& ring(node n) const { return layout->borderRings.at(n); }

  //! The grid edge with source s and target t, else invalid.
  edge from(node s, node t) const {
    for (edge e : grid()->incidentEdges(s))
      if (grid()->source(e) == s && grid()->target(e) == t) return e;
    return edge();
  }
  //! The point at `fraction` of the way from corner k to the site.
  Coord onSpoke(std::size_t k, float fraction) const {
    const Coord c = pos(corners[k]);
    return c + (pos(leaf) - c) * fraction;
  }
};

}  // namespace landweave::test
