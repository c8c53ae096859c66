#include <cmath>
#include <cstdint>
#include <vector>

#include "grid/Delaunay.h"
#include "grid/VoronoiGridBuilder.h"
#include "host/Property.h"

namespace syb {

namespace {

//! A Delaunay side: the ids of its two site nodes, the smaller first.
struct Edge {
  unsigned first;
  unsigned second;
  Edge(unsigned a, unsigned b) : first(a < b ? a : b), second(a < b ? b : a) {}
  std::uint64_t key() const { return (static_cast<std::uint64_t>(first) << 32) | second; }
};

//! The vertex node of the first triangle met with each side: an open-addressing table of
//! side keys, sized once for all sides of the triangulation. It is only looked up, never
//! iterated, so it gives the same grid as an ordered map, without a heap block per side.
class SideTable {
 public:
  explicit SideTable(std::size_t sides) {
    std::size_t capacity = 16;
    while (capacity < 2 * sides) capacity *= 2;
    slots_.assign(capacity, Slot{EMPTY, node()});
    mask_ = capacity - 1;
  }

  //! The node recorded under `side`, or `v` after recording it there when the side is new;
  //! `inserted` tells which.
  node findOrInsert(const Edge& side, node v, bool& inserted) {
    const std::uint64_t key = side.key();
    for (std::size_t k = hash(key) & mask_;; k = (k + 1) & mask_) {
      Slot& slot = slots_[k];
      if (slot.key == key) {
        inserted = false;
        return slot.value;
      }
      if (slot.key == EMPTY) {
        slot = Slot{key, v};
        inserted = true;
        return v;
      }
    }
  }

 private:
  //! No side has this key: its two ids would be equal.
  static constexpr std::uint64_t EMPTY = ~std::uint64_t{0};
  struct Slot {
    std::uint64_t key;
    node value;
  };
  static std::size_t hash(std::uint64_t key) {
    return static_cast<std::size_t>((key * 0x9E3779B97F4A7C15ull) >> 20);
  }
  std::vector<Slot> slots_;
  std::size_t mask_ = 0;
};

}  // namespace

void VoronoiGridBuilder::computeVoronoiDiagram(Graph* graph, bool markTypes) {
  LayoutProperty* layout = graph->getProperty<LayoutProperty>("viewLayout");
  DoubleProperty* nodetype = markTypes ? graph->getProperty<DoubleProperty>("nodetype") : nullptr;
  if (nodetype) {
    nodetype->setAllNodeValue(0);
    nodetype->setAllEdgeValue(0);
  }
  const auto markEdge = [nodetype](edge e) {
    if (nodetype) nodetype->setEdgeValue(e, 8);
  };

  const std::vector<node> sites = graph->nodes();
  std::vector<Coord> positions;
  positions.reserve(sites.size());
  for (node n : sites) positions.push_back(layout->getNodeValue(n));

  std::vector<std::array<unsigned, 3>> triangles;
  runTriangle(positions, triangles);
  if (triangles.empty()) return;

  // One vertex node per triangle, three spokes and about one and a half sides each.
  graph->reserve(triangles.size(), 5 * triangles.size());
  // An inner side belongs to two triangles and a hull side to one: T triangles with h hull
  // sides have (3T + h) / 2 distinct sides, about 1.5 T, and at most 2T + 1 (h <= T + 2).
  // Sized for 1.5 T, the table is under half full and can never fill.
  SideTable firstTriangleOfSide(triangles.size() * 3 / 2 + 64);
  for (const auto& triangle : triangles) {
    const node s0 = sites[triangle[0]];
    const node s1 = sites[triangle[1]];
    const node s2 = sites[triangle[2]];
    const Coord centre =
        getCenter(positions[triangle[0]], positions[triangle[1]], positions[triangle[2]]);
    // A sliver whose bisectors are parallel has no usable circumcentre: a vertex node
    // there would carry a position no later step can handle.
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y)) continue;

    const node v = graph->addNode();
    for (const Edge side : {Edge(s0.id, s1.id), Edge(s1.id, s2.id), Edge(s0.id, s2.id)}) {
      bool inserted = false;
      const node w = firstTriangleOfSide.findOrInsert(side, v, inserted);
      if (inserted) continue;
      // w is the vertex node of an earlier triangle, whose "nodetype" is 8 already.
      markEdge(graph->addEdge(v, w));
    }
    layout->setNodeValue(v, centre);
    if (nodetype) nodetype->setNodeValue(v, 8);
    markEdge(graph->addEdge(s0, v));
    if (s1 != s0) markEdge(graph->addEdge(s1, v));
    if (s2 != s0 && s2 != s1) markEdge(graph->addEdge(s2, v));
  }
}

}  // namespace syb
