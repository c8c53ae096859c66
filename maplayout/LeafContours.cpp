// Leaf regions: a leaf's grid neighbours, in the embedding's order, are the corners of its
// Voronoi cell; a leaf that the exact areas gave a ring inside its cell has that ring.

#include <algorithm>
#include <iostream>

#include "host/Threads.h"
#include "maplayout/FreeMemory.h"
#include "maplayout/MapLayout.h"
#include "tools/AdjustPolygon.h"

namespace landweave {

using syb::node;

namespace {

//! How many tree nodes have their cells read at once: the cells of one batch are read on
//! all threads, then written in node order, and only one batch of polygons is held.
constexpr std::size_t kCellBatch = std::size_t{1} << 16;

//! What a tree node's cell reading finds: whether it is a leaf, its degree in the grid and
//! its polygon (leaves only).
struct LeafCell {
  bool leaf = false;
  unsigned degree = 0;
  std::vector<syb::Coord> polygon;
};

}  // namespace

void MapLayout::leavesContourBuilding(syb::Graph* tree) {
  const syb::LayoutProperty* positions = tree->getProperty<syb::LayoutProperty>("viewLayout");
  syb::BooleanProperty* selection = gridGraph->getProperty<syb::BooleanProperty>("viewSelection");
  // Read once here: the first read after a compaction rebuilds the list.
  const std::vector<node>& nodes = treeGraph->nodes();
  std::vector<LeafCell> cells;
  for (std::size_t first = 0; first < nodes.size(); first += kCellBatch) {
    const std::size_t count = std::min(kCellBatch, nodes.size() - first);
    cells.resize(count);
    // Reading the graphs and the positions only: the result cannot depend on the split.
#pragma omp parallel for num_threads(syb::threadsFor(count, 4096)) schedule(static)
    for (long i = 0; i < static_cast<long>(count); ++i) {
      const node n = nodes[first + i];
      LeafCell& cell = cells[i];
      cell.polygon.clear();
      cell.leaf = treeGraph->outdeg(n) == 0;
      if (!cell.leaf) continue;
      const bool inGrid = gridGraph->isElement(n);
      cell.degree = inGrid ? gridGraph->deg(n) : 0;
      if (inGrid)
        for (node m : gridGraph->inOutNodes(n)) cell.polygon.push_back(positions->getNodeValue(m));
      adjustPolygon(cell.polygon);
    }
    for (std::size_t i = 0; i < count; ++i) {
      const LeafCell& cell = cells[i];
      if (!cell.leaf) continue;
      const node n = nodes[first + i];
      if (cell.degree <= 5) {
        std::cout << "grid deg error: " << cell.degree << std::endl;
        selection->setNodeValue(n, true);
      }
      polygonCoords->setNodeValue(n, cell.polygon);
    }
  }
}

void MapLayout::placeRingedLeaves() {
  auto* triangles = graph->getProperty<syb::CoordVectorProperty>("viewTriangles");
  auto* trianglesBorder = graph->getProperty<syb::BooleanVectorProperty>("viewTrianglesBorder");
  auto* ringCoords = graph->getProperty<syb::CoordVectorProperty>("viewPolygonCoords2");
  for (auto& [leaf, polygon] : ringPolygons_) {
    adjustPolygon(polygon);
    polygonCoords->setNodeValue(leaf, polygon);
    if (triangles) triangles->setNodeValue(leaf, {});
    if (trianglesBorder) trianglesBorder->setNodeValue(leaf, {});
    if (ringCoords) ringCoords->setNodeValue(leaf, {});
  }
  releaseStorage(ringPolygons_);
}

}  // namespace landweave
