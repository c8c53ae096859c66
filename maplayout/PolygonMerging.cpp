// Inner regions: the union of the children's regions, merged one child after the other,
// children first.

#include "maplayout/MapLayout.h"
#include "maplayout/TreeWalk.h"
#include "tools/MergePolygon.h"

namespace landweave {

using syb::node;

void MapLayout::dfsMerging(syb::Graph* tree, node n) {
  auto* polygons = graph->getProperty<syb::CoordVectorProperty>("viewPolygonCoords");
  postOrder(tree, n, [&](node v, unsigned) {
    if (tree->outdeg(v) == 0) return;
    std::vector<syb::Coord> merged;
    bool first = true;
    for (node c : syb::range(tree->getOutNodes(v))) {
      if (first) {
        merged = polygons->getNodeValue(c);
        first = false;
      } else {
        merged = mergePolygon(merged, polygons->getNodeValue(c));
      }
    }
    polygons->setNodeValue(v, merged);
  });
}

}  // namespace landweave
