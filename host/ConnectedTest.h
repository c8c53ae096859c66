#pragma once
// Undirected connectivity of a graph.

namespace syb {

class Graph;

class ConnectedTest {
 public:
  //! True when every node of g reaches every other over g's edges, directions ignored.
  //! An empty graph counts as connected. O(n + m), no recursion.
  static bool isConnected(const Graph* g);
};

}  // namespace syb
