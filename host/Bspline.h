#pragma once
// Points of a clamped (open uniform) B-spline curve.

#include <vector>

#include "host/Vector.h"

namespace syb {

//! Replaces `curvePoints` by `nbCurvePoints` points of the clamped B-spline of degree
//! `curveDegree` whose control polygon is `controlPoints`, at parameters spread evenly over
//! [0, 1] with both ends included: the first point is the first control point and the last
//! point the last control point (a single curve point sits at parameter 0). The knot vector
//! holds degree + 1 zeros, evenly spaced inner knots and degree + 1 ones. With fewer than
//! degree + 1 control points the degree drops to their number minus one, so one control
//! point gives `nbCurvePoints` copies of it and no control point an empty curve. All three
//! coordinates are interpolated, in double precision.
void computeOpenUniformBsplinePoints(const std::vector<Coord>& controlPoints,
                                     std::vector<Coord>& curvePoints, unsigned curveDegree = 3,
                                     unsigned nbCurvePoints = 100);

}  // namespace syb
