#include "grid/VoronoiGridBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

#include "host/Property.h"
#include "maplayout/GridClean.h"

namespace syb {
namespace {

struct Sites {
  std::unique_ptr<Graph> graph{newGraph()};
  LayoutProperty* layout = graph->getProperty<LayoutProperty>("viewLayout");
  std::vector<node> nodes;

  explicit Sites(const std::vector<Coord>& points) {
    for (const Coord& p : points) {
      nodes.push_back(graph->addNode());
      layout->setNodeValue(nodes.back(), p);
    }
  }
  DoubleProperty* nodetype() { return graph->getProperty<DoubleProperty>("nodetype"); }
  std::vector<node> vertices() const {
    return std::vector<node>(graph->nodes().begin() + nodes.size(), graph->nodes().end());
  }
};

TEST(ComputeVoronoiDiagram, ThreeSitesGiveOneVertexAtTheirCircumcentre) {
  Sites s({{0, 0}, {4, 0}, {0, 2}});
  VoronoiGridBuilder::computeVoronoiDiagram(s.graph.get());
  ASSERT_EQ(s.vertices().size(), 1u);
  const node v = s.vertices()[0];
  EXPECT_NEAR(s.layout->getNodeValue(v).x, 2, 1e-5);
  EXPECT_NEAR(s.layout->getNodeValue(v).y, 1, 1e-5);
  EXPECT_EQ(s.graph->numberOfEdges(), 3u);
  for (node site : s.nodes) {
    EXPECT_EQ(s.nodetype()->getNodeValue(site), 0);
    ASSERT_EQ(s.graph->outdeg(site), 1u);  // the spoke leaves the site
  }
  EXPECT_EQ(s.nodetype()->getNodeValue(v), 8);
  for (edge e : s.graph->edges()) EXPECT_EQ(s.nodetype()->getEdgeValue(e), 8);
}

TEST(ComputeVoronoiDiagram, ConvexQuadrilateralGivesOneVoronoiEdgeFromSecondToFirst) {
  Sites s({{0, 0}, {5, 0}, {6, 4}, {-1, 3}});
  VoronoiGridBuilder::computeVoronoiDiagram(s.graph.get());
  const std::vector<node> vertices = s.vertices();
  ASSERT_EQ(vertices.size(), 2u);
  EXPECT_EQ(s.graph->numberOfEdges(), 7u);  // six spokes and one Voronoi edge
  const edge voronoi = s.graph->existEdge(vertices[1], vertices[0]);
  ASSERT_TRUE(voronoi.isValid());
  EXPECT_EQ(s.nodetype()->getEdgeValue(voronoi), 8);
  // Three spokes into each; the Voronoi edge also ends at the first triangle's node.
  EXPECT_EQ(s.graph->indeg(vertices[0]), 4u);
  EXPECT_EQ(s.graph->indeg(vertices[1]), 3u);
}

TEST(ComputeVoronoiDiagram, CocircularSquareGivesCoincidentVerticesThatCleaningFuses) {
  Sites s({{0, 0}, {2, 0}, {2, 2}, {0, 2}});
  VoronoiGridBuilder::computeVoronoiDiagram(s.graph.get());
  const std::vector<node> vertices = s.vertices();
  ASSERT_EQ(vertices.size(), 2u);
  const Coord p = s.layout->getNodeValue(vertices[0]);
  const Coord q = s.layout->getNodeValue(vertices[1]);
  EXPECT_TRUE(p == q);
  EXPECT_NEAR(p.x, 1, 1e-5);
  EXPECT_NEAR(p.y, 1, 1e-5);
  ASSERT_TRUE(s.graph->existEdge(vertices[1], vertices[0]).isValid());

  // The two sites off the shared diagonal have one spoke each and go; the two vertex nodes
  // fuse into the first, which keeps its spokes to the diagonal's sites and gains no loop.
  landweave::gridClean(s.graph.get());
  EXPECT_TRUE(s.graph->isElement(vertices[0]));
  EXPECT_FALSE(s.graph->isElement(vertices[1]));
  EXPECT_EQ(s.graph->numberOfNodes(), 3u);
  EXPECT_EQ(s.graph->deg(vertices[0]), 2u);
  for (node m : syb::range(s.graph->getInOutNodes(vertices[0]))) {
    EXPECT_NE(m, vertices[0]);
    EXPECT_LT(m.id, 4u);
  }
}

TEST(ComputeVoronoiDiagram, WithoutTypesGivesTheSameGridAndNoNodetype) {
  const std::vector<Coord> points = {{0, 0}, {4, 0}, {0, 2}, {5, 4}, {2, 7}, {-3, 3}};
  Sites marked(points);
  Sites plain(points);
  VoronoiGridBuilder::computeVoronoiDiagram(marked.graph.get());
  VoronoiGridBuilder::computeVoronoiDiagram(plain.graph.get(), false);
  EXPECT_FALSE(plain.graph->existProperty("nodetype"));
  ASSERT_EQ(plain.graph->numberOfNodes(), marked.graph->numberOfNodes());
  ASSERT_GT(plain.vertices().size(), 1u);
  for (std::size_t k = 0; k < plain.graph->nodes().size(); ++k)
    EXPECT_TRUE(exactlyEqual(plain.layout->getNodeValue(plain.graph->nodes()[k]),
                             marked.layout->getNodeValue(marked.graph->nodes()[k])));
  ASSERT_EQ(plain.graph->numberOfEdges(), marked.graph->numberOfEdges());
  for (std::size_t k = 0; k < plain.graph->edges().size(); ++k)
    EXPECT_EQ(plain.graph->ends(plain.graph->edges()[k]),
              marked.graph->ends(marked.graph->edges()[k]));
}

TEST(ComputeVoronoiDiagram, FewerThanThreeSitesAddNothing) {
  for (unsigned count : {0u, 1u, 2u}) {
    std::vector<Coord> points;
    for (unsigned i = 0; i < count; ++i) points.emplace_back(float(i), 0.f);
    Sites s(points);
    if (count == 2) s.graph->addEdge(s.nodes[0], s.nodes[1]);
    VoronoiGridBuilder::computeVoronoiDiagram(s.graph.get());
    EXPECT_EQ(s.graph->numberOfNodes(), count);
    for (edge e : s.graph->edges()) EXPECT_EQ(s.nodetype()->getEdgeValue(e), 0);
  }
}

TEST(ComputeVoronoiDiagram, EdgesPresentBeforeStayWithNodetypeZero) {
  Sites s({{0, 0}, {4, 0}, {0, 2}});
  const edge old = s.graph->addEdge(s.nodes[0], s.nodes[1]);
  s.nodetype()->setEdgeValue(old, 8);
  VoronoiGridBuilder::computeVoronoiDiagram(s.graph.get());
  EXPECT_TRUE(s.graph->isElement(old));
  EXPECT_EQ(s.nodetype()->getEdgeValue(old), 0);
}

TEST(ComputeVoronoiDiagram, EveryVertexPositionIsFinite) {
  // A long row of nearly collinear sites makes slivers along the hull.
  std::vector<Coord> points;
  for (int i = 0; i < 200; ++i) points.emplace_back(float(i), (i % 2) * 1e-3f);
  Sites s(points);
  VoronoiGridBuilder::computeVoronoiDiagram(s.graph.get());
  for (node v : s.vertices()) {
    EXPECT_TRUE(std::isfinite(s.layout->getNodeValue(v).x));
    EXPECT_TRUE(std::isfinite(s.layout->getNodeValue(v).y));
  }
}

TEST(ComputeVoronoiDiagram, SitesAllOnTheHullJoinEveryPairOfNeighbouringTriangles) {
  // Sites on a parabola are all on the hull, and no four are co-circular (four points of a
  // parabola are co-circular only when their abscissas sum to zero): n sites make n - 2
  // triangles with n hull sides and n - 3 inner sides, the most sides a triangulation of
  // that many triangles can have.
  constexpr int n = 3000;
  std::vector<Coord> points;
  for (int i = 1; i <= n; ++i) {
    const float x = float(i) * 0.01f;
    points.emplace_back(x, x * x);
  }
  Sites s(points);
  VoronoiGridBuilder::computeVoronoiDiagram(s.graph.get());
  const std::vector<node> vertices = s.vertices();
  ASSERT_EQ(vertices.size(), std::size_t(n - 2));
  unsigned sides = 0;
  for (edge e : s.graph->edges()) {
    const bool fromVertex = s.graph->source(e).id >= unsigned(n);
    const bool toVertex = s.graph->target(e).id >= unsigned(n);
    if (fromVertex && toVertex) ++sides;
  }
  EXPECT_EQ(sides, unsigned(n - 3));
  EXPECT_EQ(s.graph->numberOfEdges(), 3u * (n - 2) + (n - 3));
}

}  // namespace
}  // namespace syb
