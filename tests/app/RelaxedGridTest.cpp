// End-to-end: the grid as the relaxation leaves it, the grid kept (no cleanup), before the
// ring nodes go back to their fractions of the edges they split. Every node that moved must
// sit at the mean of its neighbours' positions, within a ten-thousandth of its local edge
// length: the precision positions are stored in, and no more, is what the relaxation owes.
// The fixed nodes are found here on their own, from the hull and the components, so a
// solver that fixed or moved the wrong nodes fails too.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "app/PipelineRun.h"
#include "host/Graph.h"
#include "host/Property.h"

namespace landweave {
namespace {

using syb::node;

constexpr double RELATIVE_BOUND = 1e-4;

//! Twice the signed area of the triangle a, b, c (positive when counter-clockwise).
double cross(const syb::Coord& a, const syb::Coord& b, const syb::Coord& c) {
  return (double(b.x) - a.x) * (double(c.y) - a.y) - (double(b.y) - a.y) * (double(c.x) - a.x);
}

//! Positions that lie on the boundary of the points' convex hull and are hull corners:
//! Andrew's monotone chain, collinear points dropped.
std::vector<syb::Coord> hullCorners(std::vector<syb::Coord> points) {
  std::sort(points.begin(), points.end(), [](const syb::Coord& a, const syb::Coord& b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
  });
  std::vector<syb::Coord> hull;
  for (int pass = 0; pass < 2; ++pass) {
    const std::size_t start = hull.size();
    for (const syb::Coord& p : points) {
      while (hull.size() >= start + 2 && cross(hull[hull.size() - 2], hull.back(), p) <= 0)
        hull.pop_back();
      hull.push_back(p);
    }
    hull.pop_back();
    std::reverse(points.begin(), points.end());
  }
  return hull;
}

struct RelaxationReport {
  unsigned moving = 0, fixed = 0, offMean = 0;
  double worst = 0;
};

RelaxationReport checkRelaxed(const syb::Graph* grid, const syb::LayoutProperty* layout) {
  std::vector<syb::Coord> points;
  for (node n : grid->nodes()) points.push_back(layout->getNodeValue(n));
  const std::vector<syb::Coord> corners = hullCorners(points);
  std::vector<char> fixed(grid->nodeIdBound(), 0);
  for (node n : grid->nodes()) {
    const syb::Coord& p = layout->getNodeValue(n);
    for (const syb::Coord& c : corners)
      if (c.x == p.x && c.y == p.y) fixed[n.id] = 1;
  }
  // A component without a hull node keeps its positions.
  std::vector<char> seen(grid->nodeIdBound(), 0);
  for (node start : grid->nodes()) {
    if (seen[start.id]) continue;
    std::vector<node> component{start};
    seen[start.id] = 1;
    bool anchored = false;
    for (std::size_t i = 0; i < component.size(); ++i) {
      anchored = anchored || fixed[component[i].id];
      for (node m : grid->inOutNodes(component[i]))
        if (!seen[m.id]) {
          seen[m.id] = 1;
          component.push_back(m);
        }
    }
    if (!anchored)
      for (node n : component) fixed[n.id] = 1;
  }

  RelaxationReport report;
  for (node n : grid->nodes()) {
    if (fixed[n.id]) {
      ++report.fixed;
      continue;
    }
    ++report.moving;
    const syb::Coord& p = layout->getNodeValue(n);
    double x = 0, y = 0, length = 0;
    unsigned count = 0;
    for (node m : grid->inOutNodes(n)) {
      if (m == n) continue;
      const syb::Coord& q = layout->getNodeValue(m);
      x += q.x;
      y += q.y;
      length += std::hypot(double(q.x) - p.x, double(q.y) - p.y);
      ++count;
    }
    EXPECT_GT(count, 0u) << n;
    if (count == 0) continue;
    x /= count;
    y /= count;
    length /= count;
    const double offset = std::hypot(x - p.x, y - p.y) / length;
    report.worst = std::max(report.worst, offset);
    if (!(offset <= RELATIVE_BOUND)) ++report.offMean;
  }
  return report;
}

RelaxationReport relaxedReport(const TreeData& tree, int discretisation) {
  test::StagedLayout staged(tree);
  syb::DataSet parameters;
  parameters.set("discretisation", discretisation);
  parameters.set("cleanup", false);
  staged.context.dataSet = &parameters;
  staged.layout = std::make_unique<MapLayout>(&staged.context);
  MapLayout& layout = *staged.layout;
  {
    test::CaptureStream out(std::cout);
    test::CaptureStream err(std::cerr);
    EXPECT_TRUE(layout.prepareTree());
    layout.placeLeaves();
    layout.buildGrid();
    layout.buildRegions();
    // finishGrid up to the relaxation: the hull embeds the whole grid first.
    layout.closeHull();
    layout.triangulate();
    layout.relaxGrid();
  }
  syb::Graph* relaxed = nullptr;
  for (syb::Graph* sg : layout.gridGraph->subGraphs())
    if (sg->getName() == "subgrid") relaxed = sg;
  EXPECT_NE(relaxed, nullptr);
  if (!relaxed) return {};
  return checkRelaxed(relaxed, layout.layout);
}

void expectRelaxed(const char* name, const TreeData& tree, int discretisation) {
  const RelaxationReport report = relaxedReport(tree, discretisation);
  EXPECT_GT(report.moving, report.fixed) << name;
  EXPECT_EQ(report.offMean, 0u) << name << ": " << report.offMean << " of " << report.moving
                                << " moved nodes off their neighbours' mean, worst "
                                << report.worst << " edge lengths";
}

TEST(RelaxedGrid, EveryMovedNodeOfTheBundledExampleSitsAtItsNeighboursMean) {
  expectRelaxed("bundled example", test::bundledExample(), 100);
}

TEST(RelaxedGrid, EveryMovedNodeOfARandomTreeSitsAtItsNeighboursMean) {
  expectRelaxed("random tree of 300 leaves", test::randomTree(300, 11), 20);
}

}  // namespace
}  // namespace landweave
