/*
 * Floods out from the first node with an explicit stack and compares how many nodes were reached
 * with the node count.
 */
#include "host/ConnectedTest.h"

#include <vector>

#include "host/Graph.h"

namespace syb {

bool ConnectedTest::isConnected(const Graph* g) {
  const unsigned count = g->numberOfNodes();
  if (count == 0) return true;
  const node start = g->nodes().front();
  std::vector<char> reached(g->nodeIdBound(), 0);
  std::vector<node> stack{start};
  reached[start.id] = 1;
  unsigned seen = 1;
  while (!stack.empty()) {
    const node n = stack.back();
    stack.pop_back();
    for (node m : g->inOutNodes(n)) {
      if (reached[m.id]) continue;
      // Marking on push, not on pop, keeps parallel edges and cycles from stacking or counting a
      // node twice.
      reached[m.id] = 1;
      ++seen;
      stack.push_back(m);
    }
  }
  return seen == count;
}

}  // namespace syb
