/*
 * Grows a box point by point and derives from it the scale and shift that centre it.
 */
#include "app/GeoFrame.h"

#include <algorithm>

namespace landweave {

void MapBox::add(const MapPoint& p) {
  if (empty) {
    minX = maxX = p.x;
    minY = maxY = p.y;
    empty = false;
    return;
  }
  minX = std::min(minX, p.x);
  maxX = std::max(maxX, p.x);
  minY = std::min(minY, p.y);
  maxY = std::max(maxY, p.y);
}

GeoFrame fitGeoFrame(const MapBox& box, double extentDegrees) {
  GeoFrame frame;
  if (box.empty) return frame;
  const double side = std::max(box.maxX - box.minX, box.maxY - box.minY);
  // Width 40 and height 20 with extent 10 give scale 0.5, so x spans +-10 and y +-5.
  frame.scale = side > 0 ? 2 * extentDegrees / side : 1;
  frame.lonShift = -frame.scale * (box.minX + box.maxX) / 2;
  frame.latShift = -frame.scale * (box.minY + box.maxY) / 2;
  return frame;
}

}  // namespace landweave
