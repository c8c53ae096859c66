#pragma once
// `Graph`: the root graph and its subgraphs, one class for both.
//
// The root owns the elements: edge ends and, for every node, one adjacency list holding the
// cyclic order of its incident edges (a loop is listed twice and counts 2 in `deg`). A
// subgraph stores membership of nodes and edges and its own node and edge lists in the
// order the elements entered it; its elements are always elements of its parent. The edge
// order of a node seen from a subgraph is the root's adjacency list filtered to the
// subgraph's edges, and its degrees are counted on that filtered list.
//
// Storage, in bytes per grid node of about 3 edges (6 adjacency slots):
// - root: edge ends 8 per edge id (24, deleted edges' ids included), the adjacency arena
//   6 + 4 per slot (30, see AdjacencyArena.h), both in blocks that grow without a copy
//   (PodArray.h); and like every graph its membership bits;
// - every graph: a bit per id and its element lists (ElementList.h), 4 per node and 4 per
//   edge (16) while they are stored. A list in id order (the root's, the grid's, the
//   relaxation's copy's) is stored only from its first read until `compactStorage`.
// At the relaxation the root, the grid and its copy thus hold about 65 bytes per grid node:
// at 100,000 leaves, 7.2 million grid nodes, 228 MB of edge ends (a fifth of them for the
// ids of edges the border rings split), 234 MB of arena and 13 MB of membership bits, plus
// the copy's node list (29 MB) that the relaxation reads.
//
// Rules the phases rely on:
// - a new edge is appended to the end of both ends' adjacency lists; removing an edge keeps
//   the order of the rest;
// - `getNodes()`/`getEdges()` list elements in the order they entered this graph; removal
//   keeps the order of the rest; iterators are invalid after the graph changes (iterate a
//   `StableIterator` snapshot when changing the graph in a loop);
// - `addNode()` on a subgraph creates the node in the root and adds it to every graph on the
//   path down to this one; `addEdge(s, t)` requires both ends in this graph and does the same;
// - `delNode(n, false)` / `delEdge(e, false)` remove from this graph and its descendants;
//   with `true` the element leaves the root and thus every graph;
// - `getSource()` is the first node, in node order, with in-degree 0;
// - `setEdgeOrder(n, edges)` writes `edges` into the slots that this graph's edges of n
//   occupy in the root list and leaves the other slots alone.

#include <cstddef>
#include <iterator>
#include <map>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "host/AdjacencyArena.h"
#include "host/ElementList.h"
#include "host/Elements.h"
#include "host/Iterator.h"
#include "host/PodArray.h"

namespace syb {

class Graph;
template <typename T>
class IncidenceRange;
class PropertyInterface;
class BooleanProperty;
class DataSet;
class PluginProgress;

class Graph {
 public:
  Graph(const Graph&) = delete;
  Graph& operator=(const Graph&) = delete;
  ~Graph();

  // ---- Elements -------------------------------------------------------------------------
  node addNode();
  //! Adds a node of the parent graph (and of every graph between it and the root).
  void addNode(node n);
  //! Adds `count` new nodes; their ids are appended to `added` when it is not null.
  void addNodes(unsigned count, std::vector<node>* added = nullptr);
  edge addEdge(node source, node target);
  //! The same as addEdge on each pair of `ends` in turn, with every end's list grown once.
  void addEdges(const std::vector<std::pair<node, node>>& ends);
  //! Makes room for `nodes` new nodes and `edges` new edges in this graph and every graph
  //! above it, so that adding them moves none of their tables. Changes nothing else.
  void reserve(std::size_t nodes, std::size_t edges);
  //! Gives back storage that this graph and its descendants can do without: the element
  //! lists whose order is their id order (rebuilt when next read) and, called on the root,
  //! the adjacency arena's free blocks when they are many and everything kept for the ids
  //! above the largest live one (the ends of those deleted edges, their property values and
  //! those of such deleted nodes: they read as the defaults afterwards). Changes nothing
  //! the graphs show; like any change, it invalidates references to their element lists
  //! and adjacency. The first nodes() or edges() after it rebuilds the list, which is a
  //! change of storage: read it once before spreading reads over threads. Phases call it
  //! before a step that needs much memory of its own, and after deleting most of a graph.
  void compactStorage();
  //! Room for n's adjacency list to take `count` edges in all without moving: for a new node
  //! whose edges are known to come one by one.
  void reserveIncidence(node n, std::size_t count) { rootData().adjacency.reserveList(n, count); }
  //! Adds an edge of the parent graph; both ends must already be elements of this graph.
  void addEdge(edge e);
  //! Splits e, an edge of this graph from `from` to another node `to` (no loop), at `mid`, a
  //! node of this graph without edges: e leaves every graph and two new edges, (from, mid)
  //! then (mid, to), enter this graph and the graphs above it. Each takes e's place in the
  //! order of this graph's edges at its end; there the slots of other graphs' edges come out
  //! as deleting e, adding the edge and ordering this graph's edges as they were would leave
  //! them. `mid` lists the two edges in that order. Moves neither end's list: what deleting e
  //! and adding two edges costs, without growing the ends' lists or ordering them again.
  std::pair<edge, edge> splitEdge(edge e, node from, node mid);
  void delNode(node n, bool deleteInAllGraphs = false);
  void delEdge(edge e, bool deleteInAllGraphs = false);
  //! The same as delNode(n, deleteInAllGraphs) for each node of `nodes` in turn, done in one
  //! sweep over the edges involved (deleting most of a large graph node by node costs an
  //! adjacency copy and a list search per node).
  void delNodes(const std::vector<node>& nodes, bool deleteInAllGraphs = false);
  //! Exchanges the source and the target of `e` in the root (and so in every graph).
  void reverse(edge e);

  bool isElement(node n) const { return nodes_.contains(n); }
  bool isElement(edge e) const { return edges_.contains(e); }
  node source(edge e) const { return ends()[e.id].first; }
  node target(edge e) const { return ends()[e.id].second; }
  const std::pair<node, node>& ends(edge e) const { return ends()[e.id]; }
  node opposite(edge e, node n) const {
    const auto& st = ends()[e.id];
    return st.first == n ? st.second : st.first;
  }

  //! Degrees in this graph, O(deg n) on the root's list of n (O(1) for deg on the root);
  //! 0 for a node that is not an element.
  unsigned deg(node n) const {
    if (!isElement(n)) return 0;
    const EdgeSpan list = rootAdjacency(n);
    if (isRoot()) return static_cast<unsigned>(list.size());
    unsigned degree = 0;
    for (edge e : list) degree += isElement(e);
    return degree;
  }
  unsigned indeg(node n) const { return directedDegree(n, false); }
  unsigned outdeg(node n) const { return directedDegree(n, true); }
  unsigned numberOfNodes() const { return nodes_.size(); }
  unsigned numberOfEdges() const { return edges_.size(); }

  //! An edge of this graph from `s` to `t` (either direction unless `directed`), else invalid.
  edge existEdge(node s, node t, bool directed = true) const;

  // ---- Iteration (the caller deletes the iterator; new code wraps it in `range`) ---------
  Iterator<node>* getNodes() const;
  Iterator<edge>* getEdges() const;
  Iterator<node>* getInOutNodes(node n) const;
  Iterator<edge>* getInOutEdges(node n) const;
  Iterator<node>* getOutNodes(node n) const;
  Iterator<node>* getInNodes(node n) const;
  Iterator<edge>* getOutEdges(node n) const;
  Iterator<edge>* getInEdges(node n) const;

  //! The nodes (edges) of this graph in order, without an iterator object.
  const std::vector<node>& nodes() const { return nodes_.items(); }
  const std::vector<edge>& edges() const { return edges_.items(); }
  //! n's incident edges of this graph in cyclic order (a loop twice).
  std::vector<edge> incidentEdges(node n) const;
  //! The same list written into `out` (cleared first), so a caller can reuse one buffer.
  void incidentEdges(node n, std::vector<edge>& out) const;
  //! The root adjacency list of n: every incident edge in the root, in cyclic order.
  EdgeSpan rootAdjacency(node n) const { return rootData().adjacency.of(n); }
  //! n's incident edges (opposite ends) of this graph in cyclic order, a loop twice: the
  //! same sequence as getInOutEdges(n) (getInOutNodes(n)) as a view that allocates nothing.
  //! Invalid once the graph changes. `for (edge e : g->inOutEdges(n))`.
  IncidenceRange<edge> inOutEdges(node n) const;
  IncidenceRange<node> inOutNodes(node n) const;

  node getSource() const;
  void setEdgeOrder(node n, const std::vector<edge>& order);

  // ---- Hierarchy -----------------------------------------------------------------------
  //! A new empty child; with a selection, it holds the selected nodes and the selected
  //! edges whose ends are both selected.
  Graph* addSubGraph(BooleanProperty* selection = nullptr, const std::string& name = "unnamed");
  //! A new child holding all nodes and edges of this graph, in this graph's order.
  Graph* addCloneSubGraph(const std::string& name = "unnamed", bool addSibling = false,
                          bool addSiblingProperties = false);
  //! Removes a child; its own children become children of this graph.
  void delSubGraph(Graph* subgraph);
  Graph* getSuperGraph() const { return super_ ? super_ : const_cast<Graph*>(this); }
  Graph* getRoot() const { return root_; }
  bool isRoot() const { return super_ == nullptr; }
  const std::vector<Graph*>& subGraphs() const { return subgraphList_; }
  Iterator<Graph*>* getSubGraphs() const;
  const std::string& getName() const { return name_; }
  void setName(const std::string& name) { name_ = name; }

  // ---- Properties ----------------------------------------------------------------------
  //! The property of that name visible from this graph (here or in an ancestor), cast to
  //! T: null when its type is not T. Creates a local one when none exists.
  template <typename T>
  T* getProperty(const std::string& name) {
    if (PropertyInterface* p = findProperty(name)) return dynamic_cast<T*>(p);
    T* created = new T(this, name);
    addLocalProperty(name, created);
    return created;
  }
  //! Like getProperty, but looks at this graph only (creates locally when absent here).
  template <typename T>
  T* getLocalProperty(const std::string& name) {
    if (PropertyInterface* p = localProperty(name)) return dynamic_cast<T*>(p);
    T* created = new T(this, name);
    addLocalProperty(name, created);
    return created;
  }
  //! The visible property of that name or null; creates nothing.
  PropertyInterface* getProperty(const std::string& name) const { return findProperty(name); }
  bool existProperty(const std::string& name) const { return findProperty(name) != nullptr; }
  bool existLocalProperty(const std::string& name) const { return localProperty(name); }
  //! Registers `property` under `name`; this graph takes ownership (replacing any local
  //! property of that name).
  void addLocalProperty(const std::string& name, PropertyInterface* property);
  void delLocalProperty(const std::string& name);
  //! Names of this graph's own properties, sorted.
  std::vector<std::string> getLocalPropertyNames() const;

  // ---- Algorithms and history ------------------------------------------------------------
  //! Runs the registered property algorithm `algorithm` on this graph, writing `result`.
  //! False (with a message) when it is unknown or its check or run fails.
  bool applyPropertyAlgorithm(const std::string& algorithm, PropertyInterface* result,
                              std::string& errorMessage, PluginProgress* progress = nullptr,
                              DataSet* parameters = nullptr);
  //! This host keeps no undo history: both do nothing.
  void push(bool = true, void* = nullptr) {}
  void pop(bool = true) {}

  //! Number of node (edge) ids the root has handed out: property storage is indexed by them.
  unsigned nodeIdBound() const { return rootData().nextNode; }
  unsigned edgeIdBound() const { return rootData().nextEdge; }

 private:
  friend Graph* newGraph();

  struct RootData {
    PodArray<std::pair<node, node>> ends;
    AdjacencyArena adjacency;
    unsigned nextNode = 0;
    unsigned nextEdge = 0;
  };

  Graph(Graph* super, const std::string& name);

  RootData& rootData() const { return *root_->rootData_; }
  const PodArray<std::pair<node, node>>& ends() const { return root_->rootData_->ends; }

  //! In- or out-degree of n in this graph, counted on the root's list of n.
  unsigned directedDegree(node n, bool out) const;
  void enterNode(node n);
  void enterEdge(edge e);
  //! The values of the ids from the bounds on leave the properties of this graph and its
  //! descendants.
  void forgetDeletedValues(unsigned nodeBound, unsigned edgeBound);
  //! Removes an element from this graph and all its descendants.
  void removeNodeHere(node n);
  void removeEdgeHere(edge e);
  //! Removes the edges and nodes whose ids the sets hold from this graph and its
  //! descendants, in id order.
  void removeMarked(const IdSet& edges, const IdSet& nodes);
  //! Removes an edge from the root storage and every graph.
  void eraseEdgeFromRoot(edge e);
  //! Puts `replacement` where `old` stands among this graph's edges in n's root list, the
  //! other slots as `splitEdge` tells.
  void replaceInOrder(node n, edge old, edge replacement);
  //! Enters an element into every graph from the root down to this one.
  void enterNodeOnPath(node n);
  void enterEdgeOnPath(edge e);

  PropertyInterface* localProperty(const std::string& name) const;
  PropertyInterface* findProperty(const std::string& name) const;

  Graph* super_;
  Graph* root_;
  std::unique_ptr<RootData> rootData_;
  std::string name_;
  ElementList<node> nodes_;
  ElementList<edge> edges_;
  std::vector<Graph*> subgraphList_;
  std::map<std::string, std::unique_ptr<PropertyInterface>> properties_;
};

//! A new empty root graph owned by the caller.
Graph* newGraph();

//! The incident edges of a node in one graph, or their opposite ends (T = node): the root
//! adjacency list walked in place, skipping the slots of edges the graph does not hold.
template <typename T>
class IncidenceRange {
 public:
  IncidenceRange(const Graph* graph, node n)
      : graph_(graph),
        n_(n),
        begin_(graph->rootAdjacency(n).data()),
        end_(begin_ + graph->rootAdjacency(n).size()),
        filter_(!graph->isRoot()) {}

  //! Holds copies of the range's fields, so it stays valid after the range object is gone.
  class iterator {
   public:
    using iterator_category = std::input_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = const T*;
    using reference = T;

    iterator(const IncidenceRange& range, const edge* slot)
        : graph_(range.graph_),
          n_(range.n_),
          slot_(slot),
          end_(range.end_),
          filter_(range.filter_) {
      skip();
    }
    T operator*() const {
      if constexpr (std::is_same_v<T, node>) {
        return graph_->opposite(*slot_, n_);
      } else {
        return *slot_;
      }
    }
    iterator& operator++() {
      ++slot_;
      skip();
      return *this;
    }
    bool operator==(const iterator& o) const { return slot_ == o.slot_; }
    bool operator!=(const iterator& o) const { return slot_ != o.slot_; }

   private:
    void skip() {
      if (!filter_) return;
      while (slot_ != end_ && !graph_->isElement(*slot_)) ++slot_;
    }
    const Graph* graph_;
    node n_;
    const edge* slot_;
    const edge* end_;
    bool filter_;
  };

  iterator begin() const { return iterator(*this, begin_); }
  iterator end() const { return iterator(*this, end_); }

 private:
  const Graph* graph_;
  node n_;
  const edge* begin_;
  const edge* end_;
  bool filter_;
};

inline IncidenceRange<edge> Graph::inOutEdges(node n) const { return {this, n}; }
inline IncidenceRange<node> Graph::inOutNodes(node n) const { return {this, n}; }

}  // namespace syb
