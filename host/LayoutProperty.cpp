#include <algorithm>
#include <cmath>
#include <utility>

#include "host/Graph.h"
#include "host/Property.h"

namespace syb {

namespace {

using KeyedEdge = std::pair<double, edge>;

bool byAngle(const KeyedEdge& a, const KeyedEdge& b) { return a.first < b.first; }

//! Stable insertion sort by angle. With keys free of NaN, `<` is a strict weak order and
//! every stable sort gives the same sequence, so this matches std::stable_sort exactly
//! while allocating nothing (nodes have a handful of edges).
void insertionSortByAngle(std::vector<KeyedEdge>& keyed) {
  for (std::size_t i = 1; i < keyed.size(); ++i) {
    const KeyedEdge item = keyed[i];
    std::size_t j = i;
    while (j > 0 && item.first < keyed[j - 1].first) {
      keyed[j] = keyed[j - 1];
      --j;
    }
    keyed[j] = item;
  }
}

}  // namespace

void LayoutProperty::computeEmbedding(node n, Graph* g) const {
  if (g->deg(n) < 2) return;
  // Scratch buffers reused from call to call: the whole grid is embedded many times.
  thread_local std::vector<KeyedEdge> keyed;
  thread_local std::vector<edge> order;
  keyed.clear();
  const Coord& centre = getNodeValue(n);
  bool sorted = true;
  bool anyNaN = false;
  for (edge e : g->inOutEdges(n)) {
    const Coord& other = getNodeValue(g->opposite(e, n));
    const double angle = std::atan2(static_cast<double>(other.y) - centre.y,
                                    static_cast<double>(other.x) - centre.x);
    if (std::isnan(angle)) anyNaN = true;
    if (!keyed.empty() && angle < keyed.back().first) sorted = false;
    keyed.emplace_back(angle, e);
  }
  if (anyNaN) {
    // `<` is no strict weak order with NaN keys: keep the exact sequence the library's
    // stable sort makes of them.
    std::stable_sort(keyed.begin(), keyed.end(), byAngle);
  } else {
    // Already in increasing angle: the stable sort would keep the order as it is.
    if (sorted) return;
    if (keyed.size() <= 32) {
      insertionSortByAngle(keyed);
    } else {
      std::stable_sort(keyed.begin(), keyed.end(), byAngle);
    }
  }
  order.clear();
  for (const KeyedEdge& k : keyed) order.push_back(k.second);
  g->setEdgeOrder(n, order);
}

void LayoutProperty::computeEmbedding(Graph* g) const {
  for (node n : g->nodes()) computeEmbedding(n, g);
}

}  // namespace syb
