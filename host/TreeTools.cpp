#include "host/TreeTools.h"

#include <climits>
#include <vector>

#include "host/Graph.h"
#include "host/TreeTest.h"

namespace syb {

namespace {

const char* const kTreeName = "spanning tree";

//! Breadth-first search over g's edges, directions ignored, restricted to the edges marked
//! in `usable` when it is not empty. Records, per node id, the edge it was reached by.
class Search {
 public:
  explicit Search(const Graph* g)
      : g_(g), parentEdge_(g->nodeIdBound()), depth_(g->nodeIdBound(), UINT_MAX) {}

  //! Visits the nodes reachable from `start` that have not been visited by an earlier run
  //! of this search; returns them in breadth-first order.
  const std::vector<node>& run(node start, const std::vector<char>& usable) {
    order_.clear();
    order_.push_back(start);
    depth_[start.id] = 0;
    parentEdge_[start.id] = edge();
    for (std::size_t head = 0; head < order_.size(); ++head) {
      const node n = order_[head];
      for (edge e : g_->inOutEdges(n)) {
        if (!usable.empty() && !usable[e.id]) continue;
        const node m = g_->opposite(e, n);
        if (depth_[m.id] != UINT_MAX) continue;
        depth_[m.id] = depth_[n.id] + 1;
        parentEdge_[m.id] = e;
        order_.push_back(m);
      }
    }
    return order_;
  }

  //! Forgets the visits of `nodes` so that a later run can walk them again.
  void reset(const std::vector<node>& nodes) {
    for (node n : nodes) depth_[n.id] = UINT_MAX;
  }

  edge parentEdge(node n) const { return parentEdge_[n.id]; }
  unsigned depth(node n) const { return depth_[n.id]; }

 private:
  const Graph* g_;
  std::vector<edge> parentEdge_;
  std::vector<unsigned> depth_;
  std::vector<node> order_;
};

}  // namespace

Graph* computeTree(Graph* g, PluginProgress*) {
  if (g->numberOfNodes() == 0) return g->addSubGraph(nullptr, kTreeName);
  if (TreeTest::isTree(g)) return g->addCloneSubGraph(kTreeName, false, false);

  // The largest component and its breadth-first tree from its first node.
  const std::vector<char> allEdges;
  Search search(g);
  node best;
  std::size_t bestSize = 0;
  for (node n : g->nodes()) {
    if (search.depth(n) != UINT_MAX) continue;
    const std::size_t size = search.run(n, allEdges).size();
    if (size > bestSize) {
      bestSize = size;
      best = n;
    }
  }
  Search treeSearch(g);
  std::vector<node> component = treeSearch.run(best, allEdges);
  std::vector<char> inTree(g->edgeIdBound(), 0);
  for (node n : component)
    if (treeSearch.parentEdge(n).isValid()) inTree[treeSearch.parentEdge(n).id] = 1;

  // A longest path of the tree: its far end from any node, then the far end from there.
  treeSearch.reset(component);
  const node end1 = treeSearch.run(best, inTree).back();
  treeSearch.reset(component);
  const node end2 = treeSearch.run(end1, inTree).back();
  node root = end2;
  for (unsigned steps = treeSearch.depth(end2) / 2; steps > 0; --steps)
    root = g->opposite(treeSearch.parentEdge(root), root);

  // Orient every tree edge away from the root, before the subgraph exists so that each
  // reversal has fewer graphs to update.
  treeSearch.reset(component);
  for (node n : treeSearch.run(root, inTree)) {
    const edge e = treeSearch.parentEdge(n);
    if (e.isValid() && g->target(e) != n) g->reverse(e);
  }

  Graph* tree = g->addSubGraph(nullptr, kTreeName);
  std::vector<char> inComponent(g->nodeIdBound(), 0);
  for (node n : component) inComponent[n.id] = 1;
  for (node n : g->nodes())
    if (inComponent[n.id]) tree->addNode(n);
  for (edge e : g->edges())
    if (inTree[e.id]) tree->addEdge(e);
  return tree;
}

}  // namespace syb
