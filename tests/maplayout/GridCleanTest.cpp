#include "maplayout/GridClean.h"

#include <gtest/gtest.h>

#include <iostream>
#include <memory>

#include "host/Property.h"
#include "support/CaptureStream.h"

namespace landweave {
namespace {

using syb::Coord;
using syb::node;

struct Fixture {
  std::unique_ptr<syb::Graph> root{syb::newGraph()};
  syb::Graph* grid = root->addSubGraph(nullptr, "unnamed");
  syb::LayoutProperty* layout = root->getProperty<syb::LayoutProperty>("viewLayout");

  node at(float x, float y) {
    const node n = grid->addNode();
    layout->setNodeValue(n, Coord(x, y, 0));
    return n;
  }
};

TEST(GridClean, DeletesNodesOfDegreeBelowTwoFromAllGraphsWithOneLineEach) {
  Fixture f;
  const node isolated = f.at(5, 5);
  const node a = f.at(0, 0), b = f.at(1, 0), c = f.at(0, 1), tail = f.at(2, 0);
  f.grid->addEdge(a, b);
  f.grid->addEdge(b, c);
  f.grid->addEdge(c, a);
  f.grid->addEdge(b, tail);
  test::CaptureStream err(std::cerr);
  gridClean(f.grid);
  EXPECT_EQ(err.text(), "del node deg < 2\ndel node deg < 2\n");
  EXPECT_FALSE(f.root->isElement(isolated));
  EXPECT_FALSE(f.root->isElement(tail));
  EXPECT_EQ(f.grid->numberOfNodes(), 3u);
}

TEST(GridClean, NodeVisitedBeforeItsNeighbourIsDeletedIsNotVisitedAgain) {
  Fixture f;
  // a - b - c with b visited first: b has degree 2 and stays, then a and c go, leaving b
  // with no neighbour at all: the pass does not come back to it.
  const node b = f.at(1, 0);
  const node a = f.at(0, 0), c = f.at(2, 0);
  f.grid->addEdge(a, b);
  f.grid->addEdge(b, c);
  test::CaptureStream err(std::cerr);
  gridClean(f.grid);
  EXPECT_TRUE(f.grid->isElement(b));
  EXPECT_EQ(f.grid->deg(b), 0u);
  EXPECT_EQ(test::countOf(err.text(), "del node deg < 2"), 2);
}

TEST(GridClean, FusesCoincidentNodesWithoutLoopAndWithoutDoubledEdges) {
  Fixture f;
  const node m = f.at(0, 0);
  const node n = f.at(0.0002f, -0.0001f);  // within FLOAT_ERROR of m
  const node p = f.at(1, 0), q = f.at(0, 1), r = f.at(-1, 0);
  f.grid->addEdge(m, n);  // the two were adjacent: no loop may appear
  f.grid->addEdge(m, p);
  f.grid->addEdge(n, p);  // already joined to m
  f.grid->addEdge(n, q);
  f.grid->addEdge(q, n);  // parallel edges to q give one new edge
  f.grid->addEdge(n, r);
  f.grid->addEdge(r, p);
  f.grid->addEdge(q, p);
  gridClean(f.grid);
  EXPECT_FALSE(f.grid->isElement(n));
  EXPECT_TRUE(f.root->isElement(n));  // fused nodes leave this graph only
  EXPECT_TRUE(f.layout->getNodeValue(m) == Coord(0, 0, 0));
  std::vector<node> neighbours = syb::toVector(f.grid->getInOutNodes(m));
  std::sort(neighbours.begin(), neighbours.end());
  EXPECT_EQ(neighbours, (std::vector<node>{p, q, r}));
  for (syb::edge e : f.grid->incidentEdges(m)) EXPECT_NE(f.grid->opposite(e, m), m);
}

TEST(GridClean, CoincidentNodeOfDegreeOneIsDeletedNotFused) {
  Fixture f;
  const node a = f.at(0, 0), b = f.at(1, 0), c = f.at(0, 1);
  f.grid->addEdge(a, b);
  f.grid->addEdge(b, c);
  f.grid->addEdge(c, a);
  const node twin = f.at(0, 0);
  f.grid->addEdge(twin, b);
  test::CaptureStream err(std::cerr);
  gridClean(f.grid);
  EXPECT_FALSE(f.root->isElement(twin));
  EXPECT_EQ(err.text(), "del node deg < 2\n");
  EXPECT_EQ(f.grid->deg(a), 2u);
}

}  // namespace
}  // namespace landweave
