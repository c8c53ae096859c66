// Measures taken from the finished region polygons, and the removal of the grid.

#include <algorithm>
#include <cmath>
#include <limits>

#include "maplayout/FreeMemory.h"
#include "maplayout/MapLayout.h"

namespace landweave {

using syb::Coord;
using syb::node;

void MapLayout::computeCentersAndSizes() {
  auto* sizes = graph->getProperty<syb::SizeProperty>("viewSize");
  auto* shapes = graph->getProperty<syb::IntegerProperty>("viewShape");
  for (node n : treeGraph->nodes()) {
    shapes->setNodeValue(n, 50);
    const std::vector<Coord>& polygon = polygonCoords->getNodeValue(n);
    // A node without a polygon keeps its position and size.
    if (polygon.empty()) continue;
    Coord lo = polygon.front();
    Coord hi = polygon.front();
    for (const Coord& p : polygon) {
      lo = Coord(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
      hi = Coord(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    layout->setNodeValue(n,
                         Coord((lo.x + hi.x) * 0.5f, (lo.y + hi.y) * 0.5f, (lo.z + hi.z) * 0.5f));
    sizes->setNodeValue(n, syb::Size(hi.x - lo.x, hi.y - lo.y, 1.0f));
  }
}

void MapLayout::computeAreasAndCentroids() {
  auto* centroids = graph->getProperty<syb::LayoutProperty>("centroid");
  auto* areas = graph->getProperty<syb::DoubleProperty>("areas");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (node n : treeGraph->nodes()) {
    const std::vector<Coord>& polygon = polygonCoords->getNodeValue(n);
    const std::size_t k = polygon.size();
    if (k == 0) {
      // No polygon: no area, and the centroid falls back on the node's position.
      areas->setNodeValue(n, 0.0);
      centroids->setNodeValue(n, layout->getNodeValue(n));
      continue;
    }
    if (k == 1) {
      areas->setNodeValue(n, 0.0);
      centroids->setNodeValue(n, Coord(nan, nan, 0));
      continue;
    }
    // https://en.wikipedia.org/wiki/Shoelace_formula, each cross term in single precision.
    double sum = 0, cx = 0, cy = 0;
    for (std::size_t i = 0; i < k; ++i) {
      const Coord& p = polygon[i];
      const Coord& q = polygon[(i + 1) % k];
      const float left = p.x * q.y;
      const float right = q.x * p.y;
      const float c = left - right;
      sum += c;
      const float sx = p.x + q.x;
      const float sy = p.y + q.y;
      cx += static_cast<double>(c) * sx;
      cy += static_cast<double>(c) * sy;
    }
    const double area = sum * 0.5;
    centroids->setNodeValue(
        n, Coord(static_cast<float>(cx / (6 * area)), static_cast<float>(cy / (6 * area)), 0));
    areas->setNodeValue(n, area);
  }
}

void MapLayout::removeGrid() {
  // The free pages the phases since the relaxation left in the heap go first: the grid's
  // removal then starts from what the run holds.
  returnFreeMemory();
  syb::Graph* input = gridGraph->getSuperGraph();
  // Everything the grid holds beyond the tree leaves every graph, in one sweep. The nodes
  // are found by id from the membership bits, without the grid's node list: the order in
  // which they go changes nothing that is left.
  std::vector<node> doomed;
  doomed.reserve(gridGraph->numberOfNodes());
  const unsigned bound = gridGraph->nodeIdBound();
  for (unsigned id = 0; id < bound; ++id) {
    const node n(id);
    if (gridGraph->isElement(n) && !treeGraph->isElement(n)) doomed.push_back(n);
  }
  gridGraph->delNodes(doomed, true);
  releaseStorage(doomed);
  input->delSubGraph(gridGraph);
  gridGraph = nullptr;
  // The grid's ids are the largest: the tables indexed by them shrink back to the tree's.
  input->compactStorage();
}

void MapLayout::cleanup() {
  if (gridGraph) removeGrid();
  syb::Graph* input = treeGraph->getSuperGraph();
  input->delSubGraph(treeGraph);
  treeGraph = nullptr;
  input->compactStorage();
}

}  // namespace landweave
