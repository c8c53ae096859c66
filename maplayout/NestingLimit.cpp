#include "maplayout/NestingLimit.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "maplayout/TreeWalk.h"

namespace landweave {

namespace {

//! Rings closer than this many float steps at the map's largest coordinate count as lost.
constexpr double kFloatStepsApart = 4;

}  // namespace

long deepestInnerDepth(const syb::Graph* tree, syb::node root) {
  long deepest = -1;
  depthFirst(
      tree, root,
      [&](syb::node n, unsigned depth) {
        if (tree->outdeg(n) > 0) deepest = std::max(deepest, static_cast<long>(depth));
      },
      [](syb::node, unsigned) {});
  return deepest;
}

long deepestNestingAllowed(const std::vector<syb::Vec2f>& curvePoints, unsigned rings) {
  if (curvePoints.size() < 2) return std::numeric_limits<long>::max();
  // The lattice step, as the curve's first segment gives it, and the largest coordinate the
  // grid around the curve reaches.
  const double step = (curvePoints[1] - curvePoints[0]).norm();
  double extent = 0;
  for (const syb::Vec2f& p : curvePoints)
    extent = std::max({extent, std::fabs(double(p.x)), std::fabs(double(p.y))});
  extent += rings * step;
  const double floatStep =
      std::nextafter(static_cast<float>(extent), std::numeric_limits<float>::max()) -
      static_cast<float>(extent);
  // A hexagonal cell's corners lie step / sqrt(3) from its site; the rings of inner depths
  // 0 to D cut that spoke into D + 2 parts.
  const double spoke = step / std::sqrt(3.0);
  return static_cast<long>(spoke / (kFloatStepsApart * floatStep)) - 2;
}

}  // namespace landweave
