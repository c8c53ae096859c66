#include "maplayout/AxisLabel.h"

#include <algorithm>
#include <cmath>

namespace landweave {

std::optional<AxisLabel> axisLabel(const std::vector<syb::Coord>& polygon, double labelLength) {
  const std::size_t n = polygon.size();
  if (n < 3) return std::nullopt;
  // Area, centroid and second moments of the polygon's area, taken relative to its first
  // point so that coordinates far from the origin lose no precision.
  const double ox = polygon[0].x, oy = polygon[0].y;
  double area = 0, cx = 0, cy = 0, xx = 0, yy = 0, xy = 0;
  for (std::size_t i = 0; i < n; ++i) {
    const double x0 = polygon[i].x - ox, y0 = polygon[i].y - oy;
    const double x1 = polygon[(i + 1) % n].x - ox, y1 = polygon[(i + 1) % n].y - oy;
    const double c = x0 * y1 - x1 * y0;
    area += c;
    cx += (x0 + x1) * c;
    cy += (y0 + y1) * c;
    xx += (x0 * x0 + x0 * x1 + x1 * x1) * c;
    yy += (y0 * y0 + y0 * y1 + y1 * y1) * c;
    xy += (x0 * y1 + 2 * x0 * y0 + 2 * x1 * y1 + x1 * y0) * c;
  }
  area *= 0.5;
  if (!(std::abs(area) > 0)) return std::nullopt;
  cx /= 6 * area;
  cy /= 6 * area;
  // Central moments, made positive for either orientation of the ring.
  const double sign = area > 0 ? 1.0 : -1.0;
  const double sxx = sign * (xx / 12 - area * cx * cx);
  const double syy = sign * (yy / 12 - area * cy * cy);
  const double sxy = sign * (xy / 24 - area * cx * cy);
  const double angle = 0.5 * std::atan2(2 * sxy, sxx - syy);
  const double ux = std::cos(angle), uy = std::sin(angle);

  // Where the axis crosses the sides, as distances along it from the centroid; the
  // stretches between consecutive crossings alternate outside and inside.
  std::vector<double> crossings;
  for (std::size_t i = 0; i < n; ++i) {
    const double ax = polygon[i].x - ox - cx, ay = polygon[i].y - oy - cy;
    const double bx = polygon[(i + 1) % n].x - ox - cx, by = polygon[(i + 1) % n].y - oy - cy;
    // Signed distances of the side's ends from the axis; a side crosses it when they
    // differ in sign (an end on the axis counts on the positive side, so a vertex on the
    // axis is crossed once).
    const double da = ux * ay - uy * ax, db = ux * by - uy * bx;
    if ((da >= 0) == (db >= 0)) continue;
    const double t = da / (da - db);
    crossings.push_back(ux * (ax + t * (bx - ax)) + uy * (ay + t * (by - ay)));
  }
  std::sort(crossings.begin(), crossings.end());
  double from = 0, to = 0;
  for (std::size_t i = 0; i + 1 < crossings.size(); i += 2)
    if (crossings[i + 1] - crossings[i] > to - from) {
      from = crossings[i];
      to = crossings[i + 1];
    }
  const double length = to - from;
  if (!(length > 0)) return std::nullopt;
  const double extent = crossings.back() - crossings.front();
  from += 0.1 * length;
  to -= 0.1 * length;

  AxisLabel label;
  const auto at = [&](double s) {
    return syb::Coord(static_cast<float>(ox + cx + s * ux), static_cast<float>(oy + cy + s * uy),
                      0.0f);
  };
  label.from = at(from);
  label.to = at(to);
  label.size = std::min(0.5 * std::abs(area) / extent, (to - from) / labelLength);
  return label;
}

}  // namespace landweave
