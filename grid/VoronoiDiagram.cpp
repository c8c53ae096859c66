#include <cmath>
#include <unordered_map>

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
  bool operator==(const Edge& o) const { return first == o.first && second == o.second; }
  bool operator<(const Edge& o) const {
    return first != o.first ? first < o.first : second < o.second;
  }
};

struct EdgeHash {
  std::size_t operator()(const Edge& e) const noexcept {
    return std::hash<unsigned long long>()((static_cast<unsigned long long>(e.first) << 32) |
                                           e.second);
  }
};

}  // namespace

void VoronoiGridBuilder::computeVoronoiDiagram(Graph* graph) {
  LayoutProperty* layout = graph->getProperty<LayoutProperty>("viewLayout");
  DoubleProperty* nodetype = graph->getProperty<DoubleProperty>("nodetype");
  nodetype->setAllNodeValue(0);
  nodetype->setAllEdgeValue(0);

  const std::vector<node> sites = graph->nodes();
  std::vector<Coord> positions;
  positions.reserve(sites.size());
  for (node n : sites) positions.push_back(layout->getNodeValue(n));

  std::vector<std::array<unsigned, 3>> triangles;
  runTriangle(positions, triangles);
  if (triangles.empty()) return;

  // The vertex node of the first triangle met with each side. Only looked up, never
  // iterated, so a hash map gives the same grid as an ordered one, faster.
  std::unordered_map<Edge, node, EdgeHash> firstTriangleOfSide;
  firstTriangleOfSide.reserve(triangles.size() * 2);
  for (const auto& triangle : triangles) {
    const node s0 = sites[triangle[0]];
    const node s1 = sites[triangle[1]];
    const node s2 = sites[triangle[2]];
    const Coord centre = getCenter(positions[triangle[0]], positions[triangle[1]],
                                   positions[triangle[2]]);
    // A sliver whose bisectors are parallel has no usable circumcentre: a vertex node
    // there would carry a position no later step can handle.
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y)) continue;

    const node v = graph->addNode();
    for (const Edge side : {Edge(s0.id, s1.id), Edge(s1.id, s2.id), Edge(s0.id, s2.id)}) {
      const auto [it, inserted] = firstTriangleOfSide.emplace(side, v);
      if (inserted) continue;
      const node w = it->second;
      nodetype->setEdgeValue(graph->addEdge(v, w), 8);
      nodetype->setNodeValue(w, 8);
    }
    layout->setNodeValue(v, centre);
    nodetype->setNodeValue(v, 8);
    nodetype->setEdgeValue(graph->addEdge(s0, v), 8);
    if (s1 != s0) nodetype->setEdgeValue(graph->addEdge(s1, v), 8);
    if (s2 != s0 && s2 != s1) nodetype->setEdgeValue(graph->addEdge(s2, v), 8);
  }
}

}  // namespace syb
