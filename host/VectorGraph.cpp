/*
 * Live nodes sit in a compact sequence, while the tables indexed by id only grow: deletion marks
 * the id dead there, and that mark is what isElement reads.
 */
#include "host/VectorGraph.h"

#include <algorithm>

namespace syb {

node VectorGraph::addNode() {
  const node n(static_cast<unsigned>(nodePos_.size()));
  nodePos_.push_back(static_cast<unsigned>(nodes_.size()));
  nodes_.push_back(n);
  star_.emplace_back();
  return n;
}

edge VectorGraph::addEdge(node source, node target) {
  const edge e(static_cast<unsigned>(ends_.size()));
  ends_.emplace_back(source, target);
  edgeAlive_.push_back(true);
  star_[source.id].push_back(e);
  star_[target.id].push_back(e);
  ++edgeCount_;
  return e;
}

void VectorGraph::delEdge(edge e) {
  if (!isElement(e)) return;
  const auto [s, t] = ends_[e.id];
  auto eraseFrom = [&](node n) {
    auto& star = star_[n.id];
    star.erase(std::remove(star.begin(), star.end(), e), star.end());
  };
  eraseFrom(s);
  if (t != s) eraseFrom(t);
  edgeAlive_[e.id] = false;
  --edgeCount_;
}

void VectorGraph::delNode(node n) {
  if (!isElement(n)) return;
  // Copied because delEdge erases from this very star during the walk; a loop edge, listed twice,
  // is dead at its second turn and skipped.
  const std::vector<edge> incident = star_[n.id];
  for (edge e : incident) delEdge(e);
  const unsigned pos = nodePos_[n.id];
  const node last = nodes_.back();
  nodes_[pos] = last;
  nodePos_[last.id] = pos;
  nodes_.pop_back();
  // Has to follow the move: when n is itself the last node, the move has just rewritten its
  // position.
  nodePos_[n.id] = UINT_MAX;
}

Iterator<node>* VectorGraph::getInOutNodes(node n) const {
  std::vector<node> out;
  out.reserve(star_[n.id].size());
  for (edge e : star_[n.id]) out.push_back(opposite(e, n));
  return new VectorIterator<node>(std::move(out));
}

}  // namespace syb
