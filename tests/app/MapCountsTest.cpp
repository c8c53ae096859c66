#include <gtest/gtest.h>

#include "app/MapCounts.h"
#include "tests/app/SampleMap.h"

namespace landweave {
namespace {

TEST(MapCounts, CountsLeavesInnerRegionsAndLabelLines) {
  MapData map = test::sampleMap();
  // A one-point label path draws no label.
  map.regions[4].labelPath = {{60, 50}};
  const MapCounts counts = countMap(map);
  EXPECT_EQ(counts.leaves, 3u);
  EXPECT_EQ(counts.regions, 2u);
  EXPECT_EQ(counts.labels, 3u);
  map.regions[4].labelPath.push_back({90, 50});
  EXPECT_EQ(countLabels(map), 4u);
}

}  // namespace
}  // namespace landweave
