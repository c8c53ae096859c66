#pragma once
// A small hand-made map for the writer tests, 100 x 100 map units:
//
//   y=100 +---------+---------+
//         | A1 North|         |
//    y=50 +---------+ B East  |      root "World" = A + B, A "Land & <Sea>" = A1 + A2
//         | A2 South|         |
//     y=0 +---------+---------+
//        x=0      x=50      x=100
//
// Polygons run clockwise with y up. A's label path runs right to left.

#include "app/MapData.h"

namespace landweave::test {

inline MapRegion region(std::string id, std::string name, int parent, int depth, bool leaf,
                        std::vector<MapPoint> polygon) {
  MapRegion r;
  r.id = std::move(id);
  r.name = std::move(name);
  r.parent = parent;
  r.depth = depth;
  r.leaf = leaf;
  r.polygon = std::move(polygon);
  return r;
}

inline MapData sampleMap() {
  MapData map;
  MapRegion world = region("w", "World", -1, 0, false, {{0, 0}, {0, 100}, {100, 100}, {100, 0}});
  world.weight = 4;
  world.area = -10000;  // signed as the layout leaves it: clockwise is negative
  world.innerBorder = {{2, 2}, {2, 98}, {98, 98}, {98, 2}};
  world.bandTriangles = {{0, 0}, {0, 100}, {2, 98}, {0, 0}, {2, 98}, {2, 2}};
  world.labelPath = {{10, 50}, {90, 50}};
  world.labelSizes = {5, 5};

  MapRegion land = region("a", "Land & <Sea>", 0, 1, false, {{0, 0}, {0, 100}, {50, 100}, {50, 0}});
  land.weight = 3;
  land.area = -5000;
  land.innerBorder = {{1, 1}, {1, 99}, {49, 99}, {49, 1}};
  land.bandTriangles = {{0, 0}, {0, 100}, {1, 99}, {50, 100}, {50, 0}, {49, 1}};
  land.labelPath = {{40, 60}, {25, 61}, {10, 60}};
  land.labelSizes = {4, 4, 4};

  MapRegion north = region("a1", "North", 1, 2, true, {{0, 50}, {0, 100}, {50, 100}, {50, 50}});
  north.weight = 1;
  north.area = -2500;
  north.labelPath = {{10, 75}, {40, 75}};
  north.labelSizes = {3, 3};

  MapRegion south = region("a2", "South", 1, 2, true, {{0, 0}, {0, 50}, {50, 50}, {50, 0}});
  south.weight = 2;
  south.area = -2500;

  MapRegion east = region("b", "East", 0, 1, true, {{50, 0}, {50, 100}, {100, 100}, {100, 0}});
  east.weight = 1;
  east.area = -5000;

  map.regions = {world, land, north, south, east};
  return map;
}

}  // namespace landweave::test
