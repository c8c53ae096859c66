// Leaf regions: a leaf's grid neighbours, in the embedding's order, are the corners of its
// Voronoi cell.

#include <iostream>

#include "maplayout/MapLayout.h"
#include "tools/AdjustPolygon.h"

namespace landweave {

using syb::node;

void MapLayout::leavesContourBuilding(syb::Graph* tree) {
  const syb::LayoutProperty* positions = tree->getProperty<syb::LayoutProperty>("viewLayout");
  syb::BooleanProperty* selection = gridGraph->getProperty<syb::BooleanProperty>("viewSelection");
  std::vector<syb::Coord> polygon;
  for (node n : treeGraph->nodes()) {
    if (treeGraph->outdeg(n) != 0) continue;
    const unsigned degree = gridGraph->isElement(n) ? gridGraph->deg(n) : 0;
    if (degree <= 5) {
      std::cout << "grid deg error: " << degree << std::endl;
      selection->setNodeValue(n, true);
    }
    polygon.clear();
    if (gridGraph->isElement(n))
      for (node m : syb::range(gridGraph->getInOutNodes(n)))
        polygon.push_back(positions->getNodeValue(m));
    adjustPolygon(polygon);
    polygonCoords->setNodeValue(n, polygon);
  }
}

}  // namespace landweave
