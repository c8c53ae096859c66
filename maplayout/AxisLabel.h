#pragma once
// The label path of last resort: for a region whose skeleton yields neither a box nor a
// run (a sliver a few grid cells thick, drawn out by the exact-areas mode), a straight path
// along the region's long axis.

#include <optional>
#include <vector>

#include "host/Vector.h"

namespace landweave {

struct AxisLabel {
  syb::Coord from, to;
  double size = 0;
};

//! The longest stretch inside `polygon` of the line through its centroid along the
//! principal axis of its area, pulled in from both ends by a tenth of its length, with
//! half the region's mean width across that axis (area over the axis's extent) as the size,
//! capped so that a label of `labelLength` characters fits the stretch. Nothing for a
//! polygon of fewer than three points or no area.
std::optional<AxisLabel> axisLabel(const std::vector<syb::Coord>& polygon, double labelLength);

}  // namespace landweave
