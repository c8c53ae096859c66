#include "app/MapDataBuilder.h"

#include <cmath>
#include <unordered_map>

#include "host/Property.h"

namespace landweave {

namespace {

std::vector<MapPoint> toPoints(const std::vector<syb::Coord>& coords) {
  std::vector<MapPoint> points;
  points.reserve(coords.size());
  for (const syb::Coord& c : coords) points.push_back({c.x, c.y});
  return points;
}

template <typename T>
const T* propertyOf(const syb::Graph* g, const std::string& name) {
  return dynamic_cast<const T*>(g->getProperty(name));
}

}  // namespace

MapData buildMapData(const TreeData& tree, const BuiltTree& built) {
  const syb::Graph* g = built.graph.get();
  const auto* polygons = propertyOf<syb::CoordVectorProperty>(g, "viewPolygonCoords");
  const auto* borders = propertyOf<syb::CoordVectorProperty>(g, "viewPolygonCoords2");
  const auto* bands = propertyOf<syb::CoordVectorProperty>(g, "viewTriangles");
  const auto* texCoords = propertyOf<syb::DoubleVectorProperty>(g, "viewBorderPolygonTexCoords");
  const auto* paths = propertyOf<syb::CoordVectorProperty>(g, "viewLabelPaths");
  const auto* pathSizes = propertyOf<syb::DoubleVectorProperty>(g, "viewLabelPathsSize");
  const auto* weights = propertyOf<syb::DoubleProperty>(g, "size");
  const auto* areas = propertyOf<syb::DoubleProperty>(g, "areas");

  // Children lists from the records themselves: with the grid kept, tree nodes also have
  // grid edges in the graph.
  const std::size_t count = tree.records.size();
  std::unordered_map<std::string, std::size_t> indexOf;
  indexOf.reserve(count);
  for (std::size_t i = 0; i < count; ++i) indexOf.emplace(tree.records[i].id, i);
  std::vector<std::vector<std::size_t>> children(count);
  std::size_t root = count;
  for (std::size_t i = 0; i < count; ++i) {
    const auto& parent = tree.records[i].parent;
    if (parent) {
      children[indexOf.at(*parent)].push_back(i);
    } else {
      root = i;
    }
  }

  MapData map;
  if (root == count) return map;
  map.regions.reserve(count);
  // Depth-first, parents first, children in record order; no recursion.
  struct Pending {
    std::size_t record;
    int parent;
    int depth;
  };
  std::vector<Pending> stack{{root, -1, 0}};
  while (!stack.empty()) {
    const Pending current = stack.back();
    stack.pop_back();
    const TreeRecord& record = tree.records[current.record];
    const syb::node n = built.nodes[current.record];
    MapRegion region;
    region.id = record.id;
    region.name = record.hasName ? record.name : std::string();
    region.parent = current.parent;
    region.depth = current.depth;
    region.leaf = children[current.record].empty();
    region.weight = weights ? weights->getNodeValue(n) : 0.0;
    region.area = areas ? std::fabs(areas->getNodeValue(n)) : 0.0;
    if (polygons) region.polygon = toPoints(polygons->getNodeValue(n));
    if (borders) region.innerBorder = toPoints(borders->getNodeValue(n));
    if (bands) region.bandTriangles = toPoints(bands->getNodeValue(n));
    if (texCoords) region.bandTexCoords = texCoords->getNodeValue(n);
    if (paths) region.labelPath = toPoints(paths->getNodeValue(n));
    if (pathSizes) region.labelSizes = pathSizes->getNodeValue(n);
    const int index = static_cast<int>(map.regions.size());
    map.regions.push_back(std::move(region));
    const auto& mine = children[current.record];
    for (auto it = mine.rbegin(); it != mine.rend(); ++it)
      stack.push_back({*it, index, current.depth + 1});
  }
  return map;
}

}  // namespace landweave
