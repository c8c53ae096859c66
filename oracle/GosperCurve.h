#pragma once
// The Gosper curve (flowsnake): a space-filling curve whose points lie on a triangular
// lattice. Leaves laid out along it in tree order end up next to each other in the plane.

#include <complex>
#include <vector>

#include "host/Vector.h"

namespace landweave {

//! The curve is a path that never meets itself: its points are read off the recursion in
//! the order the path runs through them, each point once, with no table of points.
class GosperCurve {
 public:
  //! Replaces the content of `points` with the 7^level + 1 points of the curve of that
  //! level, normalised so that the first segment has length 2 and then sheared onto the
  //! frame of the curve's first points. The level must be at least 1: level 0 (a single
  //! segment, nothing to normalise by) asserts in debug builds and leaves `points` empty
  //! otherwise.
  static void createCurve(unsigned level, std::vector<syb::Vec2f>& points);

  //! The 7^depth + 1 points of the curve of that depth from a to b, before normalisation,
  //! in path order from a to b, each rounded to float. The curve of depth n > 0 is seven
  //! curves of depth n - 1 through the points a, p1, ..., p6, b; the second, third and last
  //! of them are built from their far end (the path runs through them backwards, which
  //! keeps the curve from crossing itself), and every point is computed once, by the curve
  //! that first makes it, and handed unchanged to the curves that end there.
  static std::vector<syb::Vec2f> rawCurve(const std::complex<double>& a,
                                          const std::complex<double>& b, unsigned depth);
};

}  // namespace landweave
