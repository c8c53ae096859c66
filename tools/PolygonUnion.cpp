#include "tools/PolygonUnion.h"

#include <boost/geometry/algorithms/correct.hpp>
#include <boost/geometry/algorithms/union.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <exception>
#include <initializer_list>
#include <map>
#include <utility>

namespace landweave {

namespace bg = boost::geometry;
using Point = bg::model::d2::point_xy<double>;
using Polygon = bg::model::polygon<Point>;
using MultiPolygon = bg::model::multi_polygon<Polygon>;

namespace {

bool samePosition(const syb::Coord& p, const syb::Coord& q) { return p.x == q.x && p.y == q.y; }

//! How far p lies along the side from s to t (0 at s, 1 at t), or none when it lies off the
//! side's line.
std::optional<double> along(const syb::Coord& s, const syb::Coord& t, const syb::Coord& p) {
  const double ux = double(t.x) - s.x, uy = double(t.y) - s.y;
  const double vx = double(p.x) - s.x, vy = double(p.y) - s.y;
  if (ux * vy - uy * vx != 0) return std::nullopt;
  return (ux * vx + uy * vy) / (ux * ux + uy * uy);
}

//! The overlay leaves out the points of the inputs that lie on a straight side; they are
//! points of the map's grid, which the steps after the merge look for, so they go back in:
//! for each side of the outline, the points that lead from one end to the other along the
//! input rings, each a neighbour on its ring of the one before and every one on the side,
//! further along it.
std::vector<syb::Coord> withStraightPoints(
    const std::vector<syb::Coord>& corners,
    std::initializer_list<const std::vector<syb::Coord>*> rings) {
  std::multimap<std::pair<float, float>, std::pair<const std::vector<syb::Coord>*, std::size_t>> at;
  for (const std::vector<syb::Coord>* ring : rings)
    for (std::size_t i = 0; i < ring->size(); ++i)
      at.emplace(std::make_pair((*ring)[i].x, (*ring)[i].y), std::make_pair(ring, i));
  std::vector<syb::Coord> outline;
  outline.reserve(corners.size());
  std::vector<syb::Coord> between;
  for (std::size_t k = 0; k < corners.size(); ++k) {
    const syb::Coord& s = corners[k];
    const syb::Coord& t = corners[(k + 1) % corners.size()];
    outline.push_back(s);
    between.clear();
    syb::Coord current = s;
    double reached = 0;
    for (;;) {
      std::optional<syb::Coord> next;
      double nextAlong = 1;
      bool arrived = false;
      const auto [first, last] = at.equal_range({current.x, current.y});
      for (auto it = first; it != last && !arrived; ++it) {
        const std::vector<syb::Coord>& ring = *it->second.first;
        const std::size_t n = ring.size(), i = it->second.second;
        for (const syb::Coord& p : {ring[(i + 1) % n], ring[(i + n - 1) % n]}) {
          arrived = arrived || samePosition(p, t);
          const std::optional<double> a = along(s, t, p);
          if (a && *a > reached && *a < nextAlong) {
            next = p;
            nextAlong = *a;
          }
        }
      }
      if (arrived) break;
      // A dead end: the side holds no run of input points from end to end.
      if (!next) {
        between.clear();
        break;
      }
      between.push_back(*next);
      current = *next;
      reached = nextAlong;
    }
    outline.insert(outline.end(), between.begin(), between.end());
  }
  return outline;
}

//! The ring without repeated points and without spikes (a side out to a point and the same
//! side back), which the overlay would take for invalid input. A spike left by taking one
//! out is taken out as well.
std::vector<syb::Coord> withoutSpikes(const std::vector<syb::Coord>& ring) {
  std::vector<syb::Coord> out;
  out.reserve(ring.size());
  const auto add = [&](const syb::Coord& p) {
    if (!out.empty() && samePosition(out.back(), p)) return;
    if (out.size() >= 2 && samePosition(out[out.size() - 2], p)) {
      out.pop_back();
      return;
    }
    out.push_back(p);
  };
  for (const syb::Coord& p : ring) add(p);
  // Where the ring closes: its last points against its first.
  std::size_t begin = 0;
  for (bool changed = true; changed && out.size() - begin >= 3;) {
    changed = false;
    if (samePosition(out.back(), out[begin])) {
      out.pop_back();
      changed = true;
    } else if (samePosition(out[out.size() - 2], out[begin])) {
      out.pop_back();
      changed = true;
    } else if (samePosition(out.back(), out[begin + 1])) {
      ++begin;
      changed = true;
    }
  }
  out.erase(out.begin(), out.begin() + static_cast<std::ptrdiff_t>(begin));
  return out;
}

}  // namespace

std::optional<std::vector<syb::Coord>> overlayOutline(const std::vector<syb::Coord>& a,
                                                      const std::vector<syb::Coord>& b) {
  const std::vector<syb::Coord> cleanA = withoutSpikes(a), cleanB = withoutSpikes(b);
  if (cleanA.size() < 3 || cleanB.size() < 3) return std::nullopt;
  // Floats are doubles exactly, so the inputs' points come back as they went in; their z is
  // found again by position.
  std::map<std::pair<float, float>, float> zAt;
  const auto toPolygon = [&](const std::vector<syb::Coord>& ring) {
    Polygon polygon;
    for (const syb::Coord& p : ring) {
      polygon.outer().emplace_back(p.x, p.y);
      zAt.emplace(std::make_pair(p.x, p.y), p.z);
    }
    bg::correct(polygon);
    return polygon;
  };
  const Polygon first = toPolygon(cleanA), second = toPolygon(cleanB);
  MultiPolygon united;
  try {
    bg::union_(first, second, united);
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (united.size() != 1) return std::nullopt;
  const auto& outer = united.front().outer();
  if (outer.size() < 4) return std::nullopt;
  // The ring is closed (its last point repeats its first) and clockwise.
  std::vector<syb::Coord> corners;
  corners.reserve(outer.size() - 1);
  for (std::size_t i = 0; i + 1 < outer.size(); ++i) {
    const auto x = static_cast<float>(outer[i].x()), y = static_cast<float>(outer[i].y());
    const auto z = zAt.find({x, y});
    corners.emplace_back(x, y, z != zAt.end() ? z->second : 0.0f);
  }
  return withStraightPoints(corners, {&cleanA, &cleanB});
}

}  // namespace landweave
