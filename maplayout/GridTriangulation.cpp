// Chords inside the bounded faces of the embedded grid: around every node off the outer
// face, two consecutive neighbours that are not joined get an edge when the corner between
// them is convex enough, pass after pass, until the faces around the interior nodes are
// triangles.

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <utility>
#include <vector>

#include "host/Threads.h"
#include "maplayout/Contours.h"
#include "maplayout/FreeMemory.h"
#include "maplayout/MapLayout.h"

namespace landweave {

using syb::edge;
using syb::node;

namespace {

//! A chord's two ends.
using Chord = std::pair<node, node>;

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

//! The rooms of the neighbour lists by class: every size up to 16, then half as much again
//! per class, up to what an offset of 32 bits can address.
constexpr unsigned kExact = 16;
constexpr unsigned kClasses = 80;
constexpr std::array<std::uint64_t, kClasses> rooms() {
  std::array<std::uint64_t, kClasses> table{};
  for (unsigned c = 0; c < kClasses; ++c)
    table[c] = c <= kExact ? c : table[c - 1] + table[c - 1] / 2;
  return table;
}
constexpr std::array<std::uint64_t, kClasses> kRoom = rooms();
static_assert(kRoom[kClasses - 1] > UINT32_MAX, "the classes reach every list size");
//! The smallest class whose room holds `size` ids.
unsigned fittingClass(std::size_t size) {
  unsigned c = std::min<std::size_t>(size, kExact);
  while (kRoom[c] < size) ++c;
  return c;
}

//! The neighbours of every grid node, as node ids in the cyclic order of its grid edges
//! (a loop's far end twice), each list in one run of a single array with room to grow. A
//! list that outgrows its room moves to the end of the array with about twice the room.
class NeighbourLists {
 public:
  //! Built on all threads: each list is read from the grid into a run of its own.
  explicit NeighbourLists(const syb::Graph* grid)
      : runs_(grid->nodeIdBound()), classes_(grid->nodeIdBound(), 0) {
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
      run.start = static_cast<std::uint32_t>(total);
      const unsigned c = fittingClass(run.size + kSpare);
      classes_[n.id] = static_cast<std::uint8_t>(c);
      total += kRoom[c];
      if (total > UINT32_MAX) throw std::length_error("neighbour lists too long");
    }
    // Room at once for the lists that outgrow theirs and move: growing the array would
    // hold it twice for a moment, at a grid's size.
    ids_.reserve(total + total / 4);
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
    if (run.size == kRoom[classes_[n.id]]) {
      const std::size_t moved = ids_.size();
      const unsigned c = fittingClass(2 * std::size_t{run.size});
      if (moved + kRoom[c] > UINT32_MAX) throw std::length_error("neighbour lists too long");
      classes_[n.id] = static_cast<std::uint8_t>(c);
      ids_.resize(moved + kRoom[c]);
      std::copy(ids_.begin() + run.start, ids_.begin() + run.start + run.size,
                ids_.begin() + static_cast<std::ptrdiff_t>(moved));
      run.start = static_cast<std::uint32_t>(moved);
    }
    ids_[run.start + run.size++] = m.id;
  }

 private:
  static constexpr unsigned kSpare = 2;
  static constexpr std::size_t kNodesPerThread = 16384;
  //! Where a node's list lies in `ids_` (its room is told by its class).
  struct Run {
    std::uint32_t start = 0;
    std::uint32_t size = 0;
  };
  std::vector<Run> runs_;
  std::vector<std::uint8_t> classes_;
  std::vector<unsigned> ids_;
};

//! How many nodes ahead of the one whose corners are closed the passes ask for its list,
//! then for its neighbours' records, states and positions.
constexpr std::size_t kListAhead = 24;
constexpr std::size_t kRecordsAhead = 16;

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

//! Orders n's grid edges as the passes ordered its neighbour list: the edges from before
//! the chords (ids below `firstChord`) come first and in order, the chords follow in the
//! order they were added, and each chord moves back by angle as sortByAngle moved its
//! entry. Reads the grid and the positions only.
void orderAfterChords(const syb::Graph* grid, const syb::LayoutProperty* layout, node n,
                      unsigned firstChord, std::vector<edge>& order) {
  grid->incidentEdges(n, order);
  const auto first = order.begin();
  const auto chords = std::find_if(first, order.end(), [&](edge e) { return e.id >= firstChord; });
  const syb::Coord& centre = layout->getNodeValue(n);
  const auto before = [&](edge a, edge b) {
    return syb::LayoutProperty::angleBefore(centre, layout->getNodeValue(grid->opposite(a, n)),
                                            layout->getNodeValue(grid->opposite(b, n)));
  };
  for (auto item = std::max(chords, first + 1); item < order.end(); ++item) {
    const edge moving = *item;
    auto slot = item;
    while (slot > first && before(moving, *(slot - 1))) {
      *slot = *(slot - 1);
      --slot;
    }
    *slot = moving;
  }
}

//! Gives every node of `nodes` its order after the chords. The orders only read the grid:
//! those of a round of nodes are worked out on several threads, then written on this one.
void orderChordEnds(syb::Graph* grid, const syb::LayoutProperty* layout,
                    const std::vector<node>& nodes, unsigned firstChord) {
  constexpr std::size_t kRound = std::size_t(1) << 20;
  std::vector<std::size_t> start;
  std::vector<edge> orders;
  std::vector<edge> order;
  for (std::size_t begin = 0; begin < nodes.size(); begin += kRound) {
    const std::size_t end = std::min(nodes.size(), begin + kRound);
    start.assign(1, 0);
    for (std::size_t i = begin; i < end; ++i) start.push_back(start.back() + grid->deg(nodes[i]));
    orders.resize(start.back());
    const auto first = static_cast<long>(begin);
    const auto last = static_cast<long>(end);
#pragma omp parallel num_threads(syb::threadsFor(end - begin, 4096))
    {
      std::vector<edge> mine;
#pragma omp for schedule(static)
      for (long i = first; i < last; ++i) {
        const auto k = static_cast<std::size_t>(i);
        orderAfterChords(grid, layout, nodes[k], firstChord, mine);
        std::copy(mine.begin(), mine.end(),
                  orders.begin() + static_cast<std::ptrdiff_t>(start[k - begin]));
      }
    }
    for (std::size_t i = begin; i < end; ++i) {
      order.assign(orders.begin() + static_cast<std::ptrdiff_t>(start[i - begin]),
                   orders.begin() + static_cast<std::ptrdiff_t>(start[i - begin + 1]));
      grid->setEdgeOrder(nodes[i], order);
    }
  }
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

//! What the passes know of a node id, as bits.
enum NodeState : std::uint8_t {
  kInWork = 1,   //!< visited in this pass
  kQueued = 2,   //!< to be visited in the next pass
  kGrown = 4,    //!< its list grew in this pass
  kTouched = 8,  //!< its list grew since its block's corners were looked at
};

//! A node's corners as its block begins: bit i of `open` set when the neighbours i and i + 1
//! are not joined, and of `convex` when the corner between them takes a chord while open
//! (its sine is not below kMinCornerSine). `whole` when the list has more than 64 neighbours: every
//! corner is looked at then.
struct Corners {
  std::uint64_t open = 0;
  std::uint64_t convex = 0;
  bool whole = false;
};

Corners cornersOf(const NeighbourLists& lists, const syb::LayoutProperty* layout, node n) {
  Corners corners;
  const unsigned* first = lists.begin(n);
  const std::size_t k = lists.size(n);
  if (k > 64) {
    corners.whole = true;
    return corners;
  }
  const syb::Coord& p = layout->getNodeValue(n);
  for (std::size_t i = 0; i < k; ++i) {
    const node y(first[i]);
    const node z(first[(i + 1) % k]);
    if (lists.contains(y, z)) continue;
    corners.open |= std::uint64_t{1} << i;
    // Written as the passes test it: a NaN sine (a neighbour on n) takes a chord.
    if (!(cornerSine(p, layout->getNodeValue(y), layout->getNodeValue(z)) < kMinCornerSine))
      corners.convex |= std::uint64_t{1} << i;
  }
  return corners;
}

//! The nodes each pass visits at a time: their corners are looked at on all threads first.
constexpr std::size_t kBlock = std::size_t(1) << 17;

//! The chords that the passes over `work` (ascending ids off the border) add, in the order
//! they add them; their ends are flagged in `reordered`. With finite positions every node
//! comes here in order and stays so until its edges change; a chord joins y and z and
//! leaves them in order once both are embedded again. The passes keep that order in their
//! own neighbour lists, so that finding the neighbours and testing for an edge read one
//! short list: appending each chord and sorting stably by angle after each one orders a
//! node's edges as appending them all and sorting once would.
std::vector<Chord> findChords(const syb::Graph* grid, const syb::LayoutProperty* layout,
                              std::vector<unsigned> work, const std::vector<char>& onBorder,
                              std::vector<char>& reordered) {
  const unsigned bound = grid->nodeIdBound();
  std::vector<std::uint8_t> state(bound, 0);
  for (unsigned id : work) state[id] = kInWork;
  releaseStorage(work);
  NeighbourLists lists(grid);
  // About one chord per node is added.
  std::vector<Chord> chords;
  chords.reserve(grid->numberOfNodes());
  std::vector<unsigned> block;
  std::vector<Corners> corners;
  std::vector<unsigned> touched;
  std::vector<node> neighbours;
  const auto queue = [&](node n) {
    if (!onBorder[n.id]) state[n.id] |= kQueued;
  };
  const auto addChord = [&](node y, node z) {
    chords.emplace_back(y, z);
    // Both lists are in order up to the new entries (a loop adds two to one list).
    const std::size_t ySorted = lists.size(y);
    lists.append(y, z);
    const std::size_t zSorted = y == z ? ySorted : lists.size(z);
    lists.append(z, y);
    sortByAngle(lists, layout, y, ySorted);
    if (z != y) sortByAngle(lists, layout, z, zSorted);
    reordered[y.id] = reordered[z.id] = 1;
    for (node end : {y, z}) {
      if (!(state[end.id] & kTouched)) touched.push_back(end.id);
      state[end.id] |= kGrown | kTouched;
    }
    queue(y);
    queue(z);
  };
  bool chordAdded = true;
  while (chordAdded) {
    chordAdded = false;
    for (unsigned from = 0; from < bound;) {
      block.clear();
      for (; from < bound && block.size() < kBlock; ++from)
        if (state[from] & kInWork) block.push_back(from);
      // Edges are only ever added, so two neighbours once joined stay joined: of a node
      // whose list has not grown in this pass before its turn, only the corners open as its
      // block begins can take a chord, and those whose ends' lists have not grown since
      // are open still. They are looked at on all threads.
      corners.resize(block.size());
      const auto count = static_cast<long>(block.size());
#pragma omp parallel for num_threads(syb::threadsFor(block.size(), 16384)) schedule(static)
      for (long i = 0; i < count; ++i) {
        const auto k = static_cast<std::size_t>(i);
        corners[k] = cornersOf(lists, layout, node(block[k]));
      }
      for (std::size_t w = 0; w < block.size(); ++w) {
        // The lists are far larger than the caches: a few nodes ahead, ask for a node's
        // list, then for its neighbours' records, states and positions.
        if (w + kListAhead < block.size()) lists.prefetchList(node(block[w + kListAhead]));
        if (w + kRecordsAhead < block.size()) {
          const node ahead(block[w + kRecordsAhead]);
          for (const unsigned* m = lists.begin(ahead); m != lists.end(ahead); ++m) {
            lists.prefetchRecord(node(*m));
            __builtin_prefetch(&state[*m]);
            __builtin_prefetch(&layout->getNodeValue(node(*m)));
          }
        }
        const node v(block[w]);
        const Corners& mine = corners[w];
        const bool whole = mine.whole || (state[v.id] & kGrown);
        if (!whole && mine.open == 0) continue;
        neighbours.clear();
        for (const unsigned* m = lists.begin(v); m != lists.end(v); ++m)
          neighbours.emplace_back(*m);
        const std::size_t k = neighbours.size();
        if (whole) {
          const syb::Coord& p = layout->getNodeValue(v);
          for (std::size_t i = 0; i < k; ++i) {
            const node y = neighbours[i];
            const node z = neighbours[(i + 1) % k];
            if (lists.contains(y, z)) continue;
            if (cornerSine(p, layout->getNodeValue(y), layout->getNodeValue(z)) < kMinCornerSine) {
              queue(v);
              continue;
            }
            addChord(y, z);
            chordAdded = true;
          }
          continue;
        }
        for (std::uint64_t open = mine.open; open != 0; open &= open - 1) {
          const auto i = static_cast<std::size_t>(std::countr_zero(open));
          const node y = neighbours[i];
          const node z = neighbours[(i + 1) % k];
          if (((state[y.id] | state[z.id]) & kTouched) && lists.contains(y, z)) continue;
          if (!(mine.convex >> i & 1u)) {
            queue(v);
            continue;
          }
          addChord(y, z);
          chordAdded = true;
        }
      }
      for (unsigned id : touched) state[id] &= static_cast<std::uint8_t>(~kTouched);
      touched.clear();
    }
    // The nodes queued in this pass are the next pass's.
    for (std::uint8_t& s : state) s = (s & kQueued) ? kInWork : 0;
  }
  return chords;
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
  // The chords enter the grid only once the passes are done and their tables are gone:
  // adding an edge may move both ends' adjacency lists, and the adjacency grows by far more
  // than the chords' slots before it is packed again.
  std::vector<char> reordered(grid->nodeIdBound(), 0);
  std::vector<Chord> chords = findChords(grid, layout, std::move(work), onBorder, reordered);
  const unsigned firstChord = grid->edgeIdBound();
  // Each end's list grows once for all its chords instead of moving at nearly every one.
  grid->addEdges(chords);
  releaseStorage(chords);
  std::vector<node> changed;
  for (node n : grid->nodes())
    if (reordered[n.id]) changed.push_back(n);
  releaseStorage(reordered);
  // The grid's edge orders are written once, as the passes left the lists.
  orderChordEnds(grid, layout, changed, firstChord);
}

}  // namespace landweave
