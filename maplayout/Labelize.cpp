// Label paths: for every region, the Voronoi skeleton of its polygon's points gives a medial
// path, along which either a straight box or a thinned, nearly straight run is chosen; a
// region where neither fits gets a straight path along its long axis.
//
// Regions only read the map and build graphs of their own, so they are placed on several
// threads; their label paths are written, and their diagnostics printed, afterwards in the
// tree's node order, as a run on one thread would.

#include <algorithm>
#include <cmath>
#include <iostream>
#include <exception>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "grid/VoronoiGridBuilder.h"
#include "host/Graph.h"
#include "host/Property.h"
#include "host/Threads.h"
#include "host/Vector.h"
#include "maplayout/AxisLabel.h"
#include "maplayout/Diagnostics.h"
#include "maplayout/GridClean.h"
#include "maplayout/MapLayout.h"
#include "maplayout/MedialPath.h"
#include "maplayout/PathFitting.h"
#include "maplayout/RequiredProperty.h"
#include "maplayout/RunStopped.h"

namespace landweave {

namespace {

//! Regions whose polygon has at most this many points get no label.
constexpr std::size_t MIN_LABELLED_POLYGON = 5;

//! For every point, whether it lies inside the closed ring `polygon` by the even-odd rule of
//! `isInside`, with the same crossing test. Testing every point against every side would
//! cost polygon size times skeleton size; here the points are swept by increasing y and
//! each is tested only against the sides whose y range holds it, the only ones that can
//! flip it. A point whose y is not a number crosses no side and is outside.
std::vector<bool> insideFlags(const std::vector<syb::Coord>& polygon,
                              const std::vector<syb::Coord>& points) {
  struct Side {
    float low, high;
    std::size_t i, j;  // the side runs from polygon[j] to polygon[i]
  };
  std::vector<Side> sides;
  sides.reserve(polygon.size());
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const float yi = polygon[i].y;
    const float yj = polygon[j].y;
    // A side crosses the line through p.y when exactly one end lies above it: low <= y < high.
    // A side with an end whose y is not a number never flips a point.
    if (yi != yj && !std::isnan(yi) && !std::isnan(yj))
      sides.push_back({std::min(yi, yj), std::max(yi, yj), i, j});
  }
  std::sort(sides.begin(), sides.end(), [](const Side& a, const Side& b) { return a.low < b.low; });

  std::vector<std::size_t> order;
  order.reserve(points.size());
  for (std::size_t k = 0; k < points.size(); ++k)
    if (!std::isnan(points[k].y)) order.push_back(k);
  std::sort(order.begin(), order.end(),
            [&](std::size_t a, std::size_t b) { return points[a].y < points[b].y; });

  std::vector<bool> inside(points.size(), false);
  std::vector<Side> crossing;
  std::size_t nextSide = 0;
  for (std::size_t k : order) {
    const syb::Coord& p = points[k];
    while (nextSide < sides.size() && sides[nextSide].low <= p.y)
      crossing.push_back(sides[nextSide++]);
    // Sides ending at or below this y cannot cross it nor any later, higher one.
    std::erase_if(crossing, [&](const Side& side) { return side.high <= p.y; });
    bool in = false;
    for (const Side& side : crossing) {
      const syb::Coord& a = polygon[side.i];
      const syb::Coord& b = polygon[side.j];
      if (p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
    }
    inside[k] = in;
  }
  return inside;
}

//! A label path: its points in order and one character size per point.
struct LabelPath {
  std::vector<syb::Coord> points;
  std::vector<double> sizes;
};

//! The region graph of a polygon: one outline node per point, joined in a closed chain, and
//! the Voronoi skeleton of the points that lies inside the polygon.
struct RegionGraph {
  explicit RegionGraph(const std::vector<syb::Coord>& polygon) : graph(syb::newGraph()) {
    syb::Graph* g = graph.get();
    syb::LayoutProperty* layout = g->getProperty<syb::LayoutProperty>("viewLayout");
    std::vector<syb::node> chain;
    chain.reserve(polygon.size());
    for (const syb::Coord& q : polygon) {
      const syb::node v = g->addNode();
      chain.push_back(v);
      layout->setNodeValue(v, q);
      outline.insert(v);
    }
    for (std::size_t k = 1; k <= chain.size(); ++k)
      g->addEdge(chain[k - 1], chain[k % chain.size()]);

    // Nothing reads the node types of a region graph.
    syb::VoronoiGridBuilder::computeVoronoiDiagram(g, false);
    gridClean(g);
    // Only the skeleton inside the polygon stays beside the outline.
    std::vector<syb::node> skeleton;
    std::vector<syb::Coord> positions;
    skeleton.reserve(g->numberOfNodes());
    positions.reserve(g->numberOfNodes());
    for (syb::node m : g->nodes()) {
      if (outline.contains(m)) continue;
      skeleton.push_back(m);
      positions.push_back(layout->getNodeValue(m));
    }
    const std::vector<bool> inside = insideFlags(polygon, positions);
    for (std::size_t k = 0; k < skeleton.size(); ++k)
      if (!inside[k]) g->delNode(skeleton[k], true);
  }

  std::unique_ptr<syb::Graph> graph;
  OutlineFlags outline;
};

//! The thinned run as a label path: its nodes' positions, each with the smallest clearance
//! along the run, capped so that the label of length L fits the run's length.
LabelPath runLabel(syb::Graph* g, const std::vector<syb::node>& thin, const OutlineFlags& outline,
                   double labelLength) {
  const syb::LayoutProperty* layout = g->getProperty<syb::LayoutProperty>("viewLayout");
  LabelPath label;
  label.points.reserve(thin.size());
  double size = minDist(thin[0], g, outline);
  float length = 0;
  label.points.push_back(layout->getNodeValue(thin[0]));
  for (std::size_t i = 1; i < thin.size(); ++i) {
    size = std::min(size, minDist(thin[i], g, outline));
    const syb::Coord& p = layout->getNodeValue(thin[i]);
    length += label.points.back().dist(p);
    label.points.push_back(p);
  }
  if (size > length / labelLength) size = length / labelLength;
  label.sizes.assign(label.points.size(), size);
  return label;
}

LabelPath boxLabel(const syb::Vec2d& m1, const syb::Vec2d& m2, double halfHeight) {
  return {{syb::Coord(static_cast<float>(m1.x), static_cast<float>(m1.y), 0.0f),
           syb::Coord(static_cast<float>(m2.x), static_cast<float>(m2.y), 0.0f)},
          {halfHeight, halfHeight}};
}

//! The label path of one region polygon, or nothing when neither a box nor a run fits.
bool placeLabel(const std::vector<syb::Coord>& polygon, double labelLength, LabelPath& label) {
  const RegionGraph region(polygon);
  syb::Graph* g = region.graph.get();
  const std::vector<syb::node> path = findLonguestMedialPath(g, region.outline);

  syb::Vec2d m1(0, 0);
  syb::Vec2d m2(0, 0);
  double boxHalfHeight = 0;
  const double boxScore = findPath5(g, path, region.outline, labelLength, m1, m2, boxHalfHeight);
  // pathCleaner2 leaves the score alone for paths of at most one node: those count as 0.
  double runScore = 0;
  const std::vector<syb::node> run = pathCleaner2(g, path, region.outline, labelLength, runScore);
  const std::vector<syb::node> thin = pathCleaner(g, run);

  if (thin.empty()) {
    if (boxScore > 0) {
      label = boxLabel(m1, m2, boxHalfHeight);
      return true;
    }
    // Neither fits (a sliver whose skeleton has no usable stretch): the region's long axis.
    const std::optional<AxisLabel> axis = axisLabel(polygon, labelLength);
    if (!axis) return false;
    label = {{axis->from, axis->to}, {axis->size, axis->size}};
    return true;
  }
  label = boxScore > runScore ? boxLabel(m1, m2, boxHalfHeight)
                              : runLabel(g, thin, region.outline, labelLength);
  return true;
}

}  // namespace

void MapLayout::labelize() {
  auto* polygons = requireProperty<syb::CoordVectorProperty>(graph, "viewPolygonCoords");
  auto* labelPaths = requireProperty<syb::CoordVectorProperty>(graph, "viewLabelPaths");
  auto* labelSizes = requireProperty<syb::DoubleVectorProperty>(graph, "viewLabelPathsSize");
  auto* labels = requireProperty<syb::StringProperty>(graph, "viewLabel");

  //! What placing one region left: its label, the diagnostics it wrote, what it threw.
  struct Outcome {
    std::optional<LabelPath> label;
    std::string diagnostics;
    std::exception_ptr stopped;
  };
  const std::vector<syb::node> nodes(treeGraph->nodes().begin(), treeGraph->nodes().end());
  std::vector<Outcome> outcomes(nodes.size());
  const auto count = static_cast<long>(nodes.size());
#pragma omp parallel for num_threads(syb::threadCount()) schedule(dynamic, 8) if (count > 64)
  for (long i = 0; i < count; ++i) {
    const syb::node n = nodes[static_cast<std::size_t>(i)];
    Outcome& outcome = outcomes[static_cast<std::size_t>(i)];
    std::ostringstream written;
    const DiagnosticsCapture capture(written);
    try {
      const std::vector<syb::Coord>& polygon = polygons->getNodeValue(n);
      if (polygon.size() <= MIN_LABELLED_POLYGON) {
        diagnostics() << "e" << std::flush;
      } else {
        const double labelLength =
            std::max(1.0, static_cast<double>(labels->getNodeValue(n).size()));
        LabelPath label;
        if (placeLabel(polygon, labelLength, label)) outcome.label = std::move(label);
      }
    } catch (...) {
      outcome.stopped = std::current_exception();
    }
    outcome.diagnostics = written.str();
  }

  for (std::size_t i = 0; i < nodes.size(); ++i) {
    Outcome& outcome = outcomes[i];
    if (!outcome.diagnostics.empty()) std::cerr << outcome.diagnostics << std::flush;
    // A run on one thread stops at the first region that cannot go on.
    if (outcome.stopped) std::rethrow_exception(outcome.stopped);
    if (!outcome.label) continue;
    labelPaths->setNodeValue(nodes[i], outcome.label->points);
    labelSizes->setNodeValue(nodes[i], outcome.label->sizes);
  }
}

}  // namespace landweave
