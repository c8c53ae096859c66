#include <omp.h>

#include <algorithm>
#include <cmath>
#include <utility>

#include "host/Graph.h"
#include "host/Property.h"
#include "host/Threads.h"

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

namespace {

//! Scratch lists for working out one node's order, reused from node to node.
struct EmbeddingScratch {
  std::vector<Spoke> spokes;
  std::vector<KeyedEdge> keyed;
  std::vector<edge> order;
};

//! g's edges of n by increasing angle, ties in their previous order, into `scratch.order`;
//! false when they are in that order already (or n has fewer than two), so that nothing
//! needs writing. Reads the graph and the positions only.
bool angularOrder(const LayoutProperty& layout, node n, const Graph* g, EmbeddingScratch& scratch) {
  if (g->deg(n) < 2) return false;
  std::vector<Spoke>& spokes = scratch.spokes;
  std::vector<edge>& order = scratch.order;
  spokes.clear();
  const Coord& centre = layout.getNodeValue(n);
  bool anyNaN = false;
  bool sorted = true;
  for (edge e : g->inOutEdges(n)) {
    const Coord& other = layout.getNodeValue(g->opposite(e, n));
    const Spoke s{static_cast<double>(other.x) - centre.x, static_cast<double>(other.y) - centre.y, e};
    if (std::isnan(s.x) || std::isnan(s.y)) anyNaN = true;
    if (!spokes.empty() && sorted && angleLess(s, spokes.back())) sorted = false;
    spokes.push_back(s);
  }
  order.clear();
  if (anyNaN) {
    // `<` is no strict weak order with NaN angles: keep the exact sequence the library's
    // stable sort makes of the atan2 keys.
    std::vector<KeyedEdge>& keyed = scratch.keyed;
    keyed.clear();
    for (const Spoke& s : spokes) keyed.emplace_back(std::atan2(s.y, s.x), s.e);
    std::stable_sort(keyed.begin(), keyed.end(), byAngle);
    for (const KeyedEdge& k : keyed) order.push_back(k.second);
    return true;
  }
  // Already in increasing angle: the stable sort would keep the order as it is.
  if (sorted) return false;
  if (spokes.size() <= 32) {
    insertionSortByAngle(spokes);
  } else {
    std::stable_sort(spokes.begin(), spokes.end(), angleLess);
  }
  for (const Spoke& s : spokes) order.push_back(s.e);
  return true;
}

//! Below this many nodes per thread, the nodes are embedded on one thread.
constexpr std::size_t kNodesPerThread = 8192;
//! Nodes whose orders are worked out before they are written: bounds the orders held.
constexpr std::size_t kNodesPerRound = std::size_t(1) << 20;

}  // namespace

void LayoutProperty::computeEmbedding(node n, Graph* g) const {
  // Scratch lists reused from call to call: the whole grid is embedded many times.
  thread_local EmbeddingScratch scratch;
  if (angularOrder(*this, n, g, scratch)) g->setEdgeOrder(n, scratch.order);
}

void LayoutProperty::computeEmbedding(const std::vector<node>& nodes, Graph* g) const {
  const int threads = threadsFor(nodes.size(), kNodesPerThread);
  if (threads <= 1) {
    EmbeddingScratch scratch;
    for (node n : nodes)
      if (angularOrder(*this, n, g, scratch)) g->setEdgeOrder(n, scratch.order);
    return;
  }
  // A node's order depends only on its own edges and the positions, never on another
  // node's order: the orders of a round of nodes are worked out on several threads, each
  // over a run of consecutive nodes, and written afterwards on this thread in node order.
  struct Changed {
    std::size_t index;  //!< in `nodes`
    std::size_t start;  //!< of its order in the thread's edge list
  };
  struct ThreadOrders {
    std::vector<Changed> changed;
    std::vector<edge> edges;
    EmbeddingScratch scratch;
  };
  std::vector<ThreadOrders> work(static_cast<std::size_t>(threads));
  std::vector<edge> order;
  for (std::size_t begin = 0; begin < nodes.size(); begin += kNodesPerRound) {
    const std::size_t end = std::min(nodes.size(), begin + kNodesPerRound);
    for (ThreadOrders& w : work) {
      w.changed.clear();
      w.edges.clear();
    }
#pragma omp parallel num_threads(threads)
    {
      const auto team = static_cast<std::size_t>(omp_get_num_threads());
      const auto t = static_cast<std::size_t>(omp_get_thread_num());
      ThreadOrders& mine = work[t];
      const std::size_t from = begin + (end - begin) * t / team;
      const std::size_t to = begin + (end - begin) * (t + 1) / team;
      for (std::size_t i = from; i < to; ++i) {
        if (!angularOrder(*this, nodes[i], g, mine.scratch)) continue;
        mine.changed.push_back({i, mine.edges.size()});
        mine.edges.insert(mine.edges.end(), mine.scratch.order.begin(), mine.scratch.order.end());
      }
    }
    // The threads' runs follow each other in node order.
    for (const ThreadOrders& w : work) {
      for (std::size_t k = 0; k < w.changed.size(); ++k) {
        const std::size_t stop = k + 1 < w.changed.size() ? w.changed[k + 1].start : w.edges.size();
        order.assign(w.edges.begin() + static_cast<std::ptrdiff_t>(w.changed[k].start),
                     w.edges.begin() + static_cast<std::ptrdiff_t>(stop));
        g->setEdgeOrder(nodes[w.changed[k].index], order);
      }
    }
  }
}

void LayoutProperty::computeEmbedding(Graph* g) const {
  // The list is read whole here, before any thread reads the graph.
  computeEmbedding(g->nodes(), g);
}

}  // namespace syb
