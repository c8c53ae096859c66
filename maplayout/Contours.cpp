// The outer face walk of an embedded graph and the even-odd point-in-polygon test.

#include "maplayout/Contours.h"

#include <cstddef>
#include <iostream>
#include <limits>

#include "host/EdgeMapIterator.h"
#include "host/Property.h"
#include "maplayout/RunStopped.h"

namespace landweave {

using syb::edge;
using syb::node;

namespace {

//! The node with the smallest y, the first one in node order among equals.
node lowestNode(const syb::Graph* graph, const syb::LayoutProperty* positions) {
  node lowest;
  float lowestY = 0;
  for (node n : graph->nodes()) {
    const float y = positions->getNodeValue(n).y;
    if (!lowest.isValid() || y < lowestY) {
      lowest = n;
      lowestY = y;
    }
  }
  return lowest;
}

//! The neighbour of s reached by the step closest in direction to +x: the largest cosine
//! with the x axis, the first one among equals. Invalid when no cosine can be compared
//! (every neighbour lies on s).
node firstStep(const syb::Graph* graph, const syb::LayoutProperty* positions, node s) {
  const syb::Coord& start = positions->getNodeValue(s);
  node chosen;
  float bestCosine = -std::numeric_limits<float>::infinity();
  for (node g : syb::range(graph->getInOutNodes(s))) {
    const syb::Coord& p = positions->getNodeValue(g);
    const float length = p.dist(start);
    if (length < 1e-6f) std::cout << "grid error" << std::endl;
    const float cosine = (p.x - start.x) / length;
    // A NaN cosine (a neighbour on s) never compares larger, so it is never chosen.
    if (cosine > bestCosine) {
      bestCosine = cosine;
      chosen = g;
    }
  }
  return chosen;
}

//! The first edge of `from` whose other end is `to`, else invalid.
edge firstEdgeTo(const syb::Graph* graph, node from, node to) {
  for (edge e : syb::range(graph->getInOutEdges(from)))
    if (graph->opposite(e, from) == to) return e;
  return edge();
}

}  // namespace

std::list<edge> findContours(syb::Graph* graph) {
  std::list<edge> contour;
  if (graph->numberOfNodes() < 2) return contour;
  const auto* positions = graph->getProperty<syb::LayoutProperty>("viewLayout");
  if (!positions) return contour;

  const node s = lowestNode(graph, positions);
  if (graph->deg(s) == 0) {
    std::cout << "Disconnected regions cant find contour" << std::endl;
    return contour;
  }

  node d = firstStep(graph, positions, s);
  if (!d.isValid()) throw RunStopped("no first contour step from the lowest grid node");

  edge h = firstEdgeTo(graph, s, d);
  if (!h.isValid()) {
    std::cout << "ERROR" << std::flush;
    // Without an edge from the start node there is no edge to walk from, so no contour.
    return contour;
  }
  contour.push_back(h);

  // On a consistent embedding the outer face walk passes every edge at most twice (once
  // per side); more steps mean the cyclic orders do not form a planar map, and the walk
  // is cut there with what it has walked.
  const std::size_t maxSteps = 2 * static_cast<std::size_t>(graph->numberOfEdges());
  while (true) {
    syb::EdgeMapIterator around(graph, h, d);
    const edge m = around.next();
    if (m == h && graph->deg(d) != 1) std::cout << "ERROR1" << std::endl;
    const node next = graph->opposite(m, d);
    contour.push_back(m);
    if (next == s || contour.size() >= maxSteps) return contour;
    h = m;
    d = next;
  }
}

bool isInside(const std::vector<syb::Coord>& polygon, const syb::Coord& p) {
  if (polygon.size() < 3) {
    std::cout << "poly < 3" << std::endl;
    return false;
  }
  bool inside = false;
  std::size_t j = polygon.size() - 1;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const syb::Coord& a = polygon[i];
    const syb::Coord& b = polygon[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x)
      inside = !inside;
    j = i;
  }
  return inside;
}

}  // namespace landweave
