/*
 * Counts leaves, inner regions and labels, either from the finished map or straight from the
 * tree's records and the laid-out graph.
 */
#include "app/MapCounts.h"

#include <unordered_set>

#include "host/Property.h"

namespace landweave {

std::size_t countLabels(const MapData& map) {
  std::size_t labels = 0;
  for (const MapRegion& region : map.regions)
    if (region.labelPath.size() >= 2) ++labels;
  return labels;
}

MapCounts countMap(const MapData& map) {
  MapCounts counts;
  for (const MapRegion& region : map.regions) ++(region.leaf ? counts.leaves : counts.regions);
  counts.labels = countLabels(map);
  return counts;
}

MapCounts countLaidOutTree(const TreeData& tree, const BuiltTree& built) {
  // A record is inner when another names it as parent: a root with two childless children gives
  // one region and two leaves.
  std::unordered_set<std::string> parents;
  for (const TreeRecord& record : tree.records)
    if (record.parent) parents.insert(*record.parent);
  // Null when the property has another type; the label count then stays 0.
  const auto* paths =
      dynamic_cast<const syb::CoordVectorProperty*>(built.graph->getProperty("viewLabelPaths"));
  MapCounts counts;
  // Relies on built.nodes having the records' order.
  for (std::size_t i = 0; i < tree.records.size(); ++i) {
    ++(parents.count(tree.records[i].id) ? counts.regions : counts.leaves);
    if (paths && paths->getNodeValue(built.nodes[i]).size() >= 2) ++counts.labels;
  }
  return counts;
}

}  // namespace landweave
