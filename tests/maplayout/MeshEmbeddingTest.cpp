/*
 * Compares the list from nodesOutOfAngleOrder with what a second embedding really changes. A Wheel
 * is laid out and embedded, then one node is moved, so the graph holds new positions beside the
 * old edge order. The mesh and the first orders are read in that state, before computeEmbedding
 * runs again and replaces the order they depend on. The nodes whose edge order differs afterwards
 * must be the listed ones.
 */
#include "maplayout/MeshEmbedding.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "host/Graph.h"
#include "host/Property.h"

namespace landweave {
namespace {

using syb::Coord;
using syb::node;

//! A wheel: a centre joined to six nodes around it (the rim, joined in a cycle), laid out
//! and embedded, and the mesh of it with neighbours in the embedding's order.
struct Wheel {
  // Has to stay declared before layout, whose initialiser calls through it: members are
  // initialised in declaration order.
  std::unique_ptr<syb::Graph> graph{syb::newGraph()};
  syb::LayoutProperty* layout = graph->getProperty<syb::LayoutProperty>("viewLayout");
  std::vector<node> nodes;

  Wheel() {
    nodes.push_back(graph->addNode());
    layout->setNodeValue(nodes[0], Coord(0, 0));
    for (int i = 0; i < 6; ++i) {
      nodes.push_back(graph->addNode());
      // The half step keeps rim nodes off the axis: they sit at 30, 90, 150, 210, 270 and 330
      // degrees.
      const double angle = 2 * M_PI * (i + 0.5) / 6;
      layout->setNodeValue(nodes.back(),
                           Coord(static_cast<float>(std::cos(angle)), static_cast<float>(std::sin(angle))));
      graph->addEdge(nodes[0], nodes.back());
    }
    // i % 6 + 1 turns 6 into 1, so the last edge closes the rim without touching the centre at
    // index 0.
    for (int i = 1; i <= 6; ++i) graph->addEdge(nodes[i], nodes[i % 6 + 1]);
    layout->computeEmbedding(graph.get());
  }

  AreaMesh mesh() const {
    AreaMesh m;
    // The neighbours of node k fill adjacency from adjacencyStart[k] up to adjacencyStart[k + 1],
    // so seven nodes need eight offsets. The centre owns entries 0 to 5 and rim node 1 entries 6
    // to 8.
    m.adjacencyStart.assign(1, 0);
    for (node n : nodes) {
      const Coord& p = layout->getNodeValue(n);
      m.positions.push_back({p.x, p.y});
      for (node o : graph->inOutNodes(n))
        for (unsigned k = 0; k < nodes.size(); ++k)
          if (nodes[k] == o) m.adjacency.push_back(k);
      m.adjacencyStart.push_back(m.adjacency.size());
    }
    return m;
  }

  std::vector<std::vector<unsigned>> orders() const {
    std::vector<std::vector<unsigned>> all;
    for (node n : nodes) {
      all.emplace_back();
      // Compared position by position later, so even a rotation of the same cyclic order counts as
      // a change.
      for (syb::edge e : graph->inOutEdges(n)) all.back().push_back(e.id);
    }
    return all;
  }
};

TEST(NodesOutOfAngleOrder, ListsExactlyTheNodesWhoseEdgesEmbeddingReorders) {
  struct Case {
    std::string name;
    unsigned moved;
    Coord to;
  };
  // Rim node 3 sits at 150 degrees, node 4 at 210: the direction of angle pi lies between.
  const std::vector<Case> cases = {
      {"a small move keeps every order", 2, Coord(0.1f, 1.0f)},
      {"a rim node crossing the direction of angle pi", 3, Coord(-1.0f, -0.2f)},
      {"a rim node swinging past its neighbour outside the wheel", 1, Coord(-0.2f, 0.9f)},
      {"the centre moved past a rim node", 0, Coord(0.9f, 0.1f)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Wheel wheel;
    wheel.layout->setNodeValue(wheel.nodes[c.moved], c.to);
    const AreaMesh mesh = wheel.mesh();
    const std::vector<unsigned> listed = nodesOutOfAngleOrder(mesh);
    const auto before = wheel.orders();
    wheel.layout->computeEmbedding(wheel.graph.get());
    const auto after = wheel.orders();
    std::vector<unsigned> reordered;
    for (unsigned k = 0; k < before.size(); ++k)
      if (before[k] != after[k]) reordered.push_back(k);
    // reordered is built in ascending index order, so the list must be ascending too and free of
    // duplicates.
    EXPECT_EQ(listed, reordered);
    // Without this check, two empty lists would agree and a case meant to reorder edges would
    // prove nothing.
    if (c.name == "a small move keeps every order") {
      EXPECT_TRUE(listed.empty());
    } else {
      EXPECT_FALSE(listed.empty());
    }
  }
}

}  // namespace
}  // namespace landweave
