#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/Algorithm.h"
#include "host/Graph.h"
#include "host/Property.h"
#include "maplayout/MapLayout.h"
#include "maplayout/RunStopped.h"
#include "support/CaptureStream.h"

namespace landweave {
namespace {

using syb::Coord;
using syb::node;
using Polygon = std::vector<Coord>;

constexpr double PI = 3.14159265358979323846;

//! `count` points on the ellipse of half-axes a (along x) and b around (cx, cy), clockwise,
//! the first on the positive x axis.
Polygon ellipse(std::size_t count, double cx, double cy, double a, double b) {
  Polygon polygon;
  for (std::size_t k = 0; k < count; ++k) {
    const double angle = -2 * PI * static_cast<double>(k) / static_cast<double>(count);
    polygon.emplace_back(static_cast<float>(cx + a * std::cos(angle)),
                         static_cast<float>(cy + b * std::sin(angle)), 0.0f);
  }
  return polygon;
}

//! The polygon with every side cut into pieces no longer than `step`.
Polygon subdivided(const Polygon& polygon, float step) {
  Polygon out;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const Coord& a = polygon[i];
    const Coord& b = polygon[(i + 1) % polygon.size()];
    const int pieces = std::max(1, static_cast<int>(std::ceil(a.dist(b) / step)));
    for (int k = 0; k < pieces; ++k) out.push_back(a + (b - a) * (static_cast<float>(k) / pieces));
  }
  return out;
}

//! Even-odd test, strict enough for points that are clearly inside or outside.
bool inside(const Polygon& polygon, const Coord& p) {
  bool in = false;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const Coord& a = polygon[i];
    const Coord& b = polygon[j];
    if ((a.y > p.y) != (b.y > p.y) && p.x < (b.x - a.x) * (p.y - a.y) / (b.y - a.y) + a.x) in = !in;
  }
  return in;
}

//! An input graph of unconnected nodes, each with a polygon and a label, and its tree
//! subgraph holding the nodes marked for it.
class Regions {
 public:
  Regions()
      : graph_(syb::newGraph()),
        polygons_(graph_->getProperty<syb::CoordVectorProperty>("viewPolygonCoords")),
        labels_(graph_->getProperty<syb::StringProperty>("viewLabel")),
        paths_(graph_->getProperty<syb::CoordVectorProperty>("viewLabelPaths")),
        sizes_(graph_->getProperty<syb::DoubleVectorProperty>("viewLabelPathsSize")) {}
  ~Regions() { delete graph_; }
  Regions(const Regions&) = delete;
  Regions& operator=(const Regions&) = delete;

  node add(const Polygon& polygon, const std::string& label, bool inTree = true) {
    const node n = graph_->addNode();
    polygons_->setNodeValue(n, polygon);
    labels_->setNodeValue(n, label);
    if (inTree) treeNodes_.push_back(n);
    return n;
  }

  //! Runs the label placement on the tree subgraph, its diagnostics captured.
  std::string labelize() {
    syb::Graph* tree = graph_->addSubGraph(nullptr, "unnamed");
    for (node n : treeNodes_) tree->addNode(n);
    syb::PluginContext context;
    context.graph = graph_;
    MapLayout layout(&context);
    layout.treeGraph = tree;
    test::CaptureStream errors(std::cerr);
    layout.labelize();
    return errors.text();
  }

  syb::Graph* graph() const { return graph_; }
  const std::vector<Coord>& path(node n) const { return paths_->getNodeValue(n); }
  const std::vector<double>& sizes(node n) const { return sizes_->getNodeValue(n); }
  void setPath(node n, const std::vector<Coord>& path, const std::vector<double>& sizes) {
    paths_->setNodeValue(n, path);
    sizes_->setNodeValue(n, sizes);
  }

 private:
  syb::Graph* graph_;
  syb::CoordVectorProperty* polygons_;
  syb::StringProperty* labels_;
  syb::CoordVectorProperty* paths_;
  syb::DoubleVectorProperty* sizes_;
  std::vector<node> treeNodes_;
};

void expectUsableLabel(const Polygon& polygon, const std::vector<Coord>& path,
                       const std::vector<double>& sizes) {
  ASSERT_GE(path.size(), 2u);
  ASSERT_EQ(sizes.size(), path.size());
  for (const Coord& p : path) {
    EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)) << p;
    EXPECT_TRUE(inside(polygon, p)) << p;
  }
  for (double size : sizes) {
    EXPECT_TRUE(std::isfinite(size));
    EXPECT_GT(size, 0);
    EXPECT_EQ(size, sizes.front());
  }
}

TEST(Labelize, RegularHexagonGetsTheBoxOfItsCentre) {
  // All six corners lie on one circle: the skeleton is one node at the centre, 10 from every
  // corner. A one-node medial path has no run, so its horizontal box is the label.
  Regions regions;
  const Polygon hexagon = ellipse(6, 50, 50, 10, 10);
  const node n = regions.add(hexagon, "hexagon");
  regions.labelize();

  const std::vector<Coord>& path = regions.path(n);
  expectUsableLabel(hexagon, path, regions.sizes(n));
  ASSERT_EQ(path.size(), 2u);
  EXPECT_NEAR(path[0].x, 50 - 8.6, 1e-3);
  EXPECT_NEAR(path[0].y, 50, 1e-3);
  EXPECT_NEAR(path[1].x, 50 + 8.6, 1e-3);
  EXPECT_NEAR(path[1].y, 50, 1e-3);
  EXPECT_EQ(path[0].z, 0);
  EXPECT_NEAR(regions.sizes(n)[0], std::hypot(10.0, 8.6), 1e-3);
}

TEST(Labelize, ElongatedRegionGetsALabelInsideIt) {
  Regions regions;
  const Polygon longOne = ellipse(40, 0, 0, 60, 9);
  const Polygon bent = {{0, 0}, {0, 30}, {6, 36}, {30, 36}, {30, 30}, {8, 30}, {6, 28},
                        {6, 6}, {8, 4},  {30, 4}, {30, 0},  {6, -4},  {2, -3}};
  const node a = regions.add(longOne, "a rather long label text");
  const node b = regions.add(longOne, "x");
  const node c = regions.add(bent, "bent");
  // Hundreds of points on the same C: most of the Voronoi vertices of its points lie outside
  // it, in the gap of the C and around it, and must be dropped.
  const Polygon denseBent = subdivided(bent, 0.5f);
  const node d = regions.add(denseBent, "bent");
  regions.labelize();

  expectUsableLabel(longOne, regions.path(a), regions.sizes(a));
  expectUsableLabel(longOne, regions.path(b), regions.sizes(b));
  expectUsableLabel(bent, regions.path(c), regions.sizes(c));
  expectUsableLabel(denseBent, regions.path(d), regions.sizes(d));
}

TEST(Labelize, SliverWithoutSkeletonGetsAPathAlongItsLength) {
  // A needle the exact-areas mode drew out of a light leaf: its points' skeleton gives
  // neither a box nor a run ("INVALID PATH"), and the region still gets a label path.
  Regions regions;
  const Polygon needle = {{-71.782f, 25.8296f}, {-71.2331f, 25.576f}, {-70.3641f, 25.1499f},
                          {-69.1105f, 24.5364f}, {-68.7246f, 24.249f}, {-68.3443f, 24.0008f},
                          {-68.6687f, 24.1078f}, {-69.0337f, 24.1986f}, {-69.8419f, 24.7415f},
                          {-70.4688f, 25.1704f}, {-71.1425f, 25.5172f}, {-71.9651f, 25.8346f},
                          {-72.1575f, 25.9165f}, {-72.4282f, 26.0316f}};
  const node n = regions.add(needle, "Barbados");
  EXPECT_NE(regions.labelize().find("INVALID PATH"), std::string::npos);

  const std::vector<Coord>& path = regions.path(n);
  expectUsableLabel(needle, path, regions.sizes(n));
  ASSERT_EQ(path.size(), 2u);
  // Along the needle, which runs from its upper left to its lower right end; it bends a
  // little, so the straight path covers a good part of its 4.6 units, not all.
  const double dx = path[1].x - path[0].x, dy = path[1].y - path[0].y;
  EXPECT_GT(std::hypot(dx, dy), 1.0);
  EXPECT_LT(dx * dy, 0);
}

TEST(Labelize, EmptyLabelCountsAsOneByte) {
  Regions regions;
  const Polygon longOne = ellipse(40, 0, 0, 60, 9);
  const Polygon hexagon = ellipse(6, 0, 0, 10, 10);
  const node emptyLong = regions.add(longOne, "");
  const node oneLong = regions.add(longOne, "x");
  const node emptyHexagon = regions.add(hexagon, "");
  const node oneHexagon = regions.add(hexagon, "x");
  regions.labelize();

  ASSERT_FALSE(regions.path(emptyLong).empty());
  ASSERT_FALSE(regions.path(emptyHexagon).empty());
  for (auto [empty, one] : {std::pair{emptyLong, oneLong}, std::pair{emptyHexagon, oneHexagon}}) {
    ASSERT_EQ(regions.path(empty).size(), regions.path(one).size());
    for (std::size_t i = 0; i < regions.path(one).size(); ++i)
      EXPECT_TRUE(syb::exactlyEqual(regions.path(empty)[i], regions.path(one)[i])) << i;
    EXPECT_EQ(regions.sizes(empty), regions.sizes(one));
  }
}

TEST(Labelize, PolygonsOfFiveOrFewerPointsOnlyGetAMark) {
  Regions regions;
  const node five = regions.add(ellipse(5, 0, 0, 10, 10), "five");
  const node none = regions.add({}, "none");
  // Outside the tree subgraph: not visited at all, so no mark and no label.
  const node outside = regions.add(ellipse(6, 0, 0, 10, 10), "outside", false);
  regions.setPath(five, {{1, 2, 3}}, {4});

  EXPECT_EQ(regions.labelize(), "ee");
  EXPECT_EQ(regions.path(five).size(), 1u);
  EXPECT_EQ(regions.sizes(five), std::vector<double>{4});
  EXPECT_TRUE(regions.path(none).empty());
  EXPECT_TRUE(regions.sizes(none).empty());
  EXPECT_TRUE(regions.path(outside).empty());
}

TEST(Labelize, LabelPropertyOfAnotherTypeStopsTheRun) {
  Regions regions;
  regions.add(ellipse(6, 0, 0, 10, 10), "hexagon");
  // Replaces the label path property (not read through `regions` afterwards).
  syb::Graph* graph = regions.graph();
  graph->addLocalProperty("viewLabelPaths", new syb::StringProperty(graph, "viewLabelPaths"));
  test::CaptureStream out(std::cout);
  EXPECT_THROW(regions.labelize(), RunStopped);
  EXPECT_EQ(out.text(), "The property \"viewLabelPaths\" has an unexpected type\n");
}

}  // namespace
}  // namespace landweave
