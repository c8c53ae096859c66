#pragma once
// A MapLayout wired to a hand-made graph the way the driver wires it: an input graph with a
// tree subgraph (a clone of it) and an empty grid subgraph.

#include <cmath>
#include <memory>
#include <vector>

#include "host/Algorithm.h"
#include "host/Graph.h"
#include "host/Property.h"
#include "maplayout/MapLayout.h"

namespace landweave::test {

struct LayoutFixture {
  std::unique_ptr<syb::Graph> graph{syb::newGraph()};
  syb::PluginContext context;
  std::unique_ptr<MapLayout> layout;

  LayoutFixture() {
    context.graph = graph.get();
    layout = std::make_unique<MapLayout>(&context);
    layout->layout = graph->getProperty<syb::LayoutProperty>("viewLayout");
    layout->polygonCoords = graph->getProperty<syb::CoordVectorProperty>("viewPolygonCoords");
  }

  //! Makes the working subgraphs once the tree's nodes are in the graph.
  void makeSubgraphs() {
    layout->treeGraph = graph->addCloneSubGraph("unnamed");
    layout->gridGraph = graph->addSubGraph(nullptr, "unnamed");
  }

  syb::node gridNode(float x, float y) {
    const syb::node n = layout->gridGraph->addNode();
    layout->layout->setNodeValue(n, syb::Coord(x, y, 0));
    return n;
  }
};

//! 198 curve points whose points 191 to 197 around point 193 give the six unit steps of a
//! hexagonal lattice, in the order the grid expansion reads them.
inline std::vector<syb::Vec2f> latticeCurve() {
  std::vector<syb::Vec2f> points(198, syb::Vec2f(100, 100));
  const float h = std::sqrt(3.0f) / 2;
  points[193] = syb::Vec2f(0, 0);
  points[191] = syb::Vec2f(1, 0);
  points[192] = syb::Vec2f(0.5f, h);
  points[197] = syb::Vec2f(-0.5f, h);
  points[196] = syb::Vec2f(-1, 0);
  points[195] = syb::Vec2f(-0.5f, -h);
  points[194] = syb::Vec2f(0.5f, -h);
  return points;
}

}  // namespace landweave::test
