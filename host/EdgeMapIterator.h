#pragma once
// n's edges in a graph's cyclic order, starting with the edge after `e` and ending with `e`
// (deg(n) edges). When `e` is not an edge of n, it yields n's edges from the first, once.

#include <algorithm>
#include <vector>

#include "host/Graph.h"
#include "host/Iterator.h"

namespace syb {

class EdgeMapIterator final : public Iterator<edge> {
 public:
  EdgeMapIterator(const Graph* graph, edge e, node n) : edges_(graph->incidentEdges(n)) {
    auto it = std::find(edges_.begin(), edges_.end(), e);
    if (it != edges_.end()) start_ = static_cast<std::size_t>(it - edges_.begin()) + 1;
  }
  bool hasNext() override { return count_ < edges_.size(); }
  edge next() override { return edges_[(start_ + count_++) % edges_.size()]; }

 private:
  std::vector<edge> edges_;
  std::size_t start_ = 0;
  std::size_t count_ = 0;
};

}  // namespace syb
