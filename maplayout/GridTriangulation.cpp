// Chords inside the bounded faces of the embedded grid: around every node off the outer
// face, two consecutive neighbours that are not joined get an edge when the corner between
// them is convex enough, pass after pass, until the faces around the interior nodes are
// triangles.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "host/Threads.h"
#include "maplayout/Contours.h"
#include "maplayout/MapLayout.h"

namespace landweave {

using syb::edge;
using syb::node;

namespace {

//! Corners flatter than this (the sine of the angle between the two unit directions) or
//! reflex ones get no chord in this pass.
constexpr float kMinCornerSine = 0.01f;

//! True when some edge of the graph joins y and z; O(deg y), without allocation.
bool joined(const syb::Graph* graph, node y, node z) {
  for (edge e : graph->rootAdjacency(y))
    if (graph->isElement(e) && graph->opposite(e, y) == z) return true;
  return false;
}

//! The sine of the turn at p from the direction towards y to the direction towards z:
//! positive when z follows y counter-clockwise by less than half a turn.
float cornerSine(const syb::Coord& p, const syb::Coord& y, const syb::Coord& z) {
  const syb::Coord toY = y - p;
  const syb::Coord toZ = z - p;
  const syb::Coord a = toY / toY.norm();
  const syb::Coord b = toZ / toZ.norm();
  return a.x * b.y - a.y * b.x;
}

//! The node ids of `queued` in ascending order, each once.
void sortUnique(std::vector<unsigned>& queued) {
  std::sort(queued.begin(), queued.end());
  queued.erase(std::unique(queued.begin(), queued.end()), queued.end());
}

//! The neighbours of every grid node, as node ids in the cyclic order of its grid edges
//! (a loop's far end twice), each list in one run of a single array with room to grow. A
//! list that outgrows its room moves to the end of the array with twice the room.
class NeighbourLists {
 public:
  //! Built on all threads: each list is read from the grid into a run of its own.
  explicit NeighbourLists(const syb::Graph* grid) : runs_(grid->nodeIdBound()) {
    const std::vector<node>& nodes = grid->nodes();
    const auto count = static_cast<long>(nodes.size());
    const int threads = syb::threadsFor(nodes.size(), kNodesPerThread);
#pragma omp parallel for num_threads(threads) schedule(static)
    for (long i = 0; i < count; ++i) {
      const node n = nodes[static_cast<std::size_t>(i)];
      runs_[n.id].size = grid->deg(n);
    }
    std::size_t total = 0;
    for (node n : nodes) {
      Run& run = runs_[n.id];
      run.start = total;
      run.room = run.size + kSpare;
      total += run.room;
    }
    ids_.resize(total);
#pragma omp parallel for num_threads(threads) schedule(static)
    for (long i = 0; i < count; ++i) {
      const node n = nodes[static_cast<std::size_t>(i)];
      unsigned* out = begin(n);
      for (node m : grid->inOutNodes(n)) *out++ = m.id;
    }
  }

  const unsigned* begin(node n) const { return ids_.data() + runs_[n.id].start; }
  const unsigned* end(node n) const { return begin(n) + runs_[n.id].size; }
  unsigned* begin(node n) { return ids_.data() + runs_[n.id].start; }
  unsigned* end(node n) { return begin(n) + runs_[n.id].size; }

  std::size_t size(node n) const { return runs_[n.id].size; }
  //! Asks for n's record, or for its list once the record is at hand.
  void prefetchRecord(node n) const { __builtin_prefetch(&runs_[n.id]); }
  void prefetchList(node n) const { __builtin_prefetch(begin(n)); }
  bool contains(node n, node m) const { return std::find(begin(n), end(n), m.id) != end(n); }

  void append(node n, node m) {
    Run& run = runs_[n.id];
    if (run.size == run.room) {
      const std::size_t moved = ids_.size();
      run.room *= 2;
      ids_.resize(moved + run.room);
      std::copy(ids_.begin() + static_cast<std::ptrdiff_t>(run.start),
                ids_.begin() + static_cast<std::ptrdiff_t>(run.start + run.size),
                ids_.begin() + static_cast<std::ptrdiff_t>(moved));
      run.start = moved;
    }
    ids_[run.start + run.size++] = m.id;
  }

 private:
  static constexpr unsigned kSpare = 2;
  static constexpr std::size_t kNodesPerThread = 16384;
  //! Where a node's list lies in `ids_`: one cache line holds the whole record.
  struct Run {
    std::size_t start = 0;
    unsigned size = 0;
    unsigned room = 0;
  };
  std::vector<Run> runs_;
  std::vector<unsigned> ids_;
};

//! How many nodes ahead of the one whose corners are closed the passes ask for its list,
//! its neighbours' records and positions, and their lists.
constexpr std::size_t kListAhead = 24;
constexpr std::size_t kRecordsAhead = 16;
constexpr std::size_t kNeighbourListsAhead = 8;

//! Every corner of a node may be open: the whole list is looked at.
constexpr std::uint64_t kEveryCorner = ~std::uint64_t{0};

//! Bit i set when the neighbours i and i + 1 (around n) are not joined; a list of more than
//! 64 neighbours has every bit set.
std::uint64_t openCornersOf(const NeighbourLists& lists, node n) {
  const unsigned* first = lists.begin(n);
  const unsigned* last = lists.end(n);
  const std::size_t k = static_cast<std::size_t>(last - first);
  if (k > 64) return kEveryCorner;
  std::uint64_t open = 0;
  for (std::size_t i = 0; i < k; ++i)
    if (!lists.contains(node(first[i]), node(first[(i + 1) % k]))) open |= std::uint64_t{1} << i;
  return open;
}

//! Orders n's neighbour list as computeEmbedding orders n's edges: a stable sort by the
//! angle of the direction from n, for positions that are all finite. The first `sorted`
//! entries are in that order already.
void sortByAngle(NeighbourLists& lists, const syb::LayoutProperty* layout, node n,
                 std::size_t sorted) {
  unsigned* first = lists.begin(n);
  unsigned* last = lists.end(n);
  const syb::Coord& centre = layout->getNodeValue(n);
  const auto before = [&](unsigned a, unsigned b) {
    return syb::LayoutProperty::angleBefore(centre, layout->getNodeValue(node(a)),
                                            layout->getNodeValue(node(b)));
  };
  for (unsigned* item = first + std::max<std::size_t>(sorted, 1); item < last; ++item) {
    const unsigned moving = *item;
    unsigned* slot = item;
    while (slot > first && before(moving, *(slot - 1))) {
      *slot = *(slot - 1);
      --slot;
    }
    *slot = moving;
  }
}

//! Gives n's grid edges the order of its neighbour list: each neighbour takes the first
//! edge to it not taken yet, in n's present order. Edges to one neighbour point the same
//! way, so any stable sort by angle kept them in that order.
void orderOfList(const syb::Graph* grid, const NeighbourLists& lists, node n,
                 std::vector<edge>& present, edge* order) {
  grid->incidentEdges(n, present);
  for (const unsigned* m = lists.begin(n); m != lists.end(n); ++m) {
    for (edge& e : present) {
      if (!e.isValid() || grid->opposite(e, n).id != *m) continue;
      *order++ = e;
      e = edge();
      break;
    }
  }
}

//! Gives every node of `nodes` the edge order of its list. The orders only read the grid:
//! those of a round of nodes are worked out on several threads, then written on this one.
void applyOrders(syb::Graph* grid, const NeighbourLists& lists, const std::vector<node>& nodes) {
  constexpr std::size_t kRound = std::size_t(1) << 20;
  std::vector<std::size_t> start;
  std::vector<edge> orders;
  std::vector<edge> order;
  for (std::size_t begin = 0; begin < nodes.size(); begin += kRound) {
    const std::size_t end = std::min(nodes.size(), begin + kRound);
    start.assign(1, 0);
    for (std::size_t i = begin; i < end; ++i) start.push_back(start.back() + lists.size(nodes[i]));
    orders.resize(start.back());
    const auto first = static_cast<long>(begin);
    const auto last = static_cast<long>(end);
#pragma omp parallel num_threads(syb::threadsFor(end - begin, 4096))
    {
      std::vector<edge> present;
#pragma omp for schedule(static)
      for (long i = first; i < last; ++i) {
        const auto k = static_cast<std::size_t>(i);
        orderOfList(grid, lists, nodes[k], present, orders.data() + start[k - begin]);
      }
    }
    for (std::size_t i = begin; i < end; ++i) {
      order.assign(orders.begin() + static_cast<std::ptrdiff_t>(start[i - begin]),
                   orders.begin() + static_cast<std::ptrdiff_t>(start[i - begin + 1]));
      grid->setEdgeOrder(nodes[i], order);
    }
  }
}

//! The ids flagged in `queued`, which are those of `next`, ascending, with their flags
//! cleared.
void sortQueued(std::vector<unsigned>& next, std::vector<char>& queued) {
  if (next.size() < queued.size() / 64) {
    std::sort(next.begin(), next.end());
  } else {
    next.clear();
    for (unsigned id = 0; id < queued.size(); ++id)
      if (queued[id]) next.push_back(id);
  }
  for (unsigned id : next) queued[id] = 0;
}

//! Whether every grid node's position has finite coordinates.
bool finitePositions(const syb::Graph* grid, const syb::LayoutProperty* layout) {
  for (node n : grid->nodes()) {
    const syb::Coord& p = layout->getNodeValue(n);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
  }
  return true;
}

//! Ascending ids of the grid nodes off the border.
std::vector<unsigned> innerNodes(const syb::Graph* grid, const std::vector<char>& onBorder) {
  std::vector<char> inner(grid->nodeIdBound(), 0);
  for (node n : grid->nodes())
    if (!onBorder[n.id]) inner[n.id] = 1;
  std::vector<unsigned> work;
  work.reserve(grid->numberOfNodes());
  for (unsigned id = 0; id < inner.size(); ++id)
    if (inner[id]) work.push_back(id);
  return work;
}

}  // namespace

void MapLayout::triangulate() {
  syb::Graph* const grid = gridGraph;
  const std::list<edge> contour = findContours(grid);

  std::vector<char> onBorder(grid->nodeIdBound(), 0);
  for (edge e : contour) {
    onBorder[grid->source(e).id] = 1;
    onBorder[grid->target(e).id] = 1;
  }
  std::vector<unsigned> work = innerNodes(grid, onBorder);
  if (finitePositions(grid, layout)) {
    triangulateEmbedded(std::move(work), onBorder);
    return;
  }

  // With a position that is not finite an embedded node may need a new pass even where
  // nothing changed: every corner that takes a chord is embedded again.
  std::vector<unsigned> next;
  std::vector<node> neighbours;
  while (!work.empty()) {
    next.clear();
    bool chordAdded = false;
    for (unsigned id : work) {
      const node v(id);
      neighbours.clear();
      for (edge e : grid->rootAdjacency(v))
        if (grid->isElement(e)) neighbours.push_back(grid->opposite(e, v));
      const std::size_t k = neighbours.size();
      const syb::Coord& p = layout->getNodeValue(v);
      for (std::size_t i = 0; i < k; ++i) {
        const node y = neighbours[i];
        const node z = neighbours[(i + 1) % k];
        if (joined(grid, y, z)) continue;
        if (cornerSine(p, layout->getNodeValue(y), layout->getNodeValue(z)) < kMinCornerSine) {
          next.push_back(id);
          continue;
        }
        grid->addEdge(y, z);
        layout->computeEmbedding(y, grid);
        layout->computeEmbedding(z, grid);
        layout->computeEmbedding(v, grid);
        chordAdded = true;
        if (!onBorder[y.id]) next.push_back(y.id);
        if (!onBorder[z.id]) next.push_back(z.id);
      }
    }
    // A pass without a chord leaves the grid as it was, so every later pass would visit
    // the same nodes with the same outcome: the faces are as triangulated as they get.
    if (!chordAdded) break;
    sortUnique(next);
    work.swap(next);
  }
}

void MapLayout::triangulateEmbedded(std::vector<unsigned> work, const std::vector<char>& onBorder) {
  syb::Graph* const grid = gridGraph;
  // With finite positions every node comes here in order and stays so until its edges
  // change; a chord joins y and z and leaves them in order once both are embedded again.
  // The passes below keep that order in their own neighbour lists, so that finding the
  // neighbours and testing for an edge read one short list, and the grid's edge orders are
  // written once at the end: appending each chord and sorting stably by angle after each one
  // orders a node's edges as appending them all and sorting once would.
  NeighbourLists lists(grid);
  // About one chord per node is added: room for them at once, so that the edge tables move
  // at most once.
  grid->reserve(0, grid->numberOfNodes());
  std::vector<char> reordered(grid->nodeIdBound(), 0);
  std::vector<char> queued(grid->nodeIdBound(), 0);
  std::vector<char> grown(grid->nodeIdBound(), 0);
  std::vector<unsigned> grownIds;
  std::vector<std::uint64_t> openCorners;
  std::vector<unsigned> next;
  std::vector<node> neighbours;
  const auto queue = [&](node n) {
    if (onBorder[n.id] || queued[n.id]) return;
    queued[n.id] = 1;
    next.push_back(n.id);
  };
  const auto grow = [&](node n) {
    if (grown[n.id]) return;
    grown[n.id] = 1;
    grownIds.push_back(n.id);
  };
  while (!work.empty()) {
    // Edges are only ever added, so two neighbours once joined stay joined: of a node whose
    // list has not grown in this pass before its turn, only the corners open as the pass
    // began can take a chord. They are found on all threads.
    openCorners.assign(work.size(), 0);
    const auto count = static_cast<long>(work.size());
#pragma omp parallel for num_threads(syb::threadsFor(work.size(), 16384)) schedule(static)
    for (long i = 0; i < count; ++i) {
      const auto k = static_cast<std::size_t>(i);
      openCorners[k] = openCornersOf(lists, node(work[k]));
    }

    next.clear();
    bool chordAdded = false;
    for (std::size_t w = 0; w < work.size(); ++w) {
      // The lists are far larger than the caches: a few nodes ahead, ask for a node's list,
      // then for its neighbours' records and positions, then for their lists.
      if (w + kListAhead < work.size()) lists.prefetchList(node(work[w + kListAhead]));
      if (w + kRecordsAhead < work.size()) {
        const node ahead(work[w + kRecordsAhead]);
        for (const unsigned* m = lists.begin(ahead); m != lists.end(ahead); ++m) {
          lists.prefetchRecord(node(*m));
          __builtin_prefetch(&layout->getNodeValue(node(*m)));
        }
      }
      if (w + kNeighbourListsAhead < work.size()) {
        const node ahead(work[w + kNeighbourListsAhead]);
        for (const unsigned* m = lists.begin(ahead); m != lists.end(ahead); ++m)
          lists.prefetchList(node(*m));
      }
      const node v(work[w]);
      const std::uint64_t corners = grown[v.id] ? kEveryCorner : openCorners[w];
      if (corners == 0) continue;
      neighbours.clear();
      for (const unsigned* m = lists.begin(v); m != lists.end(v); ++m) neighbours.emplace_back(*m);
      const std::size_t k = neighbours.size();
      const syb::Coord& p = layout->getNodeValue(v);
      for (std::size_t i = 0; i < k; ++i) {
        if (i < 64 && !(corners >> i & 1u)) continue;
        const node y = neighbours[i];
        const node z = neighbours[(i + 1) % k];
        if (lists.contains(y, z)) continue;
        if (cornerSine(p, layout->getNodeValue(y), layout->getNodeValue(z)) < kMinCornerSine) {
          queue(v);
          continue;
        }
        grid->addEdge(y, z);
        // Both lists are in order up to the new entries (a loop adds two to one list).
        const std::size_t ySorted = lists.size(y);
        lists.append(y, z);
        const std::size_t zSorted = y == z ? ySorted : lists.size(z);
        lists.append(z, y);
        sortByAngle(lists, layout, y, ySorted);
        if (z != y) sortByAngle(lists, layout, z, zSorted);
        reordered[y.id] = reordered[z.id] = 1;
        grow(y);
        grow(z);
        chordAdded = true;
        queue(y);
        queue(z);
      }
    }
    if (!chordAdded) break;
    for (unsigned id : grownIds) grown[id] = 0;
    grownIds.clear();
    sortQueued(next, queued);
    work.swap(next);
  }

  std::vector<node> changed;
  for (node n : grid->nodes())
    if (reordered[n.id]) changed.push_back(n);
  applyOrders(grid, lists, changed);
}

}  // namespace landweave
