#include "host/Graph.h"

#include <algorithm>
#include <cassert>
#include <type_traits>

#include "host/Property.h"

namespace syb {

namespace {

enum class Direction { InOut, Out, In };

//! Recycles blocks of one size. Loops make an incidence iterator for nearly every node they
//! visit, and the general allocator costs more than a short visit itself. A few freed blocks
//! are kept for reuse; the rest go back to the allocator.
class BlockPool {
 public:
  constexpr explicit BlockPool(std::size_t size) : size_(std::max(size, sizeof(Block))) {}
  BlockPool(const BlockPool&) = delete;
  BlockPool& operator=(const BlockPool&) = delete;
  ~BlockPool() {
    while (free_) {
      Block* block = free_;
      free_ = block->next;
      ::operator delete(block);
    }
  }
  void* take() {
    if (!free_) return ::operator new(size_);
    Block* block = free_;
    free_ = block->next;
    --kept_;
    return block;
  }
  void give(void* memory) {
    if (kept_ == kMaxKept) {
      ::operator delete(memory);
      return;
    }
    auto* block = static_cast<Block*>(memory);
    block->next = free_;
    free_ = block;
    ++kept_;
  }

 private:
  struct Block {
    Block* next;
  };
  static constexpr unsigned kMaxKept = 64;
  std::size_t size_;
  Block* free_ = nullptr;
  unsigned kept_ = 0;
};

//! Walks n's root adjacency list, keeping the edges of one graph (and one direction).
//! Every slot is tested exactly once, which lets a loop (listed twice) count once as an
//! out-edge (its first slot) and once as an in-edge (its second slot).
template <typename R, Direction D>
class IncidentIterator final : public Iterator<R> {
 public:
  IncidentIterator(const Graph* graph, node n)
      : graph_(graph), n_(n), adjacency_(graph->rootAdjacency(n)), filter_(!graph->isRoot()) {
    seek();
  }
  bool hasNext() override { return index_ < adjacency_.size(); }
  R next() override { return take(); }
  std::size_t nextBatch(R* out, std::size_t capacity) override {
    // The same walk as next(), with the list held in locals for the whole batch. Reading
    // ahead is safe: an iterator is invalid anyway once its graph changes.
    const edge* slots = adjacency_.data();
    const std::size_t size = adjacency_.size();
    std::size_t index = index_;
    std::size_t count = 0;
    while (count < capacity && index < size) {
      out[count++] = valueOf(slots[index++]);
      while (index < size && !accept(slots[index])) ++index;
    }
    index_ = index;
    return count;
  }

  static void* operator new([[maybe_unused]] std::size_t size) {
    assert(size == sizeof(IncidentIterator));
    return pool().take();
  }
  static void operator delete(void* memory) { pool().give(memory); }

 private:
  static BlockPool& pool() {
    // The host library is always loaded with the program (plug-ins link it, they do not
    // bring it), so its thread-local data can use the fast initial-exec model.
    [[gnu::tls_model("initial-exec")]] thread_local BlockPool blocks(sizeof(IncidentIterator));
    return blocks;
  }

  R take() {
    const edge e = adjacency_[index_++];
    seek();
    return valueOf(e);
  }
  R valueOf(edge e) const {
    if constexpr (std::is_same_v<R, node>) {
      return graph_->opposite(e, n_);
    } else {
      return e;
    }
  }
  bool accept(edge e) {
    if (filter_ && !graph_->isElement(e)) return false;
    if constexpr (D == Direction::InOut) {
      return true;
    } else {
      const auto& st = graph_->ends(e);
      if (st.first == st.second) {
        loopToggle_ = !loopToggle_;
        return D == Direction::Out ? loopToggle_ : !loopToggle_;
      }
      return D == Direction::Out ? st.first == n_ : st.second == n_;
    }
  }
  void seek() {
    while (index_ < adjacency_.size() && !accept(adjacency_[index_])) ++index_;
  }

  const Graph* graph_;
  node n_;
  EdgeSpan adjacency_;
  std::size_t index_ = 0;
  bool filter_;
  bool loopToggle_ = false;
};

//! Iterates a vector owned by someone else (a graph's element list).
template <typename T>
class ListIterator final : public Iterator<T> {
 public:
  explicit ListIterator(const std::vector<T>& items) : items_(items) {}
  bool hasNext() override { return index_ < items_.size(); }
  T next() override { return items_[index_++]; }
  // One element per call: the list belongs to a live graph, so nothing is read ahead.
  std::size_t nextBatch(T* out, std::size_t capacity) override {
    if (capacity == 0 || index_ == items_.size()) return 0;
    out[0] = items_[index_++];
    return 1;
  }

 private:
  const std::vector<T>& items_;
  std::size_t index_ = 0;
};

}  // namespace

Graph* newGraph() { return new Graph(nullptr, "unnamed"); }

Graph::Graph(Graph* super, const std::string& name)
    : super_(super), root_(super ? super->root_ : this), name_(name) {
  if (!super) rootData_ = std::make_unique<RootData>();
}

Graph::~Graph() {
  for (Graph* sg : subgraphList_) delete sg;
  subgraphList_.clear();
  properties_.clear();
}

// ---- Elements ---------------------------------------------------------------------------

unsigned Graph::directedDegree(node n, bool out) const {
  if (!isElement(n)) return 0;
  const bool filter = !isRoot();
  unsigned degree = 0;
  // A loop is listed twice: its first slot counts as out-edge, its second as in-edge.
  bool loopToggle = false;
  for (edge e : rootAdjacency(n)) {
    if (filter && !isElement(e)) continue;
    const auto& st = ends()[e.id];
    if (st.first == st.second) {
      loopToggle = !loopToggle;
      degree += loopToggle == out;
    } else {
      degree += (out ? st.first : st.second) == n;
    }
  }
  return degree;
}

void Graph::enterNode(node n) {
  if (!nodes_.contains(n)) nodes_.add(n);
}

void Graph::enterEdge(edge e) {
  if (!edges_.contains(e)) edges_.add(e);
}

node Graph::addNode() {
  RootData& data = rootData();
  const node n(data.nextNode++);
  data.adjacency.extendTo(n.id);
  data.adjacency.addNode();
  enterNodeOnPath(n);
  return n;
}

void Graph::enterNodeOnPath(node n) {
  if (super_) super_->enterNodeOnPath(n);
  enterNode(n);
}

void Graph::enterEdgeOnPath(edge e) {
  if (super_) super_->enterEdgeOnPath(e);
  enterEdge(e);
}

void Graph::reserve(std::size_t nodes, std::size_t edges) {
  RootData& data = rootData();
  const std::size_t nodeBound = data.nextNode + nodes;
  const std::size_t edgeBound = data.nextEdge + edges;
  data.adjacency.reserve(nodeBound, 2 * edges);
  data.ends.reserve(edgeBound);
  for (Graph* g = this; g; g = g->super_) {
    g->nodes_.reserveMore(nodes);
    g->nodes_.reserveIds(nodeBound);
    g->edges_.reserveMore(edges);
    g->edges_.reserveIds(edgeBound);
  }
}

void Graph::compactStorage() {
  if (isRoot()) {
    // What is kept past the largest live id belongs to deleted elements only.
    RootData& data = rootData();
    const unsigned nodeBound = nodes_.idBound();
    const unsigned edgeBound = edges_.idBound();
    data.adjacency.compact();
    data.adjacency.trimTo(nodeBound);
    if (edgeBound < data.ends.size()) data.ends.resize(edgeBound);
    data.ends.shrinkToFit();
    forgetDeletedValues(nodeBound, edgeBound);
  }
  nodes_.releaseOrder();
  edges_.releaseOrder();
  for (Graph* sg : subgraphList_) sg->compactStorage();
}

void Graph::forgetDeletedValues(unsigned nodeBound, unsigned edgeBound) {
  for (auto& [name, property] : properties_) property->forgetValuesFrom(nodeBound, edgeBound);
  for (Graph* sg : subgraphList_) sg->forgetDeletedValues(nodeBound, edgeBound);
}

void Graph::addNodes(unsigned count, std::vector<node>* added) {
  if (added) added->reserve(added->size() + count);
  RootData& data = rootData();
  data.adjacency.reserve(std::size_t(data.nextNode) + count, 0);
  data.adjacency.extendTo(data.nextNode);
  for (unsigned i = 0; i < count; ++i) {
    const node n(data.nextNode++);
    data.adjacency.addNode();
    enterNodeOnPath(n);
    if (added) added->push_back(n);
  }
}

void Graph::addNode(node n) {
  assert(getSuperGraph()->isElement(n));
  enterNode(n);
}

edge Graph::addEdge(node source, node target) {
  assert(isElement(source) && isElement(target));
  RootData& data = rootData();
  const edge e(data.nextEdge++);
  // After a trim the ends of the last deleted edges are forgotten: their ids stay taken.
  if (data.ends.size() < e.id) data.ends.resize(e.id, {node(), node()});
  data.ends.emplace_back(source, target);
  data.adjacency.append(source, e);
  data.adjacency.append(target, e);
  enterEdgeOnPath(e);
  return e;
}

void Graph::addEdges(const std::vector<std::pair<node, node>>& ends) {
  reserve(0, ends.size());
  AdjacencyArena& adjacency = rootData().adjacency;
  adjacency.makeRoomFor(ends);
  // The lists are far larger than the caches: a few edges ahead, ask for the ends' records,
  // then for their lists.
  constexpr std::size_t kRecordsAhead = 16;
  constexpr std::size_t kListsAhead = 8;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    if (i + kRecordsAhead < ends.size()) {
      adjacency.prefetchRecord(ends[i + kRecordsAhead].first);
      adjacency.prefetchRecord(ends[i + kRecordsAhead].second);
    }
    if (i + kListsAhead < ends.size()) {
      adjacency.prefetchList(ends[i + kListsAhead].first);
      adjacency.prefetchList(ends[i + kListsAhead].second);
    }
    addEdge(ends[i].first, ends[i].second);
  }
}

void Graph::addEdge(edge e) {
  assert(getSuperGraph()->isElement(e));
  assert(isElement(source(e)) && isElement(target(e)));
  enterEdge(e);
}

std::pair<edge, edge> Graph::splitEdge(edge e, node from, node mid) {
  assert(isElement(e) && isElement(mid) && rootAdjacency(mid).empty());
  const node to = opposite(e, from);
  assert(to != from);
  RootData& data = rootData();
  root_->removeEdgeHere(e);
  const edge inner(data.nextEdge++);
  const edge outer(data.nextEdge++);
  if (data.ends.size() < inner.id) data.ends.resize(inner.id, {node(), node()});
  data.ends.emplace_back(from, mid);
  data.ends.emplace_back(mid, to);
  replaceInOrder(from, e, inner);
  replaceInOrder(to, e, outer);
  data.adjacency.append(mid, inner);
  data.adjacency.append(mid, outer);
  enterEdgeOnPath(inner);
  enterEdgeOnPath(outer);
  return {inner, outer};
}

void Graph::replaceInOrder(node n, edge old, edge replacement) {
  AdjacencyArena& adjacency = rootData().adjacency;
  edge* slots = adjacency.slots(n);
  const std::size_t size = adjacency.size(n);
  const std::size_t at = static_cast<std::size_t>(std::find(slots, slots + size, old) - slots);
  assert(at < size);
  if (isRoot()) {
    slots[at] = replacement;
    return;
  }
  // Deleting `old` moves the slots after it up by one and adding the edge puts it last; this
  // graph's edges are then written back in their order, with the new edge in old's place.
  // So the other graphs' edges after `old` move up by one, and each of this graph's edges
  // from there on takes the next slot of this graph's.
  edge carry = replacement;
  for (std::size_t i = at + 1; i < size; ++i) {
    const edge e = slots[i];
    if (isElement(e)) {
      slots[i - 1] = carry;
      carry = e;
    } else {
      slots[i - 1] = e;
    }
  }
  slots[size - 1] = carry;
}

void Graph::removeNodeHere(node n) {
  if (!nodes_.contains(n)) return;
  for (Graph* sg : subgraphList_) sg->removeNodeHere(n);
  nodes_.remove(n);
}

void Graph::removeEdgeHere(edge e) {
  if (!edges_.contains(e)) return;
  for (Graph* sg : subgraphList_) sg->removeEdgeHere(e);
  edges_.remove(e);
}

void Graph::eraseEdgeFromRoot(edge e) {
  if (!root_->edges_.contains(e)) return;
  root_->removeEdgeHere(e);
  RootData& data = rootData();
  const auto [s, t] = data.ends[e.id];
  data.adjacency.remove(s, e);
  if (t != s) data.adjacency.remove(t, e);
}

void Graph::delNode(node n, bool deleteInAllGraphs) {
  if (!isElement(n)) return;
  if (deleteInAllGraphs || isRoot()) {
    const std::vector<edge> incident = rootAdjacency(n).toVector();
    for (edge e : incident) eraseEdgeFromRoot(e);
    root_->removeNodeHere(n);
    return;
  }
  for (edge e : incidentEdges(n)) removeEdgeHere(e);
  removeNodeHere(n);
}

void Graph::delNodes(const std::vector<node>& nodes, bool deleteInAllGraphs) {
  if (!deleteInAllGraphs && !isRoot()) {
    for (node n : nodes) delNode(n, false);
    return;
  }
  // Deleting a node never changes whether another one is an element here, so the nodes
  // delNode would act on are known up front. Bits mark them and their edges: deleting most
  // of a grid of millions of nodes then costs a bit per id and the list of the surviving
  // nodes that lose edges. What is left is the same whatever the order of the removals, so
  // each step goes in the order its tables are laid out in.
  RootData& data = rootData();
  IdSet doomed;
  doomed.reserve(data.nextNode);
  std::size_t doomedCount = 0;
  for (node n : nodes) {
    if (!isElement(n) || doomed.test(n.id)) continue;
    doomed.set(n.id);
    ++doomedCount;
  }

  // When most of the graph goes, the surviving nodes that lose edges are found by walking
  // the survivors' lists afterwards: the far ends of the doomed edges, scattered over a
  // table far larger than the caches, are then never read. When few nodes go, the far ends
  // are read instead, and only the survivors met there are walked, each once, in id order.
  const bool mostGo = 2 * doomedCount > root_->numberOfNodes();

  // Every root edge at a doomed node goes, in id order of the nodes.
  IdSet edgeDoomed;
  edgeDoomed.reserve(data.nextEdge);
  IdSet touched;
  doomed.forEach([&](unsigned id) {
    const node n(id);
    for (edge e : data.adjacency.of(n)) {
      if (mostGo) {
        edgeDoomed.set(e.id);
        continue;
      }
      if (edgeDoomed.test(e.id)) continue;
      edgeDoomed.set(e.id);
      const auto [s, t] = data.ends[e.id];
      const node other = s == n ? t : s;
      if (!doomed.test(other.id)) touched.set(other.id);
    }
    data.adjacency.clear(n, false);
  });
  // Each graph drops the doomed edges and nodes it holds, walking the ids in order.
  root_->removeMarked(edgeDoomed, doomed);
  const auto isDoomed = [&](edge e) { return edgeDoomed.test(e.id); };
  // Surviving ends lose the doomed edges from their lists, the others keep their order.
  if (mostGo) {
    for (unsigned id = 0; id < data.nextNode; ++id) {
      const node n(id);
      if (!root_->isElement(n)) continue;
      const EdgeSpan list = data.adjacency.of(n);
      if (std::any_of(list.begin(), list.end(), isDoomed)) data.adjacency.removeIf(n, isDoomed);
    }
  } else {
    touched.forEach([&](unsigned id) { data.adjacency.removeIf(node(id), isDoomed); });
  }
  data.adjacency.compactIfSparse();
}

void Graph::removeMarked(const IdSet& edges, const IdSet& nodes) {
  // A subgraph only holds elements of its parent; one that holds none of its own keeps none.
  if (edges_.size() > 0)
    edges.forEach([&](unsigned id) {
      if (edges_.contains(edge(id))) edges_.remove(edge(id));
    });
  if (nodes_.size() > 0)
    nodes.forEach([&](unsigned id) {
      if (nodes_.contains(node(id))) nodes_.remove(node(id));
    });
  for (Graph* sg : subgraphList_) sg->removeMarked(edges, nodes);
}

void Graph::delEdge(edge e, bool deleteInAllGraphs) {
  if (!isElement(e)) return;
  if (deleteInAllGraphs || isRoot()) {
    eraseEdgeFromRoot(e);
  } else {
    removeEdgeHere(e);
  }
}

void Graph::reverse(edge e) {
  // Degrees are counted on the adjacency lists, so every graph follows at once.
  auto& st = rootData().ends[e.id];
  std::swap(st.first, st.second);
}

edge Graph::existEdge(node s, node t, bool directed) const {
  for (edge e : rootAdjacency(s)) {
    if (!isElement(e)) continue;
    const auto& st = ends()[e.id];
    if ((st.first == s && st.second == t) || (!directed && st.first == t && st.second == s))
      return e;
  }
  return edge();
}

// ---- Iteration --------------------------------------------------------------------------

Iterator<node>* Graph::getNodes() const { return new ListIterator<node>(nodes_.items()); }
Iterator<edge>* Graph::getEdges() const { return new ListIterator<edge>(edges_.items()); }
Iterator<node>* Graph::getInOutNodes(node n) const {
  return new IncidentIterator<node, Direction::InOut>(this, n);
}
Iterator<edge>* Graph::getInOutEdges(node n) const {
  return new IncidentIterator<edge, Direction::InOut>(this, n);
}
Iterator<node>* Graph::getOutNodes(node n) const {
  return new IncidentIterator<node, Direction::Out>(this, n);
}
Iterator<node>* Graph::getInNodes(node n) const {
  return new IncidentIterator<node, Direction::In>(this, n);
}
Iterator<edge>* Graph::getOutEdges(node n) const {
  return new IncidentIterator<edge, Direction::Out>(this, n);
}
Iterator<edge>* Graph::getInEdges(node n) const {
  return new IncidentIterator<edge, Direction::In>(this, n);
}
Iterator<Graph*>* Graph::getSubGraphs() const { return new VectorIterator<Graph*>(subgraphList_); }

std::vector<edge> Graph::incidentEdges(node n) const {
  const EdgeSpan adjacency = rootAdjacency(n);
  if (isRoot()) return adjacency.toVector();
  std::vector<edge> out;
  out.reserve(deg(n));
  for (edge e : adjacency)
    if (isElement(e)) out.push_back(e);
  return out;
}

void Graph::incidentEdges(node n, std::vector<edge>& out) const {
  const EdgeSpan adjacency = rootAdjacency(n);
  if (isRoot()) {
    out.assign(adjacency.begin(), adjacency.end());
    return;
  }
  out.clear();
  for (edge e : adjacency)
    if (isElement(e)) out.push_back(e);
}

node Graph::getSource() const {
  for (node n : nodes_.items())
    if (indeg(n) == 0) return n;
  return node();
}

void Graph::setEdgeOrder(node n, const std::vector<edge>& order) {
  AdjacencyArena& adjacency = rootData().adjacency;
#ifndef NDEBUG
  {
    std::vector<edge> mine = incidentEdges(n);
    std::vector<edge> given = order;
    std::sort(mine.begin(), mine.end());
    std::sort(given.begin(), given.end());
    assert(mine == given && "setEdgeOrder needs a permutation of the node's edges");
  }
#endif
  if (isRoot()) {
    if (order.size() == adjacency.size(n)) adjacency.overwrite(n, order);
    return;
  }
  if (order.size() != deg(n)) return;
  edge* slots = adjacency.slots(n);
  std::size_t k = 0;
  for (std::size_t i = 0; i < adjacency.size(n); ++i)
    if (isElement(slots[i])) slots[i] = order[k++];
}

// ---- Hierarchy --------------------------------------------------------------------------

Graph* Graph::addSubGraph(BooleanProperty* selection, const std::string& name) {
  Graph* sg = new Graph(this, name);
  subgraphList_.push_back(sg);
  if (selection) {
    for (node n : nodes())
      if (selection->getNodeValue(n)) sg->enterNode(n);
    for (edge e : edges()) {
      const auto& st = ends()[e.id];
      if (sg->isElement(st.first) && sg->isElement(st.second)) sg->enterEdge(e);
    }
  }
  return sg;
}

Graph* Graph::addCloneSubGraph(const std::string& name, bool, bool) {
  Graph* sg = new Graph(this, name);
  subgraphList_.push_back(sg);
  // The copy shares this graph's element lists until one of the two changes.
  sg->nodes_.shareFrom(nodes_);
  sg->edges_.shareFrom(edges_);
  return sg;
}

void Graph::delSubGraph(Graph* subgraph) {
  auto it = std::find(subgraphList_.begin(), subgraphList_.end(), subgraph);
  if (it == subgraphList_.end()) return;
  subgraphList_.erase(it);
  for (Graph* child : subgraph->subgraphList_) {
    child->super_ = this;
    subgraphList_.push_back(child);
  }
  subgraph->subgraphList_.clear();
  delete subgraph;
}

// ---- Properties -------------------------------------------------------------------------

PropertyInterface* Graph::localProperty(const std::string& name) const {
  auto it = properties_.find(name);
  return it == properties_.end() ? nullptr : it->second.get();
}

PropertyInterface* Graph::findProperty(const std::string& name) const {
  for (const Graph* g = this;; g = g->super_) {
    if (PropertyInterface* p = g->localProperty(name)) return p;
    if (!g->super_) return nullptr;
  }
}

void Graph::addLocalProperty(const std::string& name, PropertyInterface* property) {
  property->setName(name);
  auto& slot = properties_[name];
  if (slot.get() != property) slot.reset(property);
}

void Graph::delLocalProperty(const std::string& name) { properties_.erase(name); }

std::vector<std::string> Graph::getLocalPropertyNames() const {
  std::vector<std::string> names;
  names.reserve(properties_.size());
  for (const auto& [name, property] : properties_) names.push_back(name);
  return names;
}

}  // namespace syb
