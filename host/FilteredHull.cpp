/*
 * Computes a convex hull by first discarding points that cannot be vertices. One parallel pass
 * finds the extreme point in each of eight directions; these become the corners of a polygon, and
 * a second parallel pass marks the points not strictly inside it. The marked points go to
 * convexHull, whose result is mapped back to positions in the input.
 */
#include "host/FilteredHull.h"

#include <array>
#include <cmath>

#include "host/ConvexHull.h"
#include "host/Threads.h"

namespace syb {

namespace {

constexpr std::size_t kPointsPerThread = 100000;
constexpr int kDirections = 8;
//! Relative margin of the inside test: far above the rounding of the cross products.
constexpr double kMargin = 1e-9;

//! Projection of p on direction d (multiples of 45 degrees, counter-clockwise from +x).
double along(const Coord& p, int d) {
  // Diagonals are left unnormalised, since values are only compared within one direction.
  const double x = p.x, y = p.y;
  switch (d) {
    case 0:
      return x;
    case 1:
      return x + y;
    case 2:
      return y;
    case 3:
      return y - x;
    case 4:
      return -x;
    case 5:
      return -x - y;
    case 6:
      return -y;
    default:
      return x - y;
  }
}

bool samePlace(const Coord& a, const Coord& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

std::vector<unsigned> filteredConvexHull(const std::vector<Coord>& points) {
  const std::size_t n = points.size();
  // This also handles empty input, so points[0] exists below.
  if (n < 64) return convexHull(points);
  // The extreme point of each direction, the first one among equals: a maximum over the
  // indices, the same however the points are split.
  std::array<unsigned, kDirections> extreme{};
  const int threads = threadsFor(n, kPointsPerThread);
#pragma omp parallel num_threads(threads)
  {
    // Index 0 is a valid candidate even for a thread that gets no iterations.
    std::array<unsigned, kDirections> local{};
    std::array<double, kDirections> best;
    for (int d = 0; d < kDirections; ++d) best[d] = along(points[0], d);
#pragma omp for schedule(static)
    for (std::size_t i = 0; i < n; ++i)
      for (int d = 0; d < kDirections; ++d) {
        const double a = along(points[i], d);
        if (a > best[d] || (a == best[d] && i < local[d])) {
          best[d] = a;
          local[d] = unsigned(i);
        }
      }
#pragma omp critical
    for (int d = 0; d < kDirections; ++d) {
      const double a = along(points[local[d]], d), b = along(points[extreme[d]], d);
      if (a > b || (a == b && local[d] < extreme[d])) extreme[d] = local[d];
    }
  }
  // The polygon's corners, counter-clockwise, repeats dropped.
  std::vector<Coord> corner;
  // Square corners (0,0), (1,0), (1,1), (0,1) at indices 0 to 3 give 1, 2, 2, 3, 0, 0, 0, 1, which
  // leaves four corners.
  for (int d = 0; d < kDirections; ++d) {
    const Coord& p = points[extreme[d]];
    if (corner.empty() || !samePlace(corner.back(), p)) corner.push_back(p);
  }
  while (corner.size() > 1 && samePlace(corner.front(), corner.back())) corner.pop_back();
  if (corner.size() < 3) return convexHull(points);

  const auto inside = [&corner](const Coord& p) {
    for (std::size_t k = 0; k < corner.size(); ++k) {
      const Coord& a = corner[k];
      const Coord& b = corner[(k + 1) % corner.size()];
      const double ex = double(b.x) - a.x, ey = double(b.y) - a.y;
      const double px = double(p.x) - a.x, py = double(p.y) - a.y;
      const double cross = ex * py - ey * px;
      // Squaring both sides avoids roots. Corners and points on an edge give cross 0 and are kept,
      // as is a NaN.
      const double scale = kMargin * kMargin * (ex * ex + ey * ey) * (px * px + py * py);
      if (!(cross > 0 && cross * cross > scale)) return false;
    }
    return true;
  };
  // Threads write neighbouring entries, which the packed bits of vector<bool> would not allow.
  std::vector<char> keep(n);
#pragma omp parallel for num_threads(threads) schedule(static, 16384)
  for (std::size_t i = 0; i < n; ++i) keep[i] = !inside(points[i]);
  std::vector<unsigned> index;
  std::vector<Coord> candidates;
  for (std::size_t i = 0; i < n; ++i)
    if (keep[i]) {
      index.push_back(unsigned(i));
      candidates.push_back(points[i]);
    }
  std::vector<unsigned> hull = convexHull(candidates);
  // If points 0, 5 and 9 were kept, hull entry 2 becomes 9.
  for (unsigned& h : hull) h = index[h];
  return hull;
}

}  // namespace syb
