#include "host/TreeTest.h"

#include <vector>

#include "host/Graph.h"

namespace syb {

bool TreeTest::isTree(const Graph* g) {
  const unsigned count = g->numberOfNodes();
  if (count == 0) return false;
  node root;
  for (node n : g->nodes()) {
    const unsigned in = g->indeg(n);
    if (in > 1) return false;
    if (in == 0) {
      if (root.isValid()) return false;
      root = n;
    }
  }
  if (!root.isValid()) return false;
  // One parent per non-root node: the graph has count - 1 edges, so it is a tree exactly
  // when the root reaches every node.
  std::vector<char> reached(g->nodeIdBound(), 0);
  std::vector<node> stack{root};
  reached[root.id] = 1;
  unsigned seen = 1;
  while (!stack.empty()) {
    const node n = stack.back();
    stack.pop_back();
    for (edge e : g->inOutEdges(n)) {
      const auto& [s, t] = g->ends(e);
      if (s != n || reached[t.id]) continue;
      reached[t.id] = 1;
      ++seen;
      stack.push_back(t);
    }
  }
  return seen == count;
}

}  // namespace syb
