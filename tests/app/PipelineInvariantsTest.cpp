// End-to-end: the real pipeline on real and generated trees, checked for what a map user
// relies on. Polygon predicates come from Boost.Geometry, not from the code under test.

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <cmath>
#include <map>

#include "app/PipelineRun.h"
#include "app/TestSupport.h"
#include "app/TreeReader.h"
#include "host/Property.h"
#include "maplayout/SubtreeWeights.h"

namespace landweave {
namespace {

namespace bg = boost::geometry;
using Point = bg::model::d2::point_xy<double>;
// Clockwise, open rings: the map's own convention.
using Polygon = bg::model::polygon<Point, true, false>;
using MultiPolygon = bg::model::multi_polygon<Polygon>;

Polygon toPolygon(const std::vector<syb::Coord>& points) {
  Polygon polygon;
  for (const syb::Coord& p : points) polygon.outer().emplace_back(p.x, p.y);
  return polygon;
}

double signedArea(const std::vector<syb::Coord>& points) {
  double sum = 0;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const syb::Coord& p = points[i];
    const syb::Coord& q = points[(i + 1) % points.size()];
    sum += double(p.x) * q.y - double(q.x) * p.y;
  }
  return sum / 2;
}

double areaOutside(const Polygon& inner, const Polygon& outer) {
  MultiPolygon rest;
  bg::difference(inner, outer, rest);
  return bg::area(rest);
}

double overlapArea(const Polygon& a, const Polygon& b) {
  MultiPolygon common;
  bg::intersection(a, b, common);
  return bg::area(common);
}

//! Counts of the invariants a map can break, over all regions of one run.
struct RegionReport {
  unsigned nodes = 0, innerNodes = 0;
  unsigned tooFewPoints = 0, notSimple = 0, notClockwise = 0;
  unsigned siblingPairs = 0, overlappingSiblings = 0;
  unsigned childOutsideParent = 0, childrenExceedParent = 0;
  unsigned borderOutside = 0;
  unsigned orderedPairs = 0, orderedRight = 0;
};

std::ostream& operator<<(std::ostream& os, const RegionReport& r) {
  return os << r.nodes << " nodes (" << r.innerNodes << " inner): " << r.tooFewPoints
            << " with < 3 points, " << r.notSimple << " not simple, " << r.notClockwise
            << " not clockwise, " << r.overlappingSiblings << "/" << r.siblingPairs
            << " sibling pairs overlapping, " << r.childOutsideParent
            << " children outside their parent, " << r.childrenExceedParent
            << " parents smaller than their children, " << r.borderOutside
            << " inner borders outside their region, " << r.orderedRight << "/" << r.orderedPairs
            << " weight-ordered leaf pairs with the larger region";
}

RegionReport checkRegions(const test::PipelineRun& run) {
  const syb::Graph* g = run.built.graph.get();
  const auto* polygons =
      dynamic_cast<const syb::CoordVectorProperty*>(g->getProperty("viewPolygonCoords"));
  const auto* borders =
      dynamic_cast<const syb::CoordVectorProperty*>(g->getProperty("viewPolygonCoords2"));
  RegionReport report;
  const std::vector<syb::node>& nodes = run.built.nodes;
  std::vector<Polygon> shapes(nodes.size());
  std::vector<double> areas(nodes.size(), 0);
  std::map<std::string, std::size_t> indexOf;
  for (std::size_t i = 0; i < nodes.size(); ++i) indexOf[run.tree.records[i].id] = i;
  std::vector<std::vector<std::size_t>> children(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (run.tree.records[i].parent) children[indexOf.at(*run.tree.records[i].parent)].push_back(i);

  for (std::size_t i = 0; i < nodes.size(); ++i) {
    ++report.nodes;
    const std::vector<syb::Coord>& points = polygons->getNodeValue(nodes[i]);
    if (points.size() < 3) {
      ++report.tooFewPoints;
      continue;
    }
    shapes[i] = toPolygon(points);
    areas[i] = bg::area(shapes[i]);
    if (!bg::is_simple(shapes[i])) ++report.notSimple;
    if (signedArea(points) > 0) ++report.notClockwise;
  }
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (children[i].empty()) continue;
    ++report.innerNodes;
    const auto& kids = children[i];
    double childSum = 0;
    for (std::size_t a = 0; a < kids.size(); ++a) {
      const std::size_t c = kids[a];
      childSum += areas[c];
      if (areas[c] > 0 && areas[i] > 0 && areaOutside(shapes[c], shapes[i]) > 0.01 * areas[c])
        ++report.childOutsideParent;
      for (std::size_t b = a + 1; b < kids.size(); ++b) {
        const std::size_t d = kids[b];
        if (areas[c] == 0 || areas[d] == 0) continue;
        if (!bg::intersects(bg::return_envelope<bg::model::box<Point>>(shapes[c]),
                            bg::return_envelope<bg::model::box<Point>>(shapes[d])))
          continue;
        ++report.siblingPairs;
        if (overlapArea(shapes[c], shapes[d]) > 0.001 * std::min(areas[c], areas[d]))
          ++report.overlappingSiblings;
      }
    }
    if (childSum > areas[i] * 1.001 + 1e-9) ++report.childrenExceedParent;
    const std::vector<syb::Coord>& ring = borders->getNodeValue(nodes[i]);
    if (ring.size() >= 3 && areas[i] > 0) {
      const Polygon inner = toPolygon(ring);
      const double innerArea = std::fabs(signedArea(ring));
      Polygon oriented = inner;
      bg::correct(oriented);
      if (innerArea > 0 && areaOutside(oriented, shapes[i]) > 0.01 * innerArea)
        ++report.borderOutside;
    }
  }
  // Leaves with at least twice the shares of another should get the larger region.
  double min = std::numeric_limits<double>::max(), max = -min;
  std::vector<std::size_t> leaves;
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (children[i].empty() && run.tree.records[i].weight) {
      leaves.push_back(i);
      min = std::min(min, *run.tree.records[i].weight);
      max = std::max(max, *run.tree.records[i].weight);
    }
  std::vector<int> shares;
  for (std::size_t i : leaves)
    shares.push_back(shareCount(*run.tree.records[i].weight, min, max, run.discretisation));
  for (std::size_t a = 0; a < leaves.size(); ++a)
    for (std::size_t b = 0; b < leaves.size(); ++b)
      if (shares[a] >= 2 * shares[b] && shares[b] > 0) {
        ++report.orderedPairs;
        if (areas[leaves[a]] > areas[leaves[b]]) ++report.orderedRight;
      }
  return report;
}

void expectSoundMap(const test::PipelineRun& run, const RegionReport& r) {
  ASSERT_TRUE(run.ok) << run.out;
  EXPECT_EQ(r.tooFewPoints, 0u);
  EXPECT_EQ(r.notClockwise, 0u);
  EXPECT_EQ(r.notSimple, 0u);
  EXPECT_EQ(r.overlappingSiblings, 0u);
  EXPECT_EQ(r.childOutsideParent, 0u);
  EXPECT_EQ(r.childrenExceedParent, 0u);
  EXPECT_EQ(r.borderOutside, 0u);
  if (r.orderedPairs > 0) {
    EXPECT_GE(r.orderedRight, 0.9 * r.orderedPairs);
  }
}

//! Label paths and rendering data, over all regions of one run.
struct LabelReport {
  unsigned labelled = 0, unlabelled = 0, nonFinite = 0;
  unsigned leavingPolygon = 0, nonPositiveSize = 0;
  unsigned innerNodes = 0, missingRendering = 0, nonFiniteRendering = 0;
};

std::ostream& operator<<(std::ostream& os, const LabelReport& r) {
  return os << r.labelled << " labelled, " << r.unlabelled
            << " with more than five points unlabelled, " << r.nonFinite
            << " with non-finite label data, " << r.leavingPolygon
            << " label paths leaving their polygon, " << r.nonPositiveSize
            << " with a size not positive; " << r.missingRendering << "/" << r.innerNodes
            << " inner nodes missing rendering data, " << r.nonFiniteRendering
            << " with non-finite rendering data";
}

template <typename T>
const T* property(const syb::Graph* g, const std::string& name) {
  return dynamic_cast<const T*>(g->getProperty(name));
}

bool finite(const syb::Coord& c) {
  return std::isfinite(c.x) && std::isfinite(c.y) && std::isfinite(c.z);
}

LabelReport checkLabels(const test::PipelineRun& run) {
  const syb::Graph* g = run.built.graph.get();
  const auto* polygons = property<syb::CoordVectorProperty>(g, "viewPolygonCoords");
  const auto* paths = property<syb::CoordVectorProperty>(g, "viewLabelPaths");
  const auto* sizes = property<syb::DoubleVectorProperty>(g, "viewLabelPathsSize");
  const std::vector<std::string> coordOutputs = {
      "viewPolygonCoordsNormalized", "viewPolygonCoords2Normalized", "viewBorderPolygon",
      "viewBorderPolygonNormalized", "viewBorderPolygonCenterLine",
      "viewBorderPolygonCenterLineNormalized", "viewLabelPathsNormalized"};
  const std::vector<std::string> doubleOutputs = {
      "viewBorderPolygonTexCoords", "viewBorderPolygonCenterLineSizes",
      "viewBorderPolygonCenterLineSizesNormalized", "viewLabelPathsSizeNormalized"};
  LabelReport report;
  std::vector<bool> inner(run.built.nodes.size(), false);
  std::map<std::string, std::size_t> indexOf;
  for (std::size_t i = 0; i < run.tree.records.size(); ++i) indexOf[run.tree.records[i].id] = i;
  for (const TreeRecord& r : run.tree.records)
    if (r.parent) inner[indexOf.at(*r.parent)] = true;

  for (std::size_t i = 0; i < run.built.nodes.size(); ++i) {
    const syb::node n = run.built.nodes[i];
    const std::vector<syb::Coord>& polygon = polygons->getNodeValue(n);
    if (polygon.size() > 5) {
      const std::vector<syb::Coord>& path = paths->getNodeValue(n);
      const std::vector<double>& size = sizes->getNodeValue(n);
      if (path.empty()) {
        ++report.unlabelled;
      } else {
        ++report.labelled;
        bool allFinite = size.size() == path.size();
        for (const syb::Coord& p : path) allFinite = allFinite && finite(p);
        for (double v : size) allFinite = allFinite && std::isfinite(v);
        if (!allFinite) ++report.nonFinite;
        const Polygon shape = toPolygon(polygon);
        bool inside = true;
        for (const syb::Coord& p : path) inside = inside && bg::covered_by(Point(p.x, p.y), shape);
        if (!inside) ++report.leavingPolygon;
        bool positive = true;
        for (double v : size) positive = positive && v > 0;
        if (!positive) ++report.nonPositiveSize;
      }
    }
    if (!inner[i]) continue;
    ++report.innerNodes;
    bool present = true, allFinite = true;
    for (const std::string& name : coordOutputs) {
      const auto* p = property<syb::CoordVectorProperty>(g, name);
      if (!p) {
        present = false;
        continue;
      }
      for (const syb::Coord& c : p->getNodeValue(n)) allFinite = allFinite && finite(c);
    }
    for (const std::string& name : doubleOutputs) {
      const auto* p = property<syb::DoubleVectorProperty>(g, name);
      if (!p) {
        present = false;
        continue;
      }
      for (double v : p->getNodeValue(n)) allFinite = allFinite && std::isfinite(v);
    }
    const auto* normalised = property<syb::CoordVectorProperty>(g, "viewPolygonCoordsNormalized");
    if (!present || !normalised || normalised->getNodeValue(n).empty()) ++report.missingRendering;
    if (!allFinite) ++report.nonFiniteRendering;
  }
  return report;
}

void expectLabelledMap(const LabelReport& r) {
  EXPECT_EQ(r.unlabelled, 0u);
  EXPECT_EQ(r.nonFinite, 0u);
  EXPECT_EQ(r.missingRendering, 0u);
  EXPECT_EQ(r.nonFiniteRendering, 0u);
  // A label box fitted between two clearance circles may reach a little past the polygon
  // between its corners; a few such boxes are expected, a size of zero or less is not.
  EXPECT_LE(r.leavingPolygon, r.labelled / 20 + 1);
  EXPECT_EQ(r.nonPositiveSize, 0u);
}

TEST(PipelineInvariants, BundledExampleGivesASoundMap) {
  const test::PipelineRun run = test::runPipeline(test::bundledExample());
  const RegionReport report = checkRegions(run);
  const LabelReport labels = checkLabels(run);
  std::cout << "bundled example: " << report << "\nlabels: " << labels << std::endl;
  expectSoundMap(run, report);
  expectLabelledMap(labels);
}

TEST(PipelineInvariants, RandomTreeOfTwoThousandLeavesGivesASoundMap) {
  const test::PipelineRun run = test::runPipeline(test::randomTree(2000, 7), true, 20);
  const RegionReport report = checkRegions(run);
  const LabelReport labels = checkLabels(run);
  std::cout << "random tree: " << report << "\nlabels: " << labels << std::endl;
  expectSoundMap(run, report);
  expectLabelledMap(labels);
}

//! A root above a chain of single children ending in one leaf: `length` nodes in all.
TreeData chain(unsigned length) {
  TreeData tree;
  tree.source = "chain";
  for (unsigned i = 0; i < length; ++i) {
    TreeRecord record;
    record.id = std::to_string(i);
    if (i > 0) record.parent = std::to_string(i - 1);
    record.name = "n" + std::to_string(i);
    record.hasName = true;
    if (i + 1 == length) record.weight = 1.0;
    tree.records.push_back(record);
  }
  return tree;
}

class PipelineChain : public ::testing::TestWithParam<unsigned> {};

// Every level of a chain nests one more ring into the leaf's one cell.
TEST_P(PipelineChain, EveryNodeOfAChainEndingInOneLeafGetsItsRegion) {
  const test::PipelineRun run = test::runPipeline(chain(GetParam()));
  const RegionReport report = checkRegions(run);
  std::cout << "chain of " << GetParam() << ": " << report << std::endl;
  EXPECT_EQ(report.nodes, GetParam());
  expectSoundMap(run, report);
}

INSTANTIATE_TEST_SUITE_P(Lengths, PipelineChain, ::testing::Values(2u, 12u, 13u, 50u, 5000u));

}  // namespace
}  // namespace landweave
