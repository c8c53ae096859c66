#pragma once
// What a finished map holds, counted for the run's summary.

#include <cstddef>

#include "app/GraphBuilder.h"
#include "app/MapData.h"
#include "app/TreeData.h"

namespace landweave {

struct MapCounts {
  std::size_t leaves = 0;
  //! Inner regions: the unions of their children's.
  std::size_t regions = 0;
  std::size_t labels = 0;
};

MapCounts countMap(const MapData& map);

//! The same counts read off the laid-out graph, for a run that builds no map.
MapCounts countLaidOutTree(const TreeData& tree, const BuiltTree& built);

//! The labels of the map: the regions with a label path of at least two points.
std::size_t countLabels(const MapData& map);

}  // namespace landweave
