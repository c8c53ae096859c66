#include <algorithm>
#include <cmath>
#include <utility>

#include "host/Graph.h"
#include "host/Property.h"

namespace syb {

void LayoutProperty::computeEmbedding(node n, Graph* g) const {
  if (g->deg(n) < 2) return;
  std::vector<edge> order = g->incidentEdges(n);
  const Coord& centre = getNodeValue(n);
  std::vector<std::pair<double, edge>> keyed;
  keyed.reserve(order.size());
  for (edge e : order) {
    const Coord& other = getNodeValue(g->opposite(e, n));
    keyed.emplace_back(std::atan2(static_cast<double>(other.y) - centre.y,
                                  static_cast<double>(other.x) - centre.x),
                       e);
  }
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  for (std::size_t i = 0; i < keyed.size(); ++i) order[i] = keyed[i].second;
  g->setEdgeOrder(n, order);
}

void LayoutProperty::computeEmbedding(Graph* g) const {
  for (node n : g->nodes()) computeEmbedding(n, g);
}

}  // namespace syb
