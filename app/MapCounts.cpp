#include "app/MapCounts.h"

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

}  // namespace landweave
