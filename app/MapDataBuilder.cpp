#include "app/MapDataBuilder.h"

#include <cmath>
#include <unordered_map>

#include "host/Property.h"
#include "host/Threads.h"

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

//! Copies every region's value of `property` into it with `into`, regions on all threads
//! (reads of the graph only, each region written by one of them); with `release`, then sets
//! the whole property back to its default, which frees its values.
template <typename Property, typename Copy>
void copyValues(Property* property, const std::vector<syb::node>& nodes, MapData& map,
                bool release, Copy&& into) {
  if (!property) return;
  const auto count = static_cast<std::ptrdiff_t>(map.regions.size());
#pragma omp parallel for schedule(dynamic, 256) num_threads(syb::threadsFor(map.regions.size(), 1024))
  for (std::ptrdiff_t i = 0; i < count; ++i)
    into(map.regions[static_cast<std::size_t>(i)], property->getNodeValue(nodes[static_cast<std::size_t>(i)]));
  if (release) {
    const typename Property::ValueType none = property->getNodeDefaultValue();
    property->setAllNodeValue(none);
  }
}

MapData readMapData(const TreeData& tree, const BuiltTree& built, bool release) {
  const syb::Graph* g = built.graph.get();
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
  // The graph node of each region.
  std::vector<syb::node> nodes;
  nodes.reserve(count);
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
    const int index = static_cast<int>(map.regions.size());
    map.regions.push_back(std::move(region));
    nodes.push_back(n);
    const auto& mine = children[current.record];
    for (auto it = mine.rbegin(); it != mine.rend(); ++it)
      stack.push_back({*it, index, current.depth + 1});
  }

  // One property after the other, so that with `release` the map and the graph never hold
  // more than one property's values twice.
  using Coords = syb::CoordVectorProperty;
  using Doubles = syb::DoubleVectorProperty;
  copyValues(propertyOf<Coords>(g, "viewPolygonCoords"), nodes, map, release,
             [](MapRegion& region, const auto& v) { region.polygon = toPoints(v); });
  copyValues(propertyOf<Coords>(g, "viewPolygonCoords2"), nodes, map, release,
             [](MapRegion& region, const auto& v) { region.innerBorder = toPoints(v); });
  copyValues(propertyOf<Coords>(g, "viewTriangles"), nodes, map, release,
             [](MapRegion& region, const auto& v) { region.bandTriangles = toPoints(v); });
  copyValues(propertyOf<Doubles>(g, "viewBorderPolygonTexCoords"), nodes, map, release,
             [](MapRegion& region, const auto& v) { region.bandTexCoords = v; });
  copyValues(propertyOf<Coords>(g, "viewLabelPaths"), nodes, map, release,
             [](MapRegion& region, const auto& v) { region.labelPath = toPoints(v); });
  copyValues(propertyOf<Doubles>(g, "viewLabelPathsSize"), nodes, map, release,
             [](MapRegion& region, const auto& v) { region.labelSizes = v; });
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
