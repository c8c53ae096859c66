#include "maplayout/PathFitting.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

#include "host/Iterator.h"
#include "host/Property.h"
#include "maplayout/Diagnostics.h"
#include "maplayout/RunStopped.h"

namespace landweave {

namespace {

//! Two centres closer than this in both coordinates count as one (2^-26), as for the host's
//! circle crossings.
constexpr double SAME_CENTER = 1.4901161e-8;
//! Largest disagreement allowed between the half-heights measured at the two box ends.
constexpr double HALF_HEIGHT_AGREEMENT = 1e-4;
//! A run ends where it would turn by more than the angle of this cosine, seen from its start.
constexpr double RUN_STRAIGHTNESS = -0.8;
//! A run ends where the clearance grows above or shrinks below these shares of the last one.
constexpr double RUN_WIDER = 1.1;
constexpr double RUN_NARROWER = 0.9;
//! Points of a run closer than this cannot give a direction.
constexpr double RUN_MIN_STEP = 1e-5;
//! A run keeps the nodes where it turns by more than the angle of this cosine.
constexpr double BEND_STRAIGHTNESS = -0.95;
//! Points closer than this give no usable direction when thinning a run.
constexpr double BEND_MIN_STEP = 0.001;

syb::LayoutProperty* positions(syb::Graph* g) {
  return g->getProperty<syb::LayoutProperty>("viewLayout");
}

//! Cosine of the angle at `apex` between the directions to a and to b.
double cosineAt(const syb::Coord& apex, const syb::Coord& a, const syb::Coord& b) {
  const double ux = static_cast<double>(a.x) - apex.x;
  const double uy = static_cast<double>(a.y) - apex.y;
  const double uz = static_cast<double>(a.z) - apex.z;
  const double vx = static_cast<double>(b.x) - apex.x;
  const double vy = static_cast<double>(b.y) - apex.y;
  const double vz = static_cast<double>(b.z) - apex.z;
  const double lengths =
      std::sqrt(ux * ux + uy * uy + uz * uz) * std::sqrt(vx * vx + vy * vy + vz * vz);
  return (ux * vx + uy * vy + uz * vz) / lengths;
}

//! The midpoint of the crossing points of two circles and half their distance, or the origin
//! and 0 when the circles do not cross.
void chordOf(const syb::Circle& a, const syb::Circle& b, syb::Vec2d& middle, double& halfChord) {
  syb::Vec2d p1;
  syb::Vec2d p2;
  if (syb::intersection(a, b, p1, p2)) {
    middle = (p1 + p2) * 0.5;
    halfChord = p1.dist(p2) / 2.0;
  } else {
    middle = syb::Vec2d(0, 0);
    halfChord = 0.0;
  }
}

bool sameCenter(const syb::Circle& a, const syb::Circle& b) {
  return std::fabs(a.center.x - b.center.x) <= SAME_CENTER &&
         std::fabs(a.center.y - b.center.y) <= SAME_CENTER;
}

//! minDist with the positions already at hand.
template <typename Outline>
double clearance(syb::node n, const syb::Graph* g, const syb::LayoutProperty* layout,
                 const Outline& outline) {
  if (!g->isElement(n)) return -1;
  const syb::Coord& p = layout->getNodeValue(n);
  double best = std::numeric_limits<double>::max();
  bool found = false;
  for (syb::node m : g->inOutNodes(n)) {
    if (!outline.contains(m)) continue;
    const syb::Coord& q = layout->getNodeValue(m);
    const double dx = static_cast<double>(q.x) - p.x;
    const double dy = static_cast<double>(q.y) - p.y;
    const double dz = static_cast<double>(q.z) - p.z;
    const double d = static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz));
    best = std::min(best, d);
    found = true;
  }
  return found ? best : -1;
}

template <typename Outline>
syb::Circle clearanceCircle(const syb::Graph* g, const syb::LayoutProperty* layout, syb::node n,
                            const Outline& outline) {
  const syb::Coord& p = layout->getNodeValue(n);
  return syb::Circle(syb::Vec2d(p.x, p.y), clearance(n, g, layout, outline));
}

}  // namespace

double placementScore(double len, double halfHeight, double labelLength) {
  return std::min(halfHeight, len / labelLength) * std::min(halfHeight * labelLength, len);
}

OutlineFlags::OutlineFlags(const std::set<syb::node>& outline) {
  for (syb::node n : outline) insert(n);
}

void OutlineFlags::insert(syb::node n) {
  if (n.id >= flags_.size()) flags_.resize(n.id + 1, 0);
  flags_[n.id] = 1;
}

double minDist(syb::node n, syb::Graph* g, const std::set<syb::node>& outline) {
  return clearance(n, g, positions(g), outline);
}

double minDist(syb::node n, syb::Graph* g, const OutlineFlags& outline) {
  return clearance(n, g, positions(g), outline);
}

bool circleBox(const syb::Circle& c1, const syb::Circle& c2, syb::Vec2d& m1, syb::Vec2d& m2,
               double& halfHeight) {
  const double r1 = c1.radius;
  const double r2 = c2.radius;
  const double d = (c1.center - c2.center).norm();
  syb::Vec2d p1;
  syb::Vec2d p2;
  if (syb::intersection(c1, c2, p1, p2)) {
    // Each end of the box is the middle of a chord of one circle, cut by a circle of the
    // other radius placed on the line of centres, as far out as the wider of the two spans.
    const double h = std::max({r1, d, r2});
    const syb::Vec2d e = (c1.center - c2.center) / d;
    double firstHalf = 0.0;
    double secondHalf = 0.0;
    // The circle of radius r1 goes first at both ends, so that the two chords are measured
    // by the same arithmetic and agree up to the rounding of the far centres.
    chordOf(c1, syb::Circle(c1.center + e * h, r2), m1, firstHalf);
    chordOf(syb::Circle(c2.center - e * h, r1), c2, m2, secondHalf);
    halfHeight = secondHalf;
    // Both chords join circles of radii r1 and r2 whose centres lie h apart: they are equal.
    if (std::fabs(firstHalf - secondHalf) > HALF_HEIGHT_AGREEMENT)
      throw RunStopped("label box ends disagree on the half-height");
    return true;
  }

  const syb::Circle* chosen = nullptr;
  if (r2 >= d + r1) {
    chosen = &c2;
  } else if (r1 >= r2 + d || sameCenter(c1, c2)) {
    chosen = &c1;
  } else {
    return false;
  }
  const double w = 0.86 * chosen->radius;
  m1 = syb::Vec2d(chosen->center.x - w, chosen->center.y);
  m2 = syb::Vec2d(chosen->center.x + w, chosen->center.y);
  halfHeight = std::hypot(chosen->radius, w);
  return true;
}

namespace {

template <typename Outline>
double bestBox(syb::Graph* g, const std::vector<syb::node>& path, const Outline& outline,
               double labelLength, syb::Vec2d& m1, syb::Vec2d& m2, double& halfHeight) {
  if (path.empty()) return 0;
  // Every pair of path nodes is tried: measure each node's circle once.
  const syb::LayoutProperty* layout = positions(g);
  std::vector<syb::Circle> circles;
  circles.reserve(path.size());
  for (syb::node n : path) circles.push_back(clearanceCircle(g, layout, n, outline));

  double best = 0;
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (!g->isElement(path[i])) {
      diagnostics() << "CAAAAAAA" << std::endl;
      return 0;
    }
    for (std::size_t j = i; j < path.size(); ++j) {
      syb::Vec2d a(0, 0);
      syb::Vec2d b(0, 0);
      double h = 0;
      if (!circleBox(circles[i], circles[j], a, b, h)) break;
      const double score = placementScore(a.dist(b), h, labelLength);
      if (score > best) {
        m1 = a;
        m2 = b;
        halfHeight = h;
        best = score;
      }
    }
  }
  return best;
}

template <typename Outline>
std::vector<syb::node> bestRunOf(syb::Graph* g, const std::vector<syb::node>& path,
                                 const Outline& outline, double labelLength, double& bestScore) {
  const std::size_t n = path.size();
  if (n <= 1) return path;
  const syb::LayoutProperty* layout = positions(g);

  double best = 0;
  std::vector<syb::node> bestRun;
  std::vector<syb::node> run;
  for (std::size_t start = 0; start + 2 < n;) {
    run.assign({path[start], path[start + 1]});
    const syb::Coord a = layout->getNodeValue(path[start]);
    syb::Coord prev = layout->getNodeValue(path[start + 1]);
    double width = minDist(path[start + 1], g, outline);
    float len = a.dist(prev);
    for (std::size_t i = start + 2; i + 1 < n; ++i) {
      const syb::Coord p = layout->getNodeValue(path[i]);
      const bool startTooClose = a.dist(prev) < RUN_MIN_STEP;
      if (startTooClose || p.dist(prev) < RUN_MIN_STEP) {
        diagnostics() << "III" << '\n' << prev << "  " << (startTooClose ? a : p) << std::endl;
        throw RunStopped("coincident points on the medial path");
      }
      const double c = minDist(path[i], g, outline);
      if (cosineAt(prev, a, p) > RUN_STRAIGHTNESS || c > RUN_WIDER * width ||
          c < RUN_NARROWER * width)
        break;
      run.push_back(path[i]);
      width = c;
      len += prev.dist(p);
      prev = p;
    }
    const double score = placementScore(len, width, labelLength);
    if (score > best) {
      best = score;
      bestRun = run;
    }
    start += run.size() - 1;
  }
  bestScore = best;
  return bestRun;
}

}  // namespace

double findPath5(syb::Graph* g, const std::vector<syb::node>& path,
                 const std::set<syb::node>& outline, double labelLength, syb::Vec2d& m1,
                 syb::Vec2d& m2, double& halfHeight) {
  return bestBox(g, path, outline, labelLength, m1, m2, halfHeight);
}

double findPath5(syb::Graph* g, const std::vector<syb::node>& path, const OutlineFlags& outline,
                 double labelLength, syb::Vec2d& m1, syb::Vec2d& m2, double& halfHeight) {
  return bestBox(g, path, outline, labelLength, m1, m2, halfHeight);
}

std::vector<syb::node> pathCleaner2(syb::Graph* g, const std::vector<syb::node>& path,
                                    const std::set<syb::node>& outline, double labelLength,
                                    double& bestScore) {
  return bestRunOf(g, path, outline, labelLength, bestScore);
}

std::vector<syb::node> pathCleaner2(syb::Graph* g, const std::vector<syb::node>& path,
                                    const OutlineFlags& outline, double labelLength,
                                    double& bestScore) {
  return bestRunOf(g, path, outline, labelLength, bestScore);
}

std::vector<syb::node> pathCleaner(syb::Graph* g, const std::vector<syb::node>& run) {
  const std::size_t n = run.size();
  if (n < 2) {
    diagnostics() << "INVALID PATH" << std::endl;
    return {};
  }
  const syb::LayoutProperty* layout = positions(g);
  std::vector<syb::node> out{run[0]};
  syb::Coord a = layout->getNodeValue(run[0]);
  syb::Coord b = layout->getNodeValue(run[1]);
  for (std::size_t k = 2; k < n; ++k) {
    const syb::Coord q = layout->getNodeValue(run[k]);
    // A point too close to its neighbour gives no direction and is passed over.
    if (a.dist(b) > BEND_MIN_STEP && q.dist(b) > BEND_MIN_STEP) {
      if (cosineAt(b, a, q) > BEND_STRAIGHTNESS) out.push_back(run[k - 1]);
      a = b;
      b = q;
    }
  }
  out.push_back(run[n - 1]);
  return out;
}

}  // namespace landweave
