#include "host/ConvexHull.h"

#include <parallel/algorithm>

#include <algorithm>
#include <cmath>
#include <cstddef>

#include "host/Threads.h"

namespace syb {
namespace {

//! Below this many points per thread, the points are sorted on one thread.
constexpr std::size_t kPointsPerThread = 65536;

//! Twice the signed area of the triangle (o, a, b): positive when o, a, b turn left. The
//! single-precision coordinates are worked in double.
template <typename P>
double cross(const P& o, const P& a, const P& b) {
  const double ox = o.x, oy = o.y;
  return (a.x - ox) * (b.y - oy) - (a.y - oy) * (b.x - ox);
}

// Andrew's monotone chain over indices, so the caller's order is never disturbed. The points
// are read where they are, in their own single precision: a grid of millions of nodes needs
// no copy of its positions beside the sort's keys.
template <typename P>
std::vector<unsigned> hullOf(const std::vector<P>& points) {
  const std::size_t n = points.size();
  // Ties on the position are broken by index, which makes the kept duplicate the first one.
  // The key is a total order, so the sorted sequence is unique; the points travel with their
  // indices to keep the sort's memory access sequential, at 12 bytes a point.
  struct Keyed {
    float x, y;
    unsigned index;
  };
  std::vector<Keyed> keyed(n);
  bool anyNaN = false;
  for (std::size_t i = 0; i < n; ++i) {
    keyed[i] = {points[i].x, points[i].y, static_cast<unsigned>(i)};
    if (std::isnan(points[i].x) || std::isnan(points[i].y)) anyNaN = true;
  }
  const auto before = [](const Keyed& a, const Keyed& b) {
    if (a.x != b.x) return a.x < b.x;
    if (a.y != b.y) return a.y < b.y;
    return a.index < b.index;
  };
  // Without NaN the key orders the points totally, so a sort split over threads gives the
  // one sorted sequence too. With NaN it is no order at all: the sort of one thread keeps
  // the sequence it has always made.
  const int threads = threadsFor(n, kPointsPerThread);
  if (anyNaN || threads <= 1) {
    std::sort(keyed.begin(), keyed.end(), before);
  } else {
    __gnu_parallel::sort(keyed.begin(), keyed.end(), before,
                         __gnu_parallel::multiway_mergesort_tag(threads));
  }
  std::vector<unsigned> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = keyed[i].index;
  keyed = {};
  const auto sameSpot = [&points](unsigned a, unsigned b) {
    return points[a].x == points[b].x && points[a].y == points[b].y;
  };
  order.erase(std::unique(order.begin(), order.end(), sameSpot), order.end());
  const std::size_t m = order.size();
  if (m <= 1) return order;

  // Lower chain from left to right, then upper chain back; a non-left turn is dropped, which
  // also drops points on the hull's sides. The chain is a stack that grows as it needs: a
  // hull has few points however many there are.
  std::vector<unsigned> hull;
  for (std::size_t i = 0; i < m; ++i) {
    while (hull.size() >= 2 &&
           cross(points[hull[hull.size() - 2]], points[hull.back()], points[order[i]]) <= 0)
      hull.pop_back();
    hull.push_back(order[i]);
  }
  const std::size_t lowerSize = hull.size() + 1;
  for (std::size_t i = m - 1; i-- > 0;) {
    while (hull.size() >= lowerSize &&
           cross(points[hull[hull.size() - 2]], points[hull.back()], points[order[i]]) <= 0)
      hull.pop_back();
    hull.push_back(order[i]);
  }
  hull.pop_back();  // the last point repeats the first

  // The chain starts at the leftmost point; rotate it to start at the lowest one.
  const auto lowest = std::min_element(hull.begin(), hull.end(), [&points](unsigned a, unsigned b) {
    const P& p = points[a];
    const P& q = points[b];
    return p.y != q.y ? p.y < q.y : p.x < q.x;
  });
  std::rotate(hull.begin(), lowest, hull.end());
  return hull;
}

}  // namespace

std::vector<unsigned> convexHull(const std::vector<Coord>& points) {
  return hullOf(points);
}

std::vector<unsigned> convexHull(const std::vector<Vec2f>& points) {
  return hullOf(points);
}

}  // namespace syb
