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

struct Point2 {
  double x, y;
};

//! Twice the signed area of the triangle (o, a, b): positive when o, a, b turn left.
double cross(const Point2& o, const Point2& a, const Point2& b) {
  return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x);
}

// Andrew's monotone chain over indices, so the caller's order is never disturbed.
std::vector<unsigned> hullOf(const std::vector<Point2>& points) {
  const std::size_t n = points.size();
  // Ties on the position are broken by index, which makes the kept duplicate the first one.
  // The key is a total order, so the sorted sequence is unique; the points travel with their
  // indices to keep the sort's memory access sequential.
  struct Keyed {
    Point2 p;
    unsigned index;
  };
  std::vector<Keyed> keyed(n);
  bool anyNaN = false;
  for (std::size_t i = 0; i < n; ++i) {
    keyed[i] = {points[i], static_cast<unsigned>(i)};
    if (std::isnan(points[i].x) || std::isnan(points[i].y)) anyNaN = true;
  }
  const auto before = [](const Keyed& a, const Keyed& b) {
    if (a.p.x != b.p.x) return a.p.x < b.p.x;
    if (a.p.y != b.p.y) return a.p.y < b.p.y;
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
  // also drops points on the hull's sides.
  std::vector<unsigned> hull(2 * m);
  std::size_t k = 0;
  for (std::size_t i = 0; i < m; ++i) {
    while (k >= 2 && cross(points[hull[k - 2]], points[hull[k - 1]], points[order[i]]) <= 0) --k;
    hull[k++] = order[i];
  }
  const std::size_t lowerSize = k + 1;
  for (std::size_t i = m - 1; i-- > 0;) {
    while (k >= lowerSize && cross(points[hull[k - 2]], points[hull[k - 1]], points[order[i]]) <= 0)
      --k;
    hull[k++] = order[i];
  }
  hull.resize(k - 1);  // the last point repeats the first

  // The chain starts at the leftmost point; rotate it to start at the lowest one.
  const auto lowest = std::min_element(hull.begin(), hull.end(), [&points](unsigned a, unsigned b) {
    const Point2& p = points[a];
    const Point2& q = points[b];
    return p.y != q.y ? p.y < q.y : p.x < q.x;
  });
  std::rotate(hull.begin(), lowest, hull.end());
  return hull;
}

template <typename P>
std::vector<Point2> toPlane(const std::vector<P>& points) {
  std::vector<Point2> plane;
  plane.reserve(points.size());
  for (const P& p : points) plane.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
  return plane;
}

}  // namespace

std::vector<unsigned> convexHull(const std::vector<Coord>& points) {
  return hullOf(toPlane(points));
}

std::vector<unsigned> convexHull(const std::vector<Vec2f>& points) {
  return hullOf(toPlane(points));
}

}  // namespace syb
