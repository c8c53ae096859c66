#include <algorithm>
#include <cmath>
#include <utility>

#include "host/Graph.h"
#include "host/Property.h"

namespace syb {

namespace {

using KeyedEdge = std::pair<double, edge>;

bool byAngle(const KeyedEdge& a, const KeyedEdge& b) { return a.first < b.first; }

//! An edge and the vector from the node to its other end.
struct Spoke {
  double x, y;
  edge e;
};

//! Whether a's angle, as std::atan2 gives it, is smaller than b's, mostly without calling
//! it. atan2 maps y < 0 below 0 and y >= 0 to [0, pi], so the half of the plane decides
//! first; within one half the sign of the cross product orders the vectors. atan2 is off by
//! an ulp or two, so wherever two angles differ by more than a billionth of their size it
//! orders them the same way; closer than that (collinear spokes, a zero vector, infinite
//! coordinates) the atan2 values themselves are compared. The answer is always that of
//! comparing the atan2 values.
bool angleLess(const Spoke& a, const Spoke& b) {
  const bool lowerA = a.y < 0, lowerB = b.y < 0;
  if (lowerA != lowerB) return lowerA;
  const double cross = a.x * b.y - a.y * b.x;
  const double scale = (a.x * a.x + a.y * a.y) * (b.x * b.x + b.y * b.y);
  if (cross * cross > 1e-18 * scale) return cross > 0;
  return std::atan2(a.y, a.x) < std::atan2(b.y, b.x);
}

//! Stable insertion sort by angle: the order std::stable_sort gives by the atan2 keys, with
//! nothing allocated (nodes have a handful of edges).
void insertionSortByAngle(std::vector<Spoke>& spokes) {
  for (std::size_t i = 1; i < spokes.size(); ++i) {
    const Spoke item = spokes[i];
    std::size_t j = i;
    while (j > 0 && angleLess(item, spokes[j - 1])) {
      spokes[j] = spokes[j - 1];
      --j;
    }
    spokes[j] = item;
  }
}

}  // namespace

bool LayoutProperty::angleBefore(const Coord& centre, const Coord& a, const Coord& b) {
  const Spoke sa{static_cast<double>(a.x) - centre.x, static_cast<double>(a.y) - centre.y, edge()};
  const Spoke sb{static_cast<double>(b.x) - centre.x, static_cast<double>(b.y) - centre.y, edge()};
  if (std::isnan(sa.x) || std::isnan(sa.y) || std::isnan(sb.x) || std::isnan(sb.y)) return false;
  return angleLess(sa, sb);
}

void LayoutProperty::computeEmbedding(node n, Graph* g) const {
  if (g->deg(n) < 2) return;
  // Scratch buffers reused from call to call: the whole grid is embedded many times.
  thread_local std::vector<Spoke> spokes;
  thread_local std::vector<edge> order;
  spokes.clear();
  const Coord& centre = getNodeValue(n);
  bool anyNaN = false;
  bool sorted = true;
  for (edge e : g->inOutEdges(n)) {
    const Coord& other = getNodeValue(g->opposite(e, n));
    const Spoke s{static_cast<double>(other.x) - centre.x, static_cast<double>(other.y) - centre.y, e};
    if (std::isnan(s.x) || std::isnan(s.y)) anyNaN = true;
    if (!spokes.empty() && sorted && angleLess(s, spokes.back())) sorted = false;
    spokes.push_back(s);
  }
  order.clear();
  if (anyNaN) {
    // `<` is no strict weak order with NaN angles: keep the exact sequence the library's
    // stable sort makes of the atan2 keys.
    thread_local std::vector<KeyedEdge> keyed;
    keyed.clear();
    for (const Spoke& s : spokes) keyed.emplace_back(std::atan2(s.y, s.x), s.e);
    std::stable_sort(keyed.begin(), keyed.end(), byAngle);
    for (const KeyedEdge& k : keyed) order.push_back(k.second);
  } else {
    // Already in increasing angle: the stable sort would keep the order as it is.
    if (sorted) return;
    if (spokes.size() <= 32) {
      insertionSortByAngle(spokes);
    } else {
      std::stable_sort(spokes.begin(), spokes.end(), angleLess);
    }
    for (const Spoke& s : spokes) order.push_back(s.e);
  }
  g->setEdgeOrder(n, order);
}

void LayoutProperty::computeEmbedding(Graph* g) const {
  for (node n : g->nodes()) computeEmbedding(n, g);
}

}  // namespace syb
