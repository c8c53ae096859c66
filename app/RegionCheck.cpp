/*
 * Finds the tree records whose graph node carries no usable polygon, and words the failure that
 * names them. The search sets one flag per record in parallel and then collects the unset ones
 * serially, so the result is in ascending record order whatever the thread schedule. The message
 * looks the same indices up in the tree's records without a range check, so it needs the tree the
 * search was given.
 */
#include "app/RegionCheck.h"

#include <algorithm>
#include <cmath>

#include "host/Property.h"
#include "host/Threads.h"

namespace landweave {

namespace {

bool samePoint(const syb::Coord& a, const syb::Coord& b) { return a.x == b.x && a.y == b.y; }

//! Whether `polygon` holds at least three distinct points (by x and y): the first point, the
//! first other one, and one more different from both.
bool threeDistinct(const std::vector<syb::Coord>& polygon) {
  if (polygon.empty()) return false;
  const syb::Coord& first = polygon.front();
  const auto second = std::find_if(polygon.begin(), polygon.end(),
                                   [&](const syb::Coord& p) { return !samePoint(p, first); });
  if (second == polygon.end()) return false;
  // Points before `second` equal `first`, so the search for a third need not go back over them.
  return std::any_of(second, polygon.end(), [&](const syb::Coord& p) {
    return !samePoint(p, first) && !samePoint(p, *second);
  });
}

bool isRegion(const std::vector<syb::Coord>& polygon) {
  // Shoelace sum, signed by the winding: (0,0), (2,0), (0,2) give 4, twice the area of 2. An empty
  // polygon leaves it at 0 and so is no region.
  double twiceArea = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const syb::Coord& p = polygon[i];
    const syb::Coord& q = polygon[(i + 1) % polygon.size()];
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) return false;
    twiceArea += double(p.x) * q.y - double(q.x) * p.y;
  }
  return twiceArea != 0 && threeDistinct(polygon);
}

}  // namespace

std::vector<std::size_t> recordsWithoutRegion(const TreeData& tree, const BuiltTree& built) {
  const auto* polygons =
      dynamic_cast<const syb::CoordVectorProperty*>(built.graph->getProperty("viewPolygonCoords"));
  // Every record on all threads (reads of the graph only), then the missing ones in order.
  const std::size_t count = tree.records.size();
  // Chars rather than std::vector<bool>, whose packed bits would make writes to neighbouring
  // records from two threads a race. Without a coordinate property of that name the flags stay 0
  // and the whole tree is reported.
  std::vector<char> region(count, 0);
  if (polygons) {
    const auto records = static_cast<std::ptrdiff_t>(count);
#pragma omp parallel for schedule(dynamic, 256) num_threads(syb::threadsFor(count, 1024))
    for (std::ptrdiff_t k = 0; k < records; ++k) {
      const auto i = static_cast<std::size_t>(k);
      region[i] = isRegion(polygons->getNodeValue(built.nodes[i]));
    }
  }
  std::vector<std::size_t> missing;
  for (std::size_t i = 0; i < count; ++i)
    if (!region[i]) missing.push_back(i);
  return missing;
}

std::string missingRegionsMessage(const TreeData& tree, const std::vector<std::size_t>& missing,
                                  const std::string& source) {
  std::string text = "the layout of " + source + " left " + std::to_string(missing.size()) +
                     " node(s) without a region:";
  for (std::size_t i : missing) {
    const TreeRecord& record = tree.records[i];
    text += "\n  '" + (record.hasName ? record.name : record.id) + "' (id '" + record.id + "')";
  }
  return text;
}

}  // namespace landweave
