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
T* propertyOf(const syb::Graph* g, const std::string& name) {
  return dynamic_cast<T*>(g->getProperty(name));
}

//! Copies the value of n into `into`; with `release`, sets it back to the default after.
template <typename Property, typename Copy>
void copyValue(Property* property, syb::node n, bool release, Copy&& into) {
  if (!property) return;
  into(property->getNodeValue(n));
  if (release) property->setNodeValue(n, property->getNodeDefaultValue());
}

MapData readMapData(const TreeData& tree, const BuiltTree& built, bool release) {
  const syb::Graph* g = built.graph.get();
  auto* polygons = propertyOf<syb::CoordVectorProperty>(g, "viewPolygonCoords");
  auto* borders = propertyOf<syb::CoordVectorProperty>(g, "viewPolygonCoords2");
  auto* bands = propertyOf<syb::CoordVectorProperty>(g, "viewTriangles");
  auto* texCoords = propertyOf<syb::DoubleVectorProperty>(g, "viewBorderPolygonTexCoords");
  auto* paths = propertyOf<syb::CoordVectorProperty>(g, "viewLabelPaths");
  auto* pathSizes = propertyOf<syb::DoubleVectorProperty>(g, "viewLabelPathsSize");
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
    if (current.record < tree.foldedIds.size()) region.foldedIds = tree.foldedIds[current.record];
    region.parent = current.parent;
    region.depth = current.depth;
    region.leaf = children[current.record].empty();
    region.weight = weights ? weights->getNodeValue(n) : 0.0;
    region.area = areas ? std::fabs(areas->getNodeValue(n)) : 0.0;
    copyValue(polygons, n, release, [&](const auto& v) { region.polygon = toPoints(v); });
    copyValue(borders, n, release, [&](const auto& v) { region.innerBorder = toPoints(v); });
    copyValue(bands, n, release, [&](const auto& v) { region.bandTriangles = toPoints(v); });
    copyValue(texCoords, n, release, [&](const auto& v) { region.bandTexCoords = v; });
    copyValue(paths, n, release, [&](const auto& v) { region.labelPath = toPoints(v); });
    copyValue(pathSizes, n, release, [&](const auto& v) { region.labelSizes = v; });
    const int index = static_cast<int>(map.regions.size());
    map.regions.push_back(std::move(region));
    const auto& mine = children[current.record];
    for (auto it = mine.rbegin(); it != mine.rend(); ++it)
      stack.push_back({*it, index, current.depth + 1});
  }
  return map;
}

}  // namespace

MapData buildMapData(const TreeData& tree, const BuiltTree& built) {
  return readMapData(tree, built, false);
}

MapData takeMapData(const TreeData& tree, BuiltTree& built) {
  return readMapData(tree, built, true);
}

}  // namespace landweave
