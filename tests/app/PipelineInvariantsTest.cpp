// End-to-end: the real pipeline on real and generated trees, checked for what a map user
// relies on. Polygon predicates come from Boost.Geometry, not from the code under test.

#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <algorithm>
#include <cmath>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <set>
#include <string>
#include <tuple>

#include "app/PipelineRun.h"
#include "app/TestSupport.h"
#include "app/TreeReader.h"
#include "host/Property.h"
#include "maplayout/LeafAreaTargets.h"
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

//! Whether the polygon's ring crosses or touches itself: Boost's is_simple passes a bow
//! tie. Repeated points and spikes, which a region's ring may have where its cycle visits
//! a grid node twice, are taken out first; what is left must be a valid polygon but for
//! its orientation.
bool crossesItself(const Polygon& shape) {
  Polygon cleaned = shape;
  bg::unique(cleaned);
  bg::remove_spikes(cleaned);
  bg::correct(cleaned);
  bg::validity_failure_type failure;
  bg::is_valid(cleaned, failure);
  return failure == bg::failure_self_intersections;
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
  //! Rings that cross or touch themselves, which is_simple does not see.
  unsigned crossing = 0;
  unsigned siblingPairs = 0, overlappingSiblings = 0;
  unsigned childOutsideParent = 0, childrenExceedParent = 0;
  unsigned borderOutside = 0;
  unsigned orderedPairs = 0, orderedRight = 0;
};

std::ostream& operator<<(std::ostream& os, const RegionReport& r) {
  return os << r.nodes << " nodes (" << r.innerNodes << " inner): " << r.tooFewPoints
            << " with < 3 points, " << r.notSimple << " not simple, " << r.crossing
            << " crossing themselves, " << r.notClockwise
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
    if (crossesItself(shapes[i])) ++report.crossing;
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
  EXPECT_EQ(r.crossing, 0u);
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

//! A random binary tree grown by splitting leaves, mostly recent ones, so that it grows deep
//! and narrow as phylogenies do; log-normal leaf weights; fixed by `seed`.
TreeData deepRandomTree(unsigned leaves, unsigned seed) {
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> uniform(0.0, 1.0);
  std::lognormal_distribution<double> weight(0.0, 1.0);
  TreeData tree;
  tree.source = "deep random";
  auto add = [&](std::optional<std::string> parent) {
    TreeRecord& record = tree.records.emplace_back();
    record.id = std::to_string(tree.records.size() - 1);
    record.parent = std::move(parent);
    record.name = "n" + record.id;
    record.hasName = true;
    return tree.records.size() - 1;
  };
  std::vector<std::size_t> open{add(std::nullopt)};
  while (open.size() < leaves) {
    const double u = uniform(random);
    const std::size_t k =
        open.size() - 1 - std::min(open.size() - 1, static_cast<std::size_t>(u * u * u * open.size()));
    const std::size_t leaf = open[k];
    open.erase(open.begin() + static_cast<std::ptrdiff_t>(k));
    for (int c = 0; c < 2; ++c) open.push_back(add(tree.records[leaf].id));
  }
  for (std::size_t i : open) tree.records[i].weight = weight(random);
  return tree;
}

//! The ids of the records that are some record's parent: every id but the leaves'.
std::set<std::string> parentIds(const TreeData& tree) {
  std::set<std::string> parents;
  for (const TreeRecord& r : tree.records)
    if (r.parent) parents.insert(*r.parent);
  return parents;
}

//! The share of the root's area that the leaves' regions cover.
double leafCoverage(const test::PipelineRun& run) {
  const auto* polygons = dynamic_cast<const syb::CoordVectorProperty*>(
      run.built.graph->getProperty("viewPolygonCoords"));
  const std::set<std::string> parents = parentIds(run.tree);
  double leaves = 0, root = 0;
  for (std::size_t i = 0; i < run.tree.records.size(); ++i) {
    const double area = std::fabs(signedArea(polygons->getNodeValue(run.built.nodes[i])));
    if (!run.tree.records[i].parent) root = area;
    if (!parents.count(run.tree.records[i].id)) leaves += area;
  }
  return leaves / root;
}

TEST(PipelineInvariants, DeepNarrowRandomTreeGivesASoundMap) {
  // Some thirty levels, many of them sharing stretches of outline: rings nest deep along
  // them without running into each other.
  const test::PipelineRun run = test::runPipeline(deepRandomTree(300, 3), true, 10);
  const RegionReport report = checkRegions(run);
  std::cout << "deep random tree: " << report << ", leaves cover " << leafCoverage(run)
            << std::endl;
  expectSoundMap(run, report);
}

//! Each record's depth below the root, in record order (parents come before children).
std::vector<unsigned> recordDepths(const TreeData& tree) {
  std::map<std::string, unsigned> depthOf;
  std::vector<unsigned> depths;
  for (const TreeRecord& r : tree.records) {
    depths.push_back(r.parent ? depthOf.at(*r.parent) + 1 : 0);
    depthOf[r.id] = depths.back();
  }
  return depths;
}

//! The deep narrow tree of the band tests and the share of its map its leaves cover with a
//! band for every inner node.
struct DeepTreeWithAllBands {
  TreeData tree = deepRandomTree(300, 3);
  double coverage = 0;
  std::vector<std::vector<syb::Coord>> polygons;

  DeepTreeWithAllBands() {
    const test::PipelineRun run = test::runPipeline(tree, true, 10);
    coverage = leafCoverage(run);
    const auto* property = dynamic_cast<const syb::CoordVectorProperty*>(
        run.built.graph->getProperty("viewPolygonCoords"));
    for (syb::node n : run.built.nodes) polygons.push_back(property->getNodeValue(n));
  }
};

const DeepTreeWithAllBands& deepTreeWithAllBands() {
  static const DeepTreeWithAllBands reference;
  return reference;
}

class PipelineBandLevels : public ::testing::TestWithParam<int> {};

// Bands only in the top K levels: the deeper regions keep their outlines, merged from their
// children's after the relaxation, and the leaves get the room the deeper bands took.
TEST_P(PipelineBandLevels, DeepTreeGivesItsLeavesMoreOfTheMapAndStaysSound) {
  const int levels = GetParam();
  const DeepTreeWithAllBands& all = deepTreeWithAllBands();
  const test::PipelineRun run = test::runPipeline(all.tree, true, 10, true, false, levels);
  const RegionReport report = checkRegions(run);
  const LabelReport labels = checkLabels(run);
  const double coverage = leafCoverage(run);
  std::cout << "deep random tree, " << levels << " band levels: " << report << ", leaves cover "
            << coverage << " (" << all.coverage << " with every band)\nlabels: " << labels
            << std::endl;
  expectSoundMap(run, report);
  EXPECT_GT(coverage, all.coverage);
  EXPECT_EQ(labels.unlabelled, 0u);
  EXPECT_EQ(labels.nonFinite, 0u);
  EXPECT_LE(labels.leavingPolygon, labels.labelled / 20 + 1);

  // An inner region has its border ring and band exactly when it lies above the K levels.
  const auto* rings = dynamic_cast<const syb::CoordVectorProperty*>(
      run.built.graph->getProperty("viewPolygonCoords2"));
  const auto* bands = dynamic_cast<const syb::CoordVectorProperty*>(
      run.built.graph->getProperty("viewTriangles"));
  const std::set<std::string> parents = parentIds(run.tree);
  const std::vector<unsigned> depths = recordDepths(run.tree);
  unsigned banded = 0, unbanded = 0;
  for (std::size_t i = 0; i < run.tree.records.size(); ++i) {
    if (!parents.count(run.tree.records[i].id)) continue;
    const syb::node n = run.built.nodes[i];
    const bool above = depths[i] < static_cast<unsigned>(levels);
    (above ? banded : unbanded)++;
    EXPECT_EQ(rings->getNodeValue(n).size() >= 3, above) << "depth " << depths[i];
    EXPECT_EQ(bands->getNodeValue(n).empty(), !above) << "depth " << depths[i];
  }
  EXPECT_EQ(banded > 0, levels > 0);
  EXPECT_GT(unbanded, 0u);
}

INSTANTIATE_TEST_SUITE_P(Levels, PipelineBandLevels, ::testing::Values(0, 1, 4, 8, 12));

TEST(PipelineInvariants, BandLevelsBeyondTheDeepestNodeChangeNoPolygon) {
  // A limit that no inner node reaches (a leaf with share nodes counts as inner) keeps
  // every band: the same map as no limit.
  const DeepTreeWithAllBands& all = deepTreeWithAllBands();
  const std::vector<unsigned> depths = recordDepths(all.tree);
  const unsigned deepest = *std::max_element(depths.begin(), depths.end());
  const test::PipelineRun run =
      test::runPipeline(all.tree, true, 10, true, false, static_cast<int>(deepest) + 1);
  const auto* polygons = dynamic_cast<const syb::CoordVectorProperty*>(
      run.built.graph->getProperty("viewPolygonCoords"));
  for (std::size_t i = 0; i < run.built.nodes.size(); ++i)
    EXPECT_EQ(polygons->getNodeValue(run.built.nodes[i]), all.polygons[i]) << i;
}

//! The mean over the leaves of |area / asked area - 1|, the asked area being the leaf's
//! weight's share of all leaves' area.
double meanLeafAreaError(const test::PipelineRun& run) {
  const auto* polygons = dynamic_cast<const syb::CoordVectorProperty*>(
      run.built.graph->getProperty("viewPolygonCoords"));
  const std::set<std::string> parents = parentIds(run.tree);
  std::vector<std::pair<double, double>> leaves;  // area, weight
  double areaSum = 0, weightSum = 0;
  for (std::size_t i = 0; i < run.tree.records.size(); ++i) {
    if (parents.count(run.tree.records[i].id)) continue;
    const double area = std::fabs(signedArea(polygons->getNodeValue(run.built.nodes[i])));
    const double weight = run.tree.records[i].weight.value_or(0);
    leaves.emplace_back(area, weight);
    areaSum += area;
    weightSum += weight;
  }
  double error = 0;
  for (const auto& [area, weight] : leaves)
    error += std::fabs(area / (weight / weightSum * areaSum) - 1);
  return error / leaves.size();
}

TEST(PipelineInvariants, RandomTreeWithExactAreasAndBandLevelsGivesASoundMap) {
  // The leaves of several cells below the band levels have no band whose outside bounds
  // them: their areas are equalised over the union of their cells.
  const TreeData tree = test::randomTree(600, 3);
  const test::PipelineRun run = test::runPipeline(tree, true, 100, true, true, 4);
  const RegionReport report = checkRegions(run);
  const double error = meanLeafAreaError(run);
  std::cout << "random tree, exact areas, 4 band levels: " << report
            << ", mean leaf area error " << error << std::endl;
  expectSoundMap(run, report);
  EXPECT_LT(error, 0.05);
}

//! The mean over the leaves of |area / asked area - 1|, the asked area being the leaf's share
//! of all leaves' area with the exact-areas mode's floor of `minimum` times the mean.
double meanFlooredAreaError(const test::PipelineRun& run, double minimum) {
  const auto* polygons = dynamic_cast<const syb::CoordVectorProperty*>(
      run.built.graph->getProperty("viewPolygonCoords"));
  const std::set<std::string> parents = parentIds(run.tree);
  std::vector<double> areas, weights;
  for (std::size_t i = 0; i < run.tree.records.size(); ++i) {
    if (parents.count(run.tree.records[i].id)) continue;
    areas.push_back(std::fabs(signedArea(polygons->getNodeValue(run.built.nodes[i]))));
    weights.push_back(run.tree.records[i].weight.value_or(0));
  }
  const double areaSum = std::accumulate(areas.begin(), areas.end(), 0.0);
  const std::vector<double> shares = leafAreaShares(weights, minimum);
  double error = 0;
  for (std::size_t i = 0; i < areas.size(); ++i)
    error += std::fabs(areas[i] / (shares[i] * areaSum) - 1);
  return error / static_cast<double>(areas.size());
}

//! The mean over the leaves of 4 pi area / perimeter^2 (1 for a disc).
double meanLeafCompactness(const test::PipelineRun& run) {
  const auto* polygons = dynamic_cast<const syb::CoordVectorProperty*>(
      run.built.graph->getProperty("viewPolygonCoords"));
  const std::set<std::string> parents = parentIds(run.tree);
  double sum = 0;
  unsigned leaves = 0;
  for (std::size_t i = 0; i < run.tree.records.size(); ++i) {
    if (parents.count(run.tree.records[i].id)) continue;
    const std::vector<syb::Coord>& polygon = polygons->getNodeValue(run.built.nodes[i]);
    double length = 0;
    for (std::size_t k = 0; k < polygon.size(); ++k) {
      const syb::Coord& a = polygon[k];
      const syb::Coord& b = polygon[(k + 1) % polygon.size()];
      length += std::hypot(b.x - a.x, b.y - a.y);
    }
    if (length > 0) sum += 4 * M_PI * std::fabs(signedArea(polygon)) / (length * length);
    ++leaves;
  }
  return leaves ? sum / leaves : 0;
}

//! The random tree of `leaves` leaves with every weight cubed: log-normal weights of three
//! times the spread, spanning a millionfold and more, like the file sizes of a folder.
TreeData heavyTailedTree(unsigned leaves, unsigned seed) {
  TreeData tree = test::randomTree(leaves, seed);
  for (TreeRecord& r : tree.records)
    if (r.weight) r.weight = std::pow(*r.weight, 3.0);
  return tree;
}

TEST(PipelineInvariants, HeavyTailedTreesWithExactAreasGiveSoundMaps) {
  // The finer grid and the polishing steps that such weights bring: every region sound and
  // labelled, the leaves at their floored shares. On the larger tree the polishing jams
  // (the leaves end 5% off on average) unless it pulls the nodes the guard holds back out
  // of their slivers. The leaves stay about as compact as the default mode's (see also
  // FoldersOfTinyFilesWithExactAreasStayAsCompactAsByDefault).
  for (const auto& [name, tree] : {std::pair{"bundled example", test::bundledExample()},
                                   std::pair{"heavy-tailed random tree", heavyTailedTree(500, 5)},
                                   std::pair{"larger heavy-tailed tree", heavyTailedTree(2000, 7)}}) {
    SCOPED_TRACE(name);
    const test::PipelineRun run = test::runPipeline(tree, true, 100, true, true);
    const RegionReport report = checkRegions(run);
    const LabelReport labels = checkLabels(run);
    const double error = meanFlooredAreaError(run, 0.01);
    const double compactness = meanLeafCompactness(run);
    const double byDefault = meanLeafCompactness(test::runPipeline(tree, true, 100, false));
    std::cout << name << ", exact areas: " << report << "\nlabels: " << labels
              << "\nmean leaf area error against the floored shares " << error
              << ", mean leaf compactness " << compactness << " (" << byDefault
              << " by default)" << std::endl;
    expectSoundMap(run, report);
    expectLabelledMap(labels);
    EXPECT_LT(error, 0.02);
    EXPECT_GT(compactness, byDefault - 0.05);
  }
}

TEST(PipelineInvariants, HeavyTailedTreesWithExactAreasAndBandLimitsGiveSoundMaps) {
  // Below the band levels an inner region is the union of its children's regions, and a
  // leaf with share nodes the union of its shares' cells, taken after the exact areas'
  // motion, which draws light leaves into slivers and leaves gaps between siblings. The
  // random trees lost parts of inner regions to unions around holes and along slivers or
  // sides shorter than the merge's tolerance (children outside their parents, parents
  // smaller than their children); on the tree from the file (bench/random-tree.py 800
  // --seed 5 with every weight cubed) a merge of moved cells drew a region crossing itself.
  // The leaves end at their floored shares (the light ones below the band levels, with no
  // band between them, shrink inside their own cells).
  const TreeData fromFile =
      readTree((test::dataDir() / "maps" / "heavy-tailed-800.csv").string(), ReadOptions{});
  const std::vector<std::tuple<std::string, TreeData, int>> cases = {
      {"heavy-tailed random tree 1", heavyTailedTree(500, 1), 2},
      {"heavy-tailed random tree 4", heavyTailedTree(500, 4), 3},
      {"heavy-tailed-800.csv", fromFile, 2}};
  for (const auto& [name, tree, levels] : cases) {
    SCOPED_TRACE(testing::Message() << name << ", " << levels << " band levels");
    const test::PipelineRun run = test::runPipeline(tree, true, 100, false, true, levels);
    const RegionReport report = checkRegions(run);
    const double error = meanFlooredAreaError(run, 0.01);
    std::cout << name << ", exact areas, " << levels << " band levels: " << report
              << "\nmean leaf area error against the floored shares " << error << std::endl;
    expectSoundMap(run, report);
    EXPECT_LT(error, 0.02);
  }
}

TEST(PipelineInvariants, FoldersOfTinyFilesWithExactAreasStayAsCompactAsByDefault) {
  // tiny-file-folders.csv: 60 files of 1e4 to 3e6 bytes beside a folder of 300 files of 1
  // to 30 bytes and a folder of 40 folders of 5 to 25 files of 1 to 50 bytes (lib). The
  // light files' cells must shrink eightfold and more. Shrunk with their neighbours, a
  // folder of them could only shrink from its rim, into a skeleton of slivers (mean leaf
  // compactness 0.54 to 0.71 against 0.85 by default), and stayed 6% to 9% off its shares;
  // with a ring inside its cell each light file shrinks on its own. Below the band levels
  // lib's files have no band between them at all.
  const TreeData tree =
      readTree((test::dataDir() / "maps" / "tiny-file-folders.csv").string(), ReadOptions{});
  const std::optional<int> bandLevels[] = {std::nullopt, 2, 1};
  for (const std::optional<int> levels : bandLevels) {
    SCOPED_TRACE(testing::Message() << (levels ? *levels : -1) << " band levels");
    const test::PipelineRun run = test::runPipeline(tree, true, 100, false, true, levels);
    const RegionReport report = checkRegions(run);
    const double error = meanFlooredAreaError(run, 0.01);
    const double compactness = meanLeafCompactness(run);
    const double byDefault =
        meanLeafCompactness(test::runPipeline(tree, true, 100, false, false, levels));
    std::cout << "tiny-file-folders.csv, exact areas: " << report
              << "\nmean leaf area error against the floored shares " << error
              << ", mean leaf compactness " << compactness << " (" << byDefault
              << " by default)" << std::endl;
    expectSoundMap(run, report);
    EXPECT_LT(error, 0.02);
    EXPECT_GT(compactness, byDefault - 0.05);
  }
}

TEST(PipelineInvariants, TheCrossingCheckSeesABowTieAndPassesASpike) {
  const auto ring = [](std::initializer_list<std::pair<double, double>> points) {
    Polygon polygon;
    for (const auto& [x, y] : points) polygon.outer().emplace_back(x, y);
    return polygon;
  };
  // A bow tie with unequal lobes (an even one has no area, and is_valid stops at its
  // orientation), a square, and a square with a spike out of (1,1).
  EXPECT_TRUE(crossesItself(ring({{0, 0}, {0, 3}, {3, 0}, {3, 1}})));
  EXPECT_FALSE(crossesItself(ring({{0, 0}, {0, 1}, {1, 1}, {1, 0}})));
  EXPECT_FALSE(crossesItself(ring({{0, 0}, {0, 1}, {1, 1}, {2, 1}, {1, 1}, {1, 0}})));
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

TEST(PipelineInvariants, RandomTreeWithExactAreasGivesASoundMap) {
  const test::PipelineRun run = test::runPipeline(test::randomTree(600, 3), true, 100, true, true);
  const RegionReport report = checkRegions(run);
  const LabelReport labels = checkLabels(run);
  std::cout << "random tree, exact areas: " << report << "\nlabels: " << labels << std::endl;
  expectSoundMap(run, report);
  expectLabelledMap(labels);
}

}  // namespace
}  // namespace landweave
