#pragma once
// Map coordinates as longitude and latitude: one uniform scale and a shift, lon = s x + a and
// lat = s y + b, that put the map's box around (0, 0) with its longer side spanning twice the
// extent in degrees. No projection formula: shapes and area ratios stay exactly those of the
// map, and a box of a few degrees looks nearly undistorted in Web Mercator views. Map y points
// up, so it becomes north.

#include "app/MapData.h"

namespace landweave {

struct MapBox {
  double minX = 0;
  double minY = 0;
  double maxX = 0;
  double maxY = 0;
  bool empty = true;

  void add(const MapPoint& p);
};

struct GeoFrame {
  double scale = 1;
  double lonShift = 0;
  double latShift = 0;

  MapPoint apply(const MapPoint& p) const {
    return {scale * p.x + lonShift, scale * p.y + latShift};
  }
};

//! The frame that centres `box` on (0, 0) within +-`extentDegrees` on both axes, its longer
//! side reaching the extent; a box of no size is only centred.
GeoFrame fitGeoFrame(const MapBox& box, double extentDegrees);

}  // namespace landweave
