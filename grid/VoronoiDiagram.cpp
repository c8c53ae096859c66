#include <cmath>
#include <vector>

#include "grid/Delaunay.h"
#include "grid/VoronoiGridBuilder.h"
#include "host/Property.h"

namespace syb {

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
  std::vector<std::array<int, 3>> across;
  runTriangle(positions, triangles, &across);
  if (triangles.empty()) return;

  // One vertex node per triangle, three spokes and about one and a half sides each.
  graph->reserve(triangles.size(), 5 * triangles.size());
  // A side joins the vertex nodes of its two triangles when the second of them is made: an
  // inner side belongs to two triangles (each the other's neighbour across it), a hull side
  // to one. Triangles that made no vertex node join nothing.
  std::vector<node> vertexOf(triangles.size());
  for (std::size_t i = 0; i < triangles.size(); ++i) {
    const auto& triangle = triangles[i];
    const node s0 = sites[triangle[0]];
    const node s1 = sites[triangle[1]];
    const node s2 = sites[triangle[2]];
    const Coord centre =
        getCenter(positions[triangle[0]], positions[triangle[1]], positions[triangle[2]]);
    // A sliver whose bisectors are parallel has no usable circumcentre: a vertex node
    // there would carry a position no later step can handle.
    if (!std::isfinite(centre.x) || !std::isfinite(centre.y)) continue;

    const node v = graph->addNode();
    vertexOf[i] = v;
    // The sides s0 s1, s1 s2 and s0 s2, opposite the corners 2, 0 and 1.
    for (const int corner : {2, 0, 1}) {
      const int j = across[i][corner];
      if (j < 0 || static_cast<std::size_t>(j) >= i || !vertexOf[j].isValid()) continue;
      // The vertex node of an earlier triangle, whose "nodetype" is 8 already.
      markEdge(graph->addEdge(v, vertexOf[j]));
    }
    layout->setNodeValue(v, centre);
    if (nodetype) nodetype->setNodeValue(v, 8);
    markEdge(graph->addEdge(s0, v));
    if (s1 != s0) markEdge(graph->addEdge(s1, v));
    if (s2 != s0 && s2 != s1) markEdge(graph->addEdge(s2, v));
  }
}

}  // namespace syb
