// First positions: leaves on consecutive curve points in depth-first order, so that every
// subtree occupies one stretch of the curve; inner nodes at the mean of their children.

#include <iostream>

#include "maplayout/MapLayout.h"
#include "maplayout/RunStopped.h"
#include "maplayout/TreeWalk.h"

namespace landweave {

using syb::Coord;
using syb::node;

void MapLayout::geoDraw(node n, syb::Graph* graph, syb::LayoutProperty* layout, int& counter) {
  postOrder(graph, n, [&](node v, unsigned) {
    const unsigned children = graph->outdeg(v);
    if (children != 0) {
      Coord sum(0, 0, 0);
      for (node c : syb::range(graph->getOutNodes(v))) sum += layout->getNodeValue(c);
      const float count = static_cast<float>(children);
      layout->setNodeValue(v, Coord(sum.x / count, sum.y / count, sum.z / count));
      return;
    }
    if (counter < 0 || static_cast<std::size_t>(counter) >= curvePoints.size()) {
      std::cout << "more leaves than curve points" << std::endl;
      throw RunStopped("more leaves than curve points");
    }
    const syb::Vec2f& p = curvePoints[static_cast<std::size_t>(counter++)];
    layout->setNodeValue(v, Coord(p.x, p.y, 0));
  });
}

}  // namespace landweave
