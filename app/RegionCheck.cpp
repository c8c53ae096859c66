#include "app/RegionCheck.h"

#include <algorithm>
#include <cmath>

#include "host/Property.h"

namespace landweave {

namespace {

bool isRegion(const std::vector<syb::Coord>& polygon) {
  std::vector<std::pair<float, float>> distinct;
  distinct.reserve(polygon.size());
  double twiceArea = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const syb::Coord& p = polygon[i];
    const syb::Coord& q = polygon[(i + 1) % polygon.size()];
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    distinct.emplace_back(p.x, p.y);
    twiceArea += double(p.x) * q.y - double(q.x) * p.y;
  }
  std::sort(distinct.begin(), distinct.end());
  distinct.erase(std::unique(distinct.begin(), distinct.end()), distinct.end());
  return distinct.size() >= 3 && twiceArea != 0;
}

}  // namespace

std::vector<std::size_t> recordsWithoutRegion(const TreeData& tree, const BuiltTree& built) {
  const auto* polygons =
      dynamic_cast<const syb::CoordVectorProperty*>(built.graph->getProperty("viewPolygonCoords"));
  std::vector<std::size_t> missing;
  for (std::size_t i = 0; i < tree.records.size(); ++i)
    if (!polygons || !isRegion(polygons->getNodeValue(built.nodes[i]))) missing.push_back(i);
  return missing;
}

}  // namespace landweave
