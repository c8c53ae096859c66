// Chords inside the bounded faces of the embedded grid: around every node off the outer
// face, two consecutive neighbours that are not joined get an edge when the corner between
// them is convex enough, pass after pass, until the faces around the interior nodes are
// triangles.

#include <algorithm>
#include <cmath>
#include <vector>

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
  explicit NeighbourLists(const syb::Graph* grid) : start_(grid->nodeIdBound(), 0),
                                                    size_(grid->nodeIdBound(), 0),
                                                    room_(grid->nodeIdBound(), 0) {
    ids_.reserve(3 * std::size_t(grid->numberOfEdges()) + grid->numberOfNodes());
    for (node n : grid->nodes()) {
      start_[n.id] = ids_.size();
      for (node m : grid->inOutNodes(n)) ids_.push_back(m.id);
      size_[n.id] = static_cast<unsigned>(ids_.size() - start_[n.id]);
      room_[n.id] = size_[n.id] + kSpare;
      ids_.resize(ids_.size() + kSpare);
    }
  }

  const unsigned* begin(node n) const { return ids_.data() + start_[n.id]; }
  const unsigned* end(node n) const { return begin(n) + size_[n.id]; }
  unsigned* begin(node n) { return ids_.data() + start_[n.id]; }
  unsigned* end(node n) { return begin(n) + size_[n.id]; }

  bool contains(node n, node m) const { return std::find(begin(n), end(n), m.id) != end(n); }

  void append(node n, node m) {
    if (size_[n.id] == room_[n.id]) {
      const std::size_t moved = ids_.size();
      room_[n.id] *= 2;
      ids_.resize(moved + room_[n.id]);
      std::copy(begin(n), end(n), ids_.begin() + static_cast<std::ptrdiff_t>(moved));
      start_[n.id] = moved;
    }
    ids_[start_[n.id] + size_[n.id]++] = m.id;
  }

 private:
  static constexpr unsigned kSpare = 2;
  std::vector<std::size_t> start_;
  std::vector<unsigned> size_;
  std::vector<unsigned> room_;
  std::vector<unsigned> ids_;
};

//! Orders n's neighbour list as computeEmbedding orders n's edges: a stable sort by the
//! angle of the direction from n, for positions that are all finite.
void sortByAngle(NeighbourLists& lists, const syb::LayoutProperty* layout, node n) {
  unsigned* first = lists.begin(n);
  unsigned* last = lists.end(n);
  const syb::Coord& centre = layout->getNodeValue(n);
  const auto before = [&](unsigned a, unsigned b) {
    return syb::LayoutProperty::angleBefore(centre, layout->getNodeValue(node(a)),
                                            layout->getNodeValue(node(b)));
  };
  for (unsigned* item = first + 1; item < last; ++item) {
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
void applyOrder(syb::Graph* grid, const NeighbourLists& lists, node n, std::vector<edge>& present,
                std::vector<edge>& order) {
  grid->incidentEdges(n, present);
  order.clear();
  for (const unsigned* m = lists.begin(n); m != lists.end(n); ++m) {
    for (edge& e : present) {
      if (!e.isValid() || grid->opposite(e, n).id != *m) continue;
      order.push_back(e);
      e = edge();
      break;
    }
  }
  grid->setEdgeOrder(n, order);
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
  std::vector<unsigned> work;
  work.reserve(grid->numberOfNodes());
  for (node n : grid->nodes())
    if (!onBorder[n.id]) work.push_back(n.id);
  sortUnique(work);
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
  std::vector<char> reordered(grid->nodeIdBound(), 0);
  std::vector<char> queued(grid->nodeIdBound(), 0);
  std::vector<unsigned> next;
  std::vector<node> neighbours;
  const auto queue = [&](node n) {
    if (onBorder[n.id] || queued[n.id]) return;
    queued[n.id] = 1;
    next.push_back(n.id);
  };
  while (!work.empty()) {
    next.clear();
    bool chordAdded = false;
    for (unsigned id : work) {
      const node v(id);
      neighbours.clear();
      for (const unsigned* m = lists.begin(v); m != lists.end(v); ++m) neighbours.emplace_back(*m);
      const std::size_t k = neighbours.size();
      const syb::Coord& p = layout->getNodeValue(v);
      for (std::size_t i = 0; i < k; ++i) {
        const node y = neighbours[i];
        const node z = neighbours[(i + 1) % k];
        if (lists.contains(y, z)) continue;
        if (cornerSine(p, layout->getNodeValue(y), layout->getNodeValue(z)) < kMinCornerSine) {
          queue(v);
          continue;
        }
        grid->addEdge(y, z);
        lists.append(y, z);
        lists.append(z, y);
        sortByAngle(lists, layout, y);
        sortByAngle(lists, layout, z);
        reordered[y.id] = reordered[z.id] = 1;
        chordAdded = true;
        queue(y);
        queue(z);
      }
    }
    if (!chordAdded) break;
    std::sort(next.begin(), next.end());
    for (unsigned id : next) queued[id] = 0;
    work.swap(next);
  }

  std::vector<edge> present;
  std::vector<edge> order;
  for (node n : grid->nodes())
    if (reordered[n.id]) applyOrder(grid, lists, n, present, order);
}

}  // namespace landweave
