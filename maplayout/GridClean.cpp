#include "maplayout/GridClean.h"

#include <algorithm>
#include <iostream>

#include "host/Property.h"
#include "maplayout/Diagnostics.h"
#include "tools/PositionIndex.h"

namespace landweave {

using syb::node;

void gridClean(syb::Graph* graph) {
  const syb::LayoutProperty* layout = graph->getProperty<syb::LayoutProperty>("viewLayout");
  PositionIndex table;
  std::vector<node> neighbours;
  const std::vector<node> snapshot = graph->nodes();
  table.reserve(snapshot.size());
  for (std::size_t i = 0; i < snapshot.size(); ++i) {
    const node n = snapshot[i];
    if (i + kPrefetchDistance < snapshot.size()) {
      const syb::Coord& ahead = layout->getNodeValue(snapshot[i + kPrefetchDistance]);
      table.prefetch(syb::Vec2f(ahead.x, ahead.y));
    }
    if (!graph->isElement(n)) continue;
    if (graph->deg(n) < 2) {
      diagnostics() << "del node deg < 2" << std::endl;
      graph->delNode(n, true);
      continue;
    }
    const syb::Coord& p = layout->getNodeValue(n);
    const auto [m, inserted] = table.insert(syb::Vec2f(p.x, p.y), n);
    if (inserted) continue;
    // Fuse n into the node m first seen at its position.
    // Read through a view that allocates nothing, into the vector reused from fusion to fusion.
    neighbours.clear();
    for (node o : graph->inOutNodes(m)) neighbours.push_back(o);
    std::sort(neighbours.begin(), neighbours.end());
    // A copy: the new edges must not disturb the list being walked.
    std::vector<node> others;
    for (node o : graph->inOutNodes(n)) others.push_back(o);
    for (node o : others) {
      if (o == m || std::binary_search(neighbours.begin(), neighbours.end(), o)) continue;
      graph->addEdge(m, o);
      neighbours.insert(std::upper_bound(neighbours.begin(), neighbours.end(), o), o);
    }
    graph->delNode(n, false);
  }
}

}  // namespace landweave
