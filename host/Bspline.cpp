#include "host/Bspline.h"

#include <cstddef>

namespace syb {
namespace {

struct Point3 {
  double x, y, z;
};

Point3 toPoint3(const Coord& c) {
  return {static_cast<double>(c.x), static_cast<double>(c.y), static_cast<double>(c.z)};
}

}  // namespace

void computeOpenUniformBsplinePoints(const std::vector<Coord>& controlPoints,
                                     std::vector<Coord>& curvePoints, unsigned curveDegree,
                                     unsigned nbCurvePoints) {
  curvePoints.clear();
  const std::size_t count = controlPoints.size();
  if (count == 0 || nbCurvePoints == 0) return;
  const std::size_t degree = curveDegree + 1 > count ? count - 1 : curveDegree;

  // Clamped knot vector: degree + 1 zeros, count - degree - 1 inner knots, degree + 1 ones.
  const std::size_t spans = count - degree;
  std::vector<double> knots(count + degree + 1);
  for (std::size_t i = 0; i < knots.size(); ++i) {
    if (i <= degree)
      knots[i] = 0.0;
    else if (i >= count)
      knots[i] = 1.0;
    else
      knots[i] = static_cast<double>(i - degree) / static_cast<double>(spans);
  }

  curvePoints.reserve(nbCurvePoints);
  std::vector<Point3> work(degree + 1);
  // The parameters only grow, so the knot span is found by walking forward: linear overall.
  std::size_t span = degree;
  for (unsigned step = 0; step < nbCurvePoints; ++step) {
    const double t = nbCurvePoints == 1
                         ? 0.0
                         : static_cast<double>(step) / static_cast<double>(nbCurvePoints - 1);
    // knots[span] <= t < knots[span + 1], except at t = 1 which belongs to the last span.
    while (span + 1 < count && t >= knots[span + 1]) ++span;

    // De Boor: repeated affine blending of the degree + 1 control points of the span.
    for (std::size_t j = 0; j <= degree; ++j) work[j] = toPoint3(controlPoints[span - degree + j]);
    for (std::size_t r = 1; r <= degree; ++r) {
      for (std::size_t j = degree; j >= r; --j) {
        const std::size_t i = span - degree + j;
        const double alpha = (t - knots[i]) / (knots[i + 1 + degree - r] - knots[i]);
        work[j].x = (1.0 - alpha) * work[j - 1].x + alpha * work[j].x;
        work[j].y = (1.0 - alpha) * work[j - 1].y + alpha * work[j].y;
        work[j].z = (1.0 - alpha) * work[j - 1].z + alpha * work[j].z;
      }
    }
    const Point3& p = work[degree];
    curvePoints.emplace_back(static_cast<float>(p.x), static_cast<float>(p.y),
                             static_cast<float>(p.z));
  }
}

}  // namespace syb
