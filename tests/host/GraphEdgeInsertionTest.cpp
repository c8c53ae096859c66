// The batched and in-place edge insertions against the one-edge-at-a-time operations they
// stand for: both ways must leave every graph showing the same lists, orders and ends.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "host/Graph.h"

namespace syb {
namespace {

using Nodes = std::vector<node>;
using Edges = std::vector<edge>;
using EndPairs = std::vector<std::pair<node, node>>;

//! A root whose n0 has edges of the root only and of the subgraph `sub`, interleaved, and a
//! second subgraph `other` holding some of the root-only edges: a grid corner that is also a
//! tree site.
struct Fixture {
  std::unique_ptr<Graph> root{newGraph()};
  Graph* sub = nullptr;
  Graph* other = nullptr;
  Nodes n;
  Edges e;

  explicit Fixture(const std::vector<bool>& inSub) {
    for (std::size_t i = 0; i <= inSub.size() + 1; ++i) n.push_back(root->addNode());
    sub = root->addSubGraph(nullptr, "sub");
    other = root->addSubGraph(nullptr, "other");
    for (node m : n) {
      sub->addNode(m);
      other->addNode(m);
    }
    // n0 joins n1, n2, ... in that order; the far ends join each other too, so that the
    // far end of a split has edges of both kinds around it as well.
    for (std::size_t i = 0; i < inSub.size(); ++i) {
      e.push_back(root->addEdge(n[0], n[i + 1]));
      (inSub[i] ? sub : other)->addEdge(e.back());
    }
    for (std::size_t i = 1; i < inSub.size(); ++i) {
      e.push_back(root->addEdge(n[i + 1], n[i]));
      (inSub[i] == inSub[i - 1] ? sub : other)->addEdge(e.back());
    }
  }
};

//! What the graphs show: per graph its lists, and every node's incident edges with their ends.
std::vector<unsigned> view(const Fixture& f) {
  std::vector<unsigned> seen;
  for (const Graph* g : {static_cast<const Graph*>(f.root.get()), static_cast<const Graph*>(f.sub),
                         static_cast<const Graph*>(f.other)}) {
    seen.insert(seen.end(), {g->numberOfNodes(), g->numberOfEdges(), 0xffffffffu});
    for (node v : g->nodes()) {
      seen.insert(seen.end(), {v.id, g->indeg(v), g->outdeg(v)});
      for (edge x : g->incidentEdges(v))
        seen.insert(seen.end(), {x.id, g->source(x).id, g->target(x).id});
    }
    for (edge x : g->edges()) seen.push_back(x.id);
  }
  return seen;
}

//! Which of n0's edges the subgraph holds, and which edge of n0 is split and from which end.
struct SplitCase {
  const char* name;
  std::vector<bool> inSub;
  std::size_t split;  //!< index into the fixture's edges
  bool fromCorner;    //!< split from n0, else from the far end
};

//! splitEdge leaves the graphs as deleting the edge everywhere, adding the two halves to the
//! subgraph and writing both ends' subgraph orders with the halves in the edge's place does.
TEST(GraphSplitEdge, LeavesWhatDeletingAddingAndOrderingLeaves) {
  const std::vector<SplitCase> cases = {
      {"all edges in the subgraph", {true, true, true, true}, 1, true},
      {"other graphs' edges after the split one", {true, true, false, true, false}, 1, true},
      {"other graphs' edges before it", {false, true, false, true, true}, 3, true},
      {"the last of n0's edges", {true, false, true, false, true}, 4, true},
      {"from the far end", {false, true, true, false, true}, 2, false},
      {"an edge between two far ends", {true, true, false, true, true}, 5, true},
  };
  for (const SplitCase& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture expected(c.inSub);
    Fixture actual(c.inSub);
    const edge e = expected.e[c.split];
    ASSERT_TRUE(expected.sub->isElement(e));
    const node from = c.fromCorner ? expected.root->source(e) : expected.root->target(e);
    const node to = expected.root->opposite(e, from);

    const node mid = expected.sub->addNode();
    Edges fromOrder = expected.sub->incidentEdges(from);
    Edges toOrder = expected.sub->incidentEdges(to);
    expected.root->delEdge(e, true);
    const edge inner = expected.sub->addEdge(from, mid);
    const edge outer = expected.sub->addEdge(mid, to);
    std::replace(fromOrder.begin(), fromOrder.end(), e, inner);
    std::replace(toOrder.begin(), toOrder.end(), e, outer);
    expected.sub->setEdgeOrder(from, fromOrder);
    expected.sub->setEdgeOrder(to, toOrder);

    const node actualMid = actual.sub->addNode();
    const auto [a, b] = actual.sub->splitEdge(e, from, actualMid);
    EXPECT_EQ(a, inner);
    EXPECT_EQ(b, outer);
    EXPECT_EQ(view(actual), view(expected));
  }
}

//! Splitting in the root puts the halves in the edge's slots, whatever subgraphs hold.
TEST(GraphSplitEdge, InTheRootTakesTheEdgesSlots) {
  Fixture f({true, false, true});
  const node mid = f.root->addNode();
  const auto [a, b] = f.root->splitEdge(f.e[1], f.n[2], mid);
  EXPECT_EQ(f.root->incidentEdges(f.n[0]), (Edges{f.e[0], b, f.e[2]}));
  EXPECT_EQ(f.root->incidentEdges(mid), (Edges{a, b}));
  EXPECT_EQ(f.root->source(a), f.n[2]);
  EXPECT_EQ(f.root->target(b), f.n[0]);
  EXPECT_FALSE(f.other->isElement(f.e[1]));
  EXPECT_FALSE(f.other->isElement(a));
}

//! addEdges leaves the graphs as adding the edges one by one does: loops, repeated pairs,
//! lists that grow through several size classes, and a node taking more new edges than a
//! byte counts.
TEST(GraphAddEdges, MatchesAddingTheEdgesOneByOne) {
  const auto build = [](bool batch) {
    auto f = std::make_unique<Fixture>(std::vector<bool>{true, false, true, true, false});
    // A deleted node leaves an empty list without a block among the others.
    f->root->delNode(f->n[3], true);
    EndPairs ends;
    const Nodes& n = f->n;
    ends.insert(ends.end(), {{n[0], n[1]}, {n[2], n[2]}, {n[1], n[0]}, {n[4], n[5]}});
    for (int k = 0; k < 300; ++k) ends.emplace_back(n[5], n[k % 2 == 0 ? 1 : 6]);
    // A second batch finds the lists laid out in node order by the first, and grows them
    // where they lie.
    const EndPairs more = {{n[6], n[0]}, {n[1], n[2]}, {n[0], n[0]}, {n[5], n[1]}};
    for (const EndPairs* batchEnds : {static_cast<const EndPairs*>(&ends), &more}) {
      if (batch) {
        f->sub->addEdges(*batchEnds);
      } else {
        for (const auto& [s, t] : *batchEnds) f->sub->addEdge(s, t);
      }
    }
    return f;
  };
  EXPECT_EQ(view(*build(true)), view(*build(false)));
}

}  // namespace
}  // namespace syb
