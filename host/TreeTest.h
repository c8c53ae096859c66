#pragma once
// Whether a graph is a rooted tree.

namespace syb {

class Graph;

class TreeTest {
 public:
  //! True when g is a rooted tree: non-empty, exactly one node of in-degree 0, every other
  //! node of in-degree 1, and every node reachable from that root along out-edges (which,
  //! with those degrees, rules out cycles). O(n + m), no recursion.
  static bool isTree(const Graph* g);
};

}  // namespace syb
