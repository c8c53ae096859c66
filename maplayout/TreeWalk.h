#pragma once
// Depth-first walks of a tree without recursion, so that a chain of a million nodes cannot
// overflow the stack. Children are taken in the host's order, as a snapshot made when their
// parent is entered.

#include <utility>
#include <vector>

#include "host/Graph.h"

namespace landweave {

//! Calls `enter(n, depth)` before n's subtree and `leave(n, depth)` after it (post-order),
//! with depth 0 at `root`.
template <typename Enter, typename Leave>
void depthFirst(const syb::Graph* tree, syb::node root, Enter enter, Leave leave) {
  struct Frame {
    syb::node n;
    unsigned depth;
    std::vector<syb::node> children;
    std::size_t next = 0;
  };
  auto open = [&](syb::node n, unsigned depth) {
    enter(n, depth);
    Frame frame{n, depth, {}, 0};
    if (tree->outdeg(n) > 0) frame.children = syb::toVector(tree->getOutNodes(n));
    return frame;
  };
  std::vector<Frame> stack;
  stack.push_back(open(root, 0));
  while (!stack.empty()) {
    Frame& top = stack.back();
    if (top.next < top.children.size()) {
      const syb::node child = top.children[top.next++];
      const unsigned depth = top.depth + 1;
      stack.push_back(open(child, depth));
      continue;
    }
    const syb::node n = top.n;
    const unsigned depth = top.depth;
    stack.pop_back();
    leave(n, depth);
  }
}

//! Calls `visit(n, depth)` for every node of the subtree of `root`, children first.
template <typename Visit>
void postOrder(const syb::Graph* tree, syb::node root, Visit visit) {
  depthFirst(tree, root, [](syb::node, unsigned) {}, visit);
}

}  // namespace landweave
