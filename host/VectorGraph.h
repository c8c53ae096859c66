#pragma once
// A light graph of plain node and edge ids with parallel edges and loops, for short-lived
// work graphs. Node and edge ids are dense indices that are never reused. Deleting a node
// moves the last node of the node sequence into its place (so `operator[](0)` after a
// deletion is whichever node now stands first); deleting an edge keeps the order of the
// remaining edges around each node.

#include <climits>
#include <utility>
#include <vector>

#include "host/Elements.h"
#include "host/Iterator.h"

namespace syb {

class VectorGraph;

//! A value per node of a VectorGraph, indexed by node id; grows on demand.
template <typename T>
class NodeProperty {
 public:
  T& operator[](node n) {
    if (n.id >= values_.size()) values_.resize(n.id + 1, Cell{T()});
    return values_[n.id].value;
  }
  T get(node n) const { return n.id < values_.size() ? values_[n.id].value : T(); }
  void set(node n, const T& value) { (*this)[n] = value; }
  void setAll(const T& value) {
    for (Cell& cell : values_) cell.value = value;
  }

 private:
  friend class VectorGraph;
  //! Wraps the value so that a property of bool is a real array, not a bit vector.
  struct Cell {
    T value;
  };
  std::vector<Cell> values_;
};

class VectorGraph {
 public:
  node addNode();
  edge addEdge(node source, node target);
  void delNode(node n);
  void delEdge(edge e);

  bool isElement(node n) const { return n.id < nodePos_.size() && nodePos_[n.id] != UINT_MAX; }
  bool isElement(edge e) const { return e.id < ends_.size() && edgeAlive_[e.id]; }
  node source(edge e) const { return ends_[e.id].first; }
  node target(edge e) const { return ends_[e.id].second; }
  node opposite(edge e, node n) const {
    return ends_[e.id].first == n ? ends_[e.id].second : ends_[e.id].first;
  }
  unsigned deg(node n) const { return static_cast<unsigned>(star_[n.id].size()); }
  unsigned numberOfNodes() const { return static_cast<unsigned>(nodes_.size()); }
  unsigned numberOfEdges() const { return edgeCount_; }
  //! The node at position i of the node sequence.
  node operator[](unsigned i) const { return nodes_[i]; }

  const std::vector<node>& nodes() const { return nodes_; }
  //! n's incident edges in the order they were added (a loop twice).
  const std::vector<edge>& star(node n) const { return star_[n.id]; }
  Iterator<node>* getNodes() const { return new VectorIterator<node>(nodes_); }
  Iterator<edge>* getInOutEdges(node n) const { return new VectorIterator<edge>(star_[n.id]); }
  Iterator<node>* getInOutNodes(node n) const;

  //! Sizes a property for the nodes made so far, all holding the default value.
  template <typename T>
  void alloc(NodeProperty<T>& property) const {
    property.values_.assign(nodePos_.size(), typename NodeProperty<T>::Cell{T()});
  }
  template <typename T>
  void free(NodeProperty<T>& property) const {
    property.values_.clear();
  }

 private:
  std::vector<node> nodes_;
  std::vector<unsigned> nodePos_;
  std::vector<std::vector<edge>> star_;
  std::vector<std::pair<node, node>> ends_;
  std::vector<bool> edgeAlive_;
  unsigned edgeCount_ = 0;
};

}  // namespace syb
