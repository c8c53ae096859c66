#include "tools/AdjustPolygon.h"

#include <algorithm>
#include <cstddef>

namespace landweave {

void adjustPolygon(std::vector<syb::Coord>& polygon) {
  const std::size_t n = polygon.size();
  if (n == 0) return;
  // Shoelace sum, closing side included: each cross term in single precision, the sum in
  // double so that long rings do not lose the sign to rounding.
  double twiceArea = 0;
  for (std::size_t i = 1; i <= n; ++i) {
    const syb::Coord& p = polygon[i - 1];
    const syb::Coord& q = polygon[i % n];
    const float term = p.x * q.y - p.y * q.x;
    twiceArea += term;
  }
  if (twiceArea * 0.5 > 0) std::reverse(polygon.begin(), polygon.end());
}

}  // namespace landweave
