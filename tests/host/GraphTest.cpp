/*
 * Checks the graph hierarchy on small graphs whose lists can be worked out by hand. A typical test
 * builds a root, enters some of its elements into subgraphs or clones, makes a change and reads
 * lists, degrees and membership back, both from graphs the change must reach and from graphs it
 * must not. Two orders matter: a graph's own node and edge lists follow entry into that graph,
 * while the edges around a node follow the root's list, which a subgraph sees filtered. Tests own
 * the root and hold subgraphs as plain pointers they never delete. An existing edge is entered
 * into a subgraph after both its ends.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/Graph.h"
#include "host/Property.h"

namespace syb {
namespace {

using Nodes = std::vector<node>;
using Edges = std::vector<edge>;

// newGraph hands back a raw pointer; wrapping it at once gives the test ownership of the root.
std::unique_ptr<Graph> makeGraph() { return std::unique_ptr<Graph>(newGraph()); }

// The nodes come back in creation order, so n[i] in a test is the i-th node added by this call.
Nodes addNodes(Graph* g, unsigned count) {
  Nodes nodes;
  for (unsigned i = 0; i < count; ++i) nodes.push_back(g->addNode());
  return nodes;
}

// A deletion limited to one graph goes down the hierarchy but not up or sideways: mid and leaf
// lose the node, the root and mid's sibling keep it.
TEST(GraphDelNode, FromSubgraphOnlyLeavesAncestorsIntactAndClearsDescendants) {
  auto root = makeGraph();
  const Nodes n = addNodes(root.get(), 3);
  const edge a = root->addEdge(n[0], n[1]);
  const edge b = root->addEdge(n[1], n[2]);
  Graph* mid = root->addCloneSubGraph("mid");
  Graph* leaf = mid->addCloneSubGraph("leaf");
  Graph* sibling = root->addCloneSubGraph("sibling");

  // Both edges touch n1, so they must leave mid and leaf with it. That is why n0 ends with degree
  // 0 there although it was not deleted itself.
  mid->delNode(n[1], false);

  for (const Graph* g : {static_cast<const Graph*>(mid), static_cast<const Graph*>(leaf)}) {
    EXPECT_FALSE(g->isElement(n[1]));
    EXPECT_FALSE(g->isElement(a));
    EXPECT_FALSE(g->isElement(b));
    EXPECT_EQ(g->nodes(), (Nodes{n[0], n[2]}));
    EXPECT_EQ(g->deg(n[0]), 0u);
    EXPECT_EQ(g->numberOfEdges(), 0u);
  }
  for (const Graph* g :
       {static_cast<const Graph*>(root.get()), static_cast<const Graph*>(sibling)}) {
    EXPECT_TRUE(g->isElement(n[1]));
    EXPECT_EQ(g->edges(), (Edges{a, b}));
    EXPECT_EQ(g->deg(n[1]), 2u);
  }
}

// The deletion is asked of the innermost graph, yet with true it must take effect from the root
// down.
TEST(GraphDelNode, InAllGraphsRemovesTheNodeAndItsEdgesEverywhere) {
  auto root = makeGraph();
  const Nodes n = addNodes(root.get(), 3);
  const edge a = root->addEdge(n[0], n[1]);
  const edge b = root->addEdge(n[1], n[2]);
  const edge c = root->addEdge(n[2], n[0]);
  Graph* mid = root->addCloneSubGraph("mid");
  Graph* leaf = mid->addCloneSubGraph("leaf");

  leaf->delNode(n[1], true);

  for (const Graph* g : {static_cast<const Graph*>(root.get()), static_cast<const Graph*>(mid),
                         static_cast<const Graph*>(leaf)}) {
    EXPECT_FALSE(g->isElement(n[1]));
    EXPECT_FALSE(g->isElement(a));
    EXPECT_FALSE(g->isElement(b));
    EXPECT_EQ(g->edges(), Edges{c});
    EXPECT_EQ(g->nodes(), (Nodes{n[0], n[2]}));
    EXPECT_EQ(g->deg(n[0]), 1u);
  }
  // The root's own adjacency lists of the surviving ends must shrink too: n0 had a and c, n2 had b
  // and c, and c is what remains for both.
  EXPECT_EQ(root->rootAdjacency(n[0]), Edges{c});
  EXPECT_EQ(root->rootAdjacency(n[2]), Edges{c});
}

//! A root with a loop, parallel edges and two levels of subgraphs; `removed` lists the
//! nodes to delete (with a repeat and a node the subgraph does not hold).
struct DeletionFixture {
  std::unique_ptr<Graph> root{newGraph()};
  // Uses root in its initializer, so it has to stay declared after root: members are initialized
  // in declaration order.
  Nodes n = addNodes(root.get(), 6);
  Graph* mid;
  Graph* leaf;
  Graph* sibling;
  // The edges in creation order are 0: n0-n1, 1: n1-n2, 2: the loop on n2, 3: n2-n3, 4: n3-n2, 5:
  // n4-n0, 6: n5-n4 and 7: n3-n5. The subgraphs below pick theirs by these indices.
  DeletionFixture() {
    root->addEdge(n[0], n[1]);
    root->addEdge(n[1], n[2]);
    root->addEdge(n[2], n[2]);
    root->addEdge(n[2], n[3]);
    root->addEdge(n[3], n[2]);
    root->addEdge(n[4], n[0]);
    root->addEdge(n[5], n[4]);
    root->addEdge(n[3], n[5]);
    mid = root->addCloneSubGraph("mid");
    // Without a second argument the deletion stays below the root, so n5 is still a root node that
    // mid lacks. Edges 6 and 7 leave mid with it, and leaf, cloned afterwards, starts without
    // them.
    mid->delNode(n[5]);
    leaf = mid->addCloneSubGraph("leaf");
    leaf->delEdge(root->edges()[0]);
    sibling = root->addSubGraph(nullptr, "sibling");
    // Entered out of id order, so that a deletion which rebuilt the list by id would show up as a
    // difference.
    for (unsigned i : {3u, 1u, 2u}) sibling->addNode(n[i]);
    sibling->addEdge(root->edges()[1]);
    sibling->addEdge(root->edges()[3]);
  }
};

// Compares graphs from two separately built hierarchies. Handles are compared by id, which works
// because both sides were built by the same steps and so gave out the same ids.
void expectSameGraphs(const Graph* a, const Graph* b) {
  EXPECT_EQ(a->nodes(), b->nodes());
  EXPECT_EQ(a->edges(), b->edges());
  // Walks ids rather than the node list, so deleted nodes and nodes the graph does not hold are
  // compared as well: both graphs must report the same degrees and edges for them.
  for (unsigned id = 0; id < a->nodeIdBound(); ++id) {
    const node v(id);
    EXPECT_EQ(a->indeg(v), b->indeg(v)) << id;
    EXPECT_EQ(a->outdeg(v), b->outdeg(v)) << id;
    EXPECT_EQ(a->incidentEdges(v), b->incidentEdges(v)) << id;
  }
}

TEST(GraphDelNodes, MatchesDeletingTheNodesOneByOne) {
  // Indices into the fixture's nodes, out of id order: two of the six nodes go (the
  // survivors that lose edges are found from the doomed edges' far ends), or four (they are
  // found by walking every survivor).
  const std::vector<std::vector<unsigned>> removals = {{2, 5, 2, 0}, {4, 2, 5, 0, 3, 2}};
  for (const std::vector<unsigned>& indices : removals) {
    for (bool inAllGraphs : {true, false}) {
      SCOPED_TRACE(testing::Message() << indices.size() << " listed, in all " << inAllGraphs);
      DeletionFixture bulk;
      DeletionFixture single;
      Nodes removed;
      // The handles come from bulk but also serve single, since equal construction gives equal
      // ids.
      for (unsigned i : indices) removed.push_back(bulk.n[i]);
      bulk.mid->delNodes(removed, inAllGraphs);
      // The list goes in unfiltered: n2 is deleted a second time and n5 is not in mid at all, so
      // both ways have to pass over nodes that mid does not hold.
      for (node v : removed) single.mid->delNode(v, inAllGraphs);
      expectSameGraphs(bulk.root.get(), single.root.get());
      expectSameGraphs(bulk.mid, single.mid);
      expectSameGraphs(bulk.leaf, single.leaf);
      expectSameGraphs(bulk.sibling, single.sibling);
      // The node the subgraph did not hold stays in the root either way.
      EXPECT_TRUE(bulk.root->isElement(bulk.n[5]));
      // n2 is held by mid, so whether it survives in the root depends on the flag alone, unlike n5
      // above.
      EXPECT_EQ(bulk.root->isElement(bulk.n[2]), !inAllGraphs);
    }
  }
}

TEST(GraphEdgeOrder, SubgraphSeesTheRootListFilteredAndWritesOnlyItsSlots) {
  auto root = makeGraph();
  const Nodes n = addNodes(root.get(), 6);
  Edges e;
  for (unsigned i = 1; i < 6; ++i) e.push_back(root->addEdge(n[0], n[i]));
  // Root order of n0: e0 e1 e2 e3 e4 (appended). The subgraph holds e1, e3, e4.
  Graph* sub = root->addSubGraph(nullptr, "sub");
  for (node m : n) sub->addNode(m);
  // The entry order 4, 1, 3 differs from the root's order around n0, which shows below that
  // incident edges do not follow entry into the subgraph.
  for (unsigned i : {4u, 1u, 3u}) sub->addEdge(e[i]);
  EXPECT_EQ(sub->incidentEdges(n[0]), (Edges{e[1], e[3], e[4]}));
  EXPECT_EQ(toVector(sub->getInOutEdges(n[0])), (Edges{e[1], e[3], e[4]}));

  sub->setEdgeOrder(n[0], {e[4], e[1], e[3]});
  EXPECT_EQ(sub->incidentEdges(n[0]), (Edges{e[4], e[1], e[3]}));
  // e0 and e2 keep their slots 0 and 2; the subgraph's slots 1, 3, 4 take the new order.
  EXPECT_EQ(root->incidentEdges(n[0]), (Edges{e[0], e[4], e[2], e[1], e[3]}));
}

TEST(GraphEdgeOrder, NewEdgesAppendAndRemovalKeepsTheRest) {
  auto g = makeGraph();
  const Nodes n = addNodes(g.get(), 4);
  const edge a = g->addEdge(n[0], n[1]);
  const edge b = g->addEdge(n[2], n[0]);
  const edge c = g->addEdge(n[0], n[3]);
  g->setEdgeOrder(n[0], {c, a, b});
  const edge d = g->addEdge(n[1], n[0]);
  // The custom order c, a, b survives a later insertion: d goes to the end, even though it enters
  // n0 rather than leaving it.
  EXPECT_EQ(g->incidentEdges(n[0]), (Edges{c, a, b, d}));
  g->delEdge(a);
  EXPECT_EQ(g->incidentEdges(n[0]), (Edges{c, b, d}));
  // Reordering the edges around n0 does not touch the graph's edge list, which still has b before
  // c.
  EXPECT_EQ(g->edges(), (Edges{b, c, d}));
}

TEST(GraphIncidence, NonAllocatingViewsMatchTheIterators) {
  auto root = makeGraph();
  const Nodes n = addNodes(root.get(), 4);
  const edge a = root->addEdge(n[0], n[1]);
  const edge loop = root->addEdge(n[0], n[0]);
  root->addEdge(n[2], n[0]);
  const edge d = root->addEdge(n[0], n[3]);
  Graph* sub = root->addSubGraph(nullptr, "sub");
  for (node m : n) sub->addNode(m);
  // Entered in reverse, so a view that followed entry order would not give the a, loop, d order
  // expected below.
  for (edge e : {d, loop, a}) sub->addEdge(e);
  for (const Graph* g : {static_cast<const Graph*>(root.get()), static_cast<const Graph*>(sub)}) {
    Edges viewEdges;
    for (edge e : g->inOutEdges(n[0])) viewEdges.push_back(e);
    Nodes viewNodes;
    for (node m : g->inOutNodes(n[0])) viewNodes.push_back(m);
    EXPECT_EQ(viewEdges, toVector(g->getInOutEdges(n[0])));
    EXPECT_EQ(viewNodes, toVector(g->getInOutNodes(n[0])));
  }
  Edges subEdges;
  for (edge e : sub->inOutEdges(n[0])) subEdges.push_back(e);
  // The loop meets n0 with both its ends and is therefore visited twice, in adjacent places: three
  // edges give four visits.
  EXPECT_EQ(subEdges, (Edges{a, loop, loop, d}));
}

TEST(GraphDegree, LoopCountsTwiceAndOnceEachWay) {
  auto g = makeGraph();
  const Nodes n = addNodes(g.get(), 2);
  const edge loop = g->addEdge(n[0], n[0]);
  const edge out = g->addEdge(n[0], n[1]);
  // The loop adds one to the in-degree and one to the out-degree, and the edge to n1 adds one more
  // out: 1 + 2 = 3.
  EXPECT_EQ(g->deg(n[0]), 3u);
  EXPECT_EQ(g->indeg(n[0]), 1u);
  EXPECT_EQ(g->outdeg(n[0]), 2u);
  EXPECT_EQ(toVector(g->getInOutNodes(n[0])), (Nodes{n[0], n[0], n[1]}));
  EXPECT_EQ(toVector(g->getOutEdges(n[0])), (Edges{loop, out}));
  EXPECT_EQ(toVector(g->getInEdges(n[0])), Edges{loop});
  EXPECT_EQ(toVector(g->getOutNodes(n[0])), (Nodes{n[0], n[1]}));
  EXPECT_EQ(toVector(g->getInNodes(n[1])), Nodes{n[0]});
}

TEST(GraphOrder, NodesKeepEntryOrderThroughRemovals) {
  auto root = makeGraph();
  const Nodes n = addNodes(root.get(), 5);
  Graph* sub = root->addSubGraph(nullptr, "sub");
  for (unsigned i : {3u, 0u, 4u, 1u}) sub->addNode(n[i]);
  sub->delNode(n[0]);
  // Removal closes the gap without reordering: 3, 0, 4, 1 becomes 3, 4, 1. Entering n0 again then
  // puts it last, not back in its old second place.
  EXPECT_EQ(sub->nodes(), (Nodes{n[3], n[4], n[1]}));
  sub->addNode(n[0]);
  EXPECT_EQ(toVector(sub->getNodes()), (Nodes{n[3], n[4], n[1], n[0]}));
  root->delNode(n[2]);
  EXPECT_EQ(root->nodes(), (Nodes{n[0], n[1], n[3], n[4]}));
  EXPECT_EQ(root->numberOfNodes(), 4u);
}

// A new element has to exist in every ancestor of the graph that creates it, so it enters root,
// mid and leaf, while a graph on another branch stays as it was.
TEST(GraphHierarchy, AddNodeOnANestedSubgraphEntersEveryGraphOnThePathOnly) {
  auto root = makeGraph();
  Graph* mid = root->addSubGraph(nullptr, "mid");
  Graph* leaf = mid->addSubGraph(nullptr, "leaf");
  Graph* sibling = root->addSubGraph(nullptr, "sibling");
  const node a = leaf->addNode();
  const node b = leaf->addNode();
  const edge e = leaf->addEdge(a, b);
  for (const Graph* g : {static_cast<const Graph*>(root.get()), static_cast<const Graph*>(mid),
                         static_cast<const Graph*>(leaf)}) {
    EXPECT_TRUE(g->isElement(a));
    EXPECT_TRUE(g->isElement(e));
    EXPECT_EQ(g->outdeg(a), 1u);
  }
  EXPECT_FALSE(sibling->isElement(a));
  EXPECT_FALSE(sibling->isElement(e));
  EXPECT_EQ(leaf->getSuperGraph(), mid);
  // The root is its own super graph. A walk up the hierarchy therefore has to stop by comparing a
  // graph with its parent, not by waiting for null.
  EXPECT_EQ(root->getSuperGraph(), root.get());
  EXPECT_EQ(leaf->getRoot(), root.get());
}

TEST(GraphHierarchy, ReservingRoomChangesNothingTheGraphsShow) {
  // The same nested additions with and without room reserved first, the reserved room
  // both larger and smaller than what is then added.
  const auto build = [](std::size_t nodes, std::size_t edges) {
    auto root = makeGraph();
    Graph* mid = root->addSubGraph(nullptr, "mid");
    Graph* leaf = mid->addSubGraph(nullptr, "leaf");
    // These nodes are in the root alone and get no edges, so the root's view differs from mid's by
    // a known amount.
    for (int k = 0; k < 5; ++k) root->addNode();
    // build(0, 0) skips the call altogether and is the run the others are measured against.
    if (nodes || edges) leaf->reserve(nodes, edges);
    std::vector<node> added;
    for (int k = 0; k < 40; ++k) added.push_back(leaf->addNode());
    // The stride 7 shares no factor with 40, so the 39 targets are all different, and no edge is a
    // loop: k = 0 goes to 3, k = 6 to 45 % 40 = 5.
    for (int k = 0; k + 1 < 40; ++k) leaf->addEdge(added[k], added[(k * 7 + 3) % 40]);
    std::vector<std::vector<unsigned>> seen;
    for (const Graph* g : {static_cast<const Graph*>(root.get()), static_cast<const Graph*>(mid),
                           static_cast<const Graph*>(leaf)}) {
      std::vector<unsigned> view;
      for (node n : g->nodes()) {
        view.insert(view.end(), {n.id, g->indeg(n), g->outdeg(n), g->deg(n)});
        for (edge e : g->incidentEdges(n)) view.push_back(e.id);
      }
      seen.push_back(view);
    }
    return seen;
  };
  const auto plain = build(0, 0);
  // 100 and 200 exceed the 40 nodes and 39 edges added; 3 and 2 fall short, so the lists must grow
  // past the reserved room.
  EXPECT_EQ(build(100, 200), plain);
  EXPECT_EQ(build(3, 2), plain);
  // Each of the five root-only nodes adds four values (id, in, out and total degree) and no edge
  // ids, hence 20 more.
  EXPECT_EQ(plain[0].size(), plain[1].size() + 5 * 4);
}

TEST(GraphHierarchy, CloneFollowsTheParentsOrderNotTheRoots) {
  auto root = makeGraph();
  const Nodes n = addNodes(root.get(), 3);
  const edge a = root->addEdge(n[0], n[1]);
  const edge b = root->addEdge(n[1], n[2]);
  Graph* sub = root->addSubGraph(nullptr, "sub");
  for (unsigned i : {2u, 0u, 1u}) sub->addNode(n[i]);
  sub->addEdge(b);
  sub->addEdge(a);
  Graph* clone = sub->addCloneSubGraph("clone", false, false);
  EXPECT_EQ(clone->getName(), "clone");
  // The root's order would be n0, n1, n2, so this list can come only from the parent subgraph. The
  // edges likewise keep b before a.
  EXPECT_EQ(clone->nodes(), (Nodes{n[2], n[0], n[1]}));
  EXPECT_EQ(clone->edges(), (Edges{b, a}));
  EXPECT_EQ(clone->deg(n[1]), 2u);
}

TEST(GraphHierarchy, ClonesAndTheirParentPartWaysWhenOneOfThemChanges) {
  // A clone starts with its parent's lists; each change after that is its own or the
  // parent's only (a deletion in the parent reaches its descendants, as always).
  auto root = makeGraph();
  const Nodes n = addNodes(root.get(), 4);
  const edge a = root->addEdge(n[0], n[1]);
  const edge b = root->addEdge(n[1], n[2]);
  const edge c = root->addEdge(n[2], n[3]);
  Graph* clone = root->addCloneSubGraph("clone");
  Graph* nested = clone->addCloneSubGraph("nested");

  // Takes a and b out of clone and nested along with n1, which leaves c as the one edge at n2
  // there.
  clone->delNode(n[1]);
  EXPECT_EQ(root->nodes(), (Nodes{n[0], n[1], n[2], n[3]}));
  EXPECT_EQ(root->edges(), (Edges{a, b, c}));
  EXPECT_EQ(root->deg(n[2]), 2u);
  EXPECT_EQ(clone->nodes(), (Nodes{n[0], n[2], n[3]}));
  EXPECT_EQ(clone->edges(), Edges{c});
  EXPECT_EQ(clone->deg(n[2]), 1u);
  EXPECT_EQ(nested->nodes(), (Nodes{n[0], n[2], n[3]}));

  const node fresh = root->addNode();
  EXPECT_FALSE(clone->isElement(fresh));
  // Entering n1 again affects clone alone: nested, which lost the node through its parent, does
  // not get it back.
  clone->addNode(n[1]);
  clone->addEdge(b);
  EXPECT_EQ(clone->nodes(), (Nodes{n[0], n[2], n[3], n[1]}));
  EXPECT_EQ(clone->edges(), (Edges{c, b}));
  EXPECT_EQ(clone->indeg(n[2]), 1u);
  EXPECT_EQ(nested->nodes(), (Nodes{n[0], n[2], n[3]}));
  EXPECT_EQ(nested->deg(n[2]), 1u);

  // Deleting from the root reaches both levels below it, although clone and nested no longer have
  // the same lists by now.
  root->delNode(n[3]);
  EXPECT_EQ(clone->nodes(), (Nodes{n[0], n[2], n[1]}));
  EXPECT_EQ(nested->nodes(), (Nodes{n[0], n[2]}));
  EXPECT_EQ(root->nodes(), (Nodes{n[0], n[1], n[2], fresh}));
}

TEST(GraphOrder, AnElementRemovedAndEnteredAgainIsListedOnceAtItsNewPlace) {
  // Removed and entered again before the lists are next read, and once more after.
  auto root = makeGraph();
  const Nodes n = addNodes(root.get(), 3);
  const edge a = root->addEdge(n[0], n[1]);
  const edge b = root->addEdge(n[1], n[2]);
  Graph* sub = root->addCloneSubGraph("sub");
  sub->delEdge(a);
  sub->delNode(n[0]);
  sub->addNode(n[0]);
  sub->addEdge(a);
  // n0 has moved behind the others and is listed once; a leftover of its first entry would show as
  // a duplicate or keep it in front.
  EXPECT_EQ(sub->nodes(), (Nodes{n[1], n[2], n[0]}));
  EXPECT_EQ(sub->edges(), (Edges{b, a}));
  EXPECT_EQ(sub->numberOfNodes(), 3u);
  sub->delNode(n[1]);
  // Entering a node does not bring its edges back: a and b left with n1, so the subgraph has no
  // edges from here on while the root still has both.
  sub->addNode(n[1]);
  sub->delNode(n[2]);
  EXPECT_EQ(sub->nodes(), (Nodes{n[0], n[1]}));
  EXPECT_EQ(sub->edges(), Edges{});
  EXPECT_EQ(sub->deg(n[1]), 0u);
  EXPECT_EQ(root->deg(n[1]), 2u);
}

TEST(GraphHierarchy, DelSubGraphHandsItsChildrenToTheParent) {
  auto root = makeGraph();
  const node a = root->addNode();
  Graph* first = root->addSubGraph(nullptr, "first");
  Graph* doomed = root->addCloneSubGraph("doomed");
  Graph* child1 = doomed->addCloneSubGraph("child1");
  Graph* child2 = doomed->addSubGraph(nullptr, "child2");
  root->delSubGraph(doomed);
  // The children join the root's list after first, in the order they had under doomed.
  EXPECT_EQ(root->subGraphs(), (std::vector<Graph*>{first, child1, child2}));
  EXPECT_EQ(child1->getSuperGraph(), root.get());
  EXPECT_TRUE(child1->isElement(a));
  // A node deleted from the root still reaches the handed-over child.
  root->delNode(a);
  EXPECT_FALSE(child1->isElement(a));
}

TEST(GraphGetSource, FirstNodeInNodeOrderWithoutInEdges) {
  auto root = makeGraph();
  const Nodes n = addNodes(root.get(), 4);
  root->addEdge(n[0], n[1]);
  root->addEdge(n[3], n[2]);
  // n0 and n3 both lack in-edges in the root; the earlier one in node order wins.
  EXPECT_EQ(root->getSource(), n[0]);
  Graph* sub = root->addSubGraph(nullptr, "sub");
  for (unsigned i : {2u, 1u, 3u}) sub->addNode(n[i]);
  sub->addEdge(root->existEdge(n[3], n[2]));
  // n2 comes first in the subgraph but has an in-edge; n1 has none there.
  EXPECT_EQ(sub->getSource(), n[1]);
  auto cycle = makeGraph();
  const Nodes c = addNodes(cycle.get(), 2);
  cycle->addEdge(c[0], c[1]);
  cycle->addEdge(c[1], c[0]);
  // In a two-node cycle each node has an in-edge, so there is no source and the result is an
  // invalid node, as it is for an empty graph.
  EXPECT_FALSE(cycle->getSource().isValid());
  auto empty = makeGraph();
  EXPECT_FALSE(empty->getSource().isValid());
}

TEST(GraphReverse, SwapsEndsAndDegreesInEveryGraphHoldingTheEdge) {
  auto root = makeGraph();
  const Nodes n = addNodes(root.get(), 2);
  const edge e = root->addEdge(n[0], n[1]);
  Graph* sub = root->addCloneSubGraph("sub");
  Graph* without = root->addSubGraph(nullptr, "without");
  // Holds one end of the edge but not the edge, so its degrees must not move when the edge is
  // turned round.
  without->addNode(n[0]);
  // Asked of the subgraph, but the ends are shared: the root must show them swapped, and the
  // degrees must follow in each graph that holds e.
  sub->reverse(e);
  EXPECT_EQ(root->source(e), n[1]);
  EXPECT_EQ(root->target(e), n[0]);
  for (const Graph* g : {static_cast<const Graph*>(root.get()), static_cast<const Graph*>(sub)}) {
    EXPECT_EQ(g->outdeg(n[1]), 1u);
    EXPECT_EQ(g->indeg(n[0]), 1u);
    EXPECT_EQ(g->outdeg(n[0]), 0u);
  }
  EXPECT_EQ(without->deg(n[0]), 0u);
}

TEST(GraphExistEdge, DirectedOrNotAndOnlyThisGraphsEdges) {
  auto root = makeGraph();
  const Nodes n = addNodes(root.get(), 2);
  const edge e = root->addEdge(n[0], n[1]);
  EXPECT_EQ(root->existEdge(n[0], n[1]), e);
  EXPECT_FALSE(root->existEdge(n[1], n[0]).isValid());
  // Passing false drops the direction, so the edge from n0 to n1 is also found from n1.
  EXPECT_EQ(root->existEdge(n[1], n[0], false), e);
  Graph* sub = root->addSubGraph(nullptr, "sub");
  sub->addNode(n[0]);
  sub->addNode(n[1]);
  // Having both ends is not enough: the edge was never entered into sub, so it must not be found
  // there through the root.
  EXPECT_FALSE(sub->existEdge(n[0], n[1], false).isValid());
}

TEST(GraphAddSubGraph, SelectionTakesSelectedNodesAndTheEdgesBetweenThem) {
  auto root = makeGraph();
  const Nodes n = addNodes(root.get(), 3);
  const edge kept = root->addEdge(n[0], n[2]);
  root->addEdge(n[0], n[1]);
  BooleanProperty selection(root.get());
  selection.setNodeValue(n[0], true);
  // The edges are not selected at all. The one between n0 and n2 comes along because both its ends
  // are chosen; the one to n1 stays out.
  selection.setNodeValue(n[2], true);
  Graph* sub = root->addSubGraph(&selection, "selected");
  EXPECT_EQ(sub->nodes(), (Nodes{n[0], n[2]}));
  EXPECT_EQ(sub->edges(), Edges{kept});
  EXPECT_EQ(sub->getName(), "selected");
}

}  // namespace
}  // namespace syb
