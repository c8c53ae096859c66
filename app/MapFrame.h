#pragma once
// Map coordinates to drawing units: the map's longer side becomes `mapExtent` units whatever
// the tree, so that stroke widths and font sizes mean the same on every map.

#include "app/MapData.h"

namespace landweave {

inline constexpr double mapExtent = 1000;
inline constexpr double mapMargin = 20;

struct MapFrame {
  double minX = 0, maxY = 0, scale = 1;
  //! The map with its margin, in drawing units.
  double width = 2 * mapMargin, height = 2 * mapMargin;
  //! Where the map's box starts on the page (a title may stand above it).
  double top = 0;

  //! The frame of every finite polygon point of `map`.
  explicit MapFrame(const MapData& map);

  //! `p` in drawing units: scaled, shifted into the margin, y pointing down.
  MapPoint operator()(const MapPoint& p) const {
    return {(p.x - minX) * scale + mapMargin, (maxY - p.y) * scale + mapMargin + top};
  }
};

}  // namespace landweave
