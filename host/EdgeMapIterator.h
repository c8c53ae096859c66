#pragma once
// n's edges in a graph's cyclic order, starting with the edge after `e` and ending with `e`
// (deg(n) edges). When `e` is not an edge of n, it yields n's edges from the first, once.
// The root adjacency list is walked in place (nothing is copied), so, like every iterator,
// it is invalid once the graph changes; wrap it in a `StableIterator` to change the graph.

#include <vector>

#include "host/Graph.h"
#include "host/Iterator.h"

namespace syb {

class EdgeMapIterator final : public Iterator<edge> {
 public:
  EdgeMapIterator(const Graph* graph, edge e, node n)
      : graph_(graph),
        slots_(graph->rootAdjacency(n).data()),
        size_(graph->rootAdjacency(n).size()),
        filter_(!graph->isRoot()),
        remaining_(graph->deg(n)) {
    // Start after the first slot holding e; from the first slot when n has no such edge.
    for (std::size_t i = 0; i < size_; ++i)
      if (slots_[i] == e && accept(e)) {
        slot_ = i + 1 == size_ ? 0 : i + 1;
        break;
      }
  }
  bool hasNext() override { return remaining_ != 0; }
  edge next() override {
    while (!accept(slots_[slot_])) advance();
    const edge e = slots_[slot_];
    advance();
    --remaining_;
    return e;
  }

 private:
  bool accept(edge e) const { return !filter_ || graph_->isElement(e); }
  void advance() { slot_ = slot_ + 1 == size_ ? 0 : slot_ + 1; }

  const Graph* graph_;
  const edge* slots_;
  std::size_t size_;
  bool filter_;
  std::size_t remaining_;
  std::size_t slot_ = 0;
};

}  // namespace syb
