// Inner regions: the union of the children's regions, merged one child after the other,
// children first. A node with many children keeps its union as a SiblingMerge, so that
// each child costs what its own polygon costs, not what the union has grown to.

#include <optional>

#include "maplayout/MapLayout.h"
#include "maplayout/TreeWalk.h"
#include "tools/SiblingMerge.h"

namespace landweave {

using syb::node;

void MapLayout::dfsMerging(syb::Graph* tree, node n) {
  auto* polygons = graph->getProperty<syb::CoordVectorProperty>("viewPolygonCoords");
  postOrder(tree, n, [&](node v, unsigned) {
    if (tree->outdeg(v) == 0) return;
    std::optional<SiblingMerge> merged;
    for (node c : syb::range(tree->getOutNodes(v))) {
      if (!merged) {
        merged.emplace(polygons->getNodeValue(c));
      } else {
        merged->merge(polygons->getNodeValue(c));
      }
    }
    polygons->setNodeValue(v, merged->ring());
  });
}

}  // namespace landweave
