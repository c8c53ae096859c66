/*
 * Fits a map to drawing units by one pass over its finite polygon points, whose bounds fix the
 * scale, origin and page size.
 */
#include "app/MapFrame.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace landweave {

MapFrame::MapFrame(const MapData& map) {
  double minx = std::numeric_limits<double>::infinity(), maxx = -minx;
  double miny = minx, maxy = -minx;
  for (const MapRegion& region : map.regions) {
    for (const MapPoint& p : region.polygon) {
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) continue;
      minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
      miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
    }
  }
  if (!(minx <= maxx)) return;  // nothing to draw
  const double side = std::max(maxx - minx, maxy - miny);
  // Bounds 4 wide and 2 high give scale 250, width 1040 and height 540; coinciding points give
  // side 0, so scale 1 avoids dividing by it.
  scale = side > 0 ? mapExtent / side : 1;
  minX = minx;
  maxY = maxy;
  width = (maxx - minx) * scale + 2 * mapMargin;
  height = (maxy - miny) * scale + 2 * mapMargin;
}

}  // namespace landweave
