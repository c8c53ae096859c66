#pragma once
// A small graph written as a node count and a list of (source, target) index pairs, with
// its nodes and edges at hand by index.

#include <memory>
#include <utility>
#include <vector>

#include "host/Graph.h"

namespace syb::test {

using Pairs = std::vector<std::pair<unsigned, unsigned>>;

struct EdgeListGraph {
  std::unique_ptr<Graph> g{newGraph()};
  std::vector<node> n;
  std::vector<edge> e;
  EdgeListGraph(unsigned nodes, const Pairs& edges) {
    g->addNodes(nodes, &n);
    for (auto [s, t] : edges) e.push_back(g->addEdge(n[s], n[t]));
  }
};

}  // namespace syb::test
