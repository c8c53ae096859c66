#include "oracle/GosperCurve.h"

#include <cassert>
#include <cmath>
#include <cstdint>
#include <memory>

#include "host/Iterator.h"

namespace landweave {

using syb::node;
using syb::Vec2f;
using Complex = std::complex<double>;

namespace {

//! cos(pi/3) + i sin(pi/3), the turn by 60 degrees.
constexpr Complex kW(0.5000000000000001, 0.8660254037844386);
//! cos(theta) - i sin(theta) with theta = atan(sqrt(3) / 5): the angle between the line
//! from a to b and the first segment of the next level.
constexpr Complex kR(0.944911182523068, -0.32732683535398854);
//! Ratio of the lengths of one segment and the seven segments replacing it.
constexpr double kSqrt7 = 2.6457513110645907;

Vec2f toFloat(const Complex& z) {
  return Vec2f(static_cast<float>(z.real()), static_cast<float>(z.imag()));
}

double roundedToFloat(double v) { return static_cast<double>(static_cast<float>(v)); }

std::uint64_t powerOf(std::uint64_t base, unsigned exponent) {
  std::uint64_t power = 1;
  for (unsigned k = 0; k < exponent; ++k) power *= base;
  return power;
}

}  // namespace

GosperCurve::GosperCurve(syb::Graph* graph, std::vector<Vec2f>& points)
    : points_(points), graph_(graph) {}

node GosperCurve::nodeOf(const Vec2f& p) {
  // New nodes take the id bound as their id: the probe that finds p new enters it.
  const auto [known, inserted] = pointToNode_.insert(p, node(graph_->nodeIdBound()));
  if (!inserted) return known;
  const node n = graph_->addNode();
  assert(n == known);
  if (pointOfId_.size() <= n.id) pointOfId_.resize(n.id + 1);
  pointOfId_[n.id] = p;
  return n;
}

void GosperCurve::addSegments(const Complex& a, const Complex& b, unsigned n, Pending& pending) {
  if (n > 0) {
    const Complex u = (b - a) * kR / kSqrt7;
    const Complex p1 = a + u;
    const Complex p2 = p1 + kW * u;
    const Complex p3 = p2 - u;
    const Complex p4 = p3 + (kW * kW) * u;
    const Complex p5 = p4 + u;
    const Complex p6 = p5 + u;
    // The second, third and last sub-curves are built from their far end: the path runs
    // through them backwards, which keeps the curve from crossing itself.
    addSegments(a, p1, n - 1, pending);
    addSegments(p2, p1, n - 1, pending);
    addSegments(p3, p2, n - 1, pending);
    addSegments(p3, p4, n - 1, pending);
    addSegments(p4, p5, n - 1, pending);
    addSegments(p5, p6, n - 1, pending);
    addSegments(b, p6, n - 1, pending);
    return;
  }
  const node from = nodeOf(toFloat(a));
  const node to = nodeOf(toFloat(b));
  pending.segments.emplace_back(from, to);
}

void GosperCurve::createCurveCPP(const Complex& a, const Complex& b, unsigned n) {
  // The segments are collected and become edges afterwards, in the same order, so that the
  // recursion touches only the point tables.
  Pending pending;
  pending.segments.reserve(powerOf(7, n));
  addSegments(a, b, n, pending);
  for (const auto& [from, to] : pending.segments) graph_->addEdge(from, to);
}

void GosperCurve::curveReindexing(node start) {
  points_.assign(graph_->numberOfNodes(), Vec2f());
  pointOfId_.resize(graph_->nodeIdBound());
  std::vector<bool> visited(graph_->nodeIdBound(), false);
  std::size_t i = 0;
  for (node current = start; current.isValid();) {
    points_[i++] = pointOfId_[current.id];
    visited[current.id] = true;
    node next;
    for (node m : syb::range(graph_->getInOutNodes(current))) {
      if (!visited[m.id]) {
        next = m;
        break;
      }
    }
    current = next;
  }
}

void GosperCurve::createCurve(unsigned level, std::vector<Vec2f>& points) {
  assert(level >= 1 && "the Gosper curve needs a level of at least 1");
  points.clear();
  if (level == 0) return;

  // The length of the curve's base line is the square root of level^7 (not of 7^level).
  const double s = std::sqrt(static_cast<double>(powerOf(level, 7)));
  const Complex a(roundedToFloat(-0.5 * s), 0.0);
  const Complex b(roundedToFloat(0.5 * s), 0.0);

  const std::unique_ptr<syb::Graph> graph(syb::newGraph());
  GosperCurve curve(graph.get(), points);
  curve.createCurveCPP(a, b, level);
  // The walk needs only the points by id; release the point index before the output
  // grows to its full size.
  curve.pointToNode_ = PositionIndex();
  curve.curveReindexing(graph->nodes().front());

  // Normalise so that the first segment has length 2, in single precision.
  const Vec2f first = points[0] - points[1];
  const double firstLength =
      std::sqrt(static_cast<double>(first.x) * first.x + static_cast<double>(first.y) * first.y);
  const float h = static_cast<float>(firstLength * 0.5);
  for (Vec2f& p : points) {
    p.x /= h;
    p.y /= h;
  }

  // Shear onto the frame spanned by the first segment and half the step from the second
  // point to the sixth.
  const Vec2f d = points[0] - points[1];
  const Vec2f e = (points[5] - points[1]) * 0.5f;
  for (Vec2f& p : points) {
    const float x = p.x;
    const float y = p.y;
    p.x = d.x * y + e.x * x;
    p.y = d.y * y + e.y * x;
  }
}

}  // namespace landweave
