#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "host/Graph.h"
#include "host/Property.h"

namespace syb {
namespace {

//! The root, a subgraph of it and a clone of that subgraph: what each step acts on.
struct Family {
  std::unique_ptr<Graph> root{newGraph()};
  Graph* sub = nullptr;
  Graph* clone = nullptr;
  std::vector<node> n;
  std::vector<edge> e;
};

//! Everything the graphs made so far show: per graph its node and edge lists, counts, and every
//! node's degrees and incident edges.
std::vector<unsigned> view(const Family& f) {
  std::vector<unsigned> seen;
  for (const Graph* g : {static_cast<const Graph*>(f.root.get()), static_cast<const Graph*>(f.sub),
                         static_cast<const Graph*>(f.clone)}) {
    if (!g) continue;
    seen.insert(seen.end(), {g->numberOfNodes(), g->numberOfEdges()});
    for (node v : g->nodes()) {
      seen.insert(seen.end(), {v.id, g->indeg(v), g->outdeg(v)});
      for (edge x : g->incidentEdges(v)) seen.push_back(x.id);
    }
    for (edge x : g->edges()) seen.push_back(x.id);
    for (node v : toVector(g->getNodes())) seen.push_back(v.id);
  }
  return seen;
}

using Step = std::function<void(Family&)>;

//! Steps that enter elements in id order, out of it, again after a removal, into an
//! emptied graph, and into a clone made while its parent held its order as a bit set only.
const std::vector<Step>& steps() {
  static const std::vector<Step> table = {
      [](Family& f) {
        for (int k = 0; k < 6; ++k) f.n.push_back(f.root->addNode());
        for (int k = 0; k + 1 < 6; ++k) f.e.push_back(f.root->addEdge(f.n[k], f.n[k + 1]));
        f.sub = f.root->addSubGraph(nullptr, "sub");
        for (int k : {0, 1, 2, 3, 4}) f.sub->addNode(f.n[k]);
        for (int k : {0, 2, 3}) f.sub->addEdge(f.e[k]);
      },
      [](Family& f) { f.clone = f.sub->addCloneSubGraph("clone"); },
      [](Family& f) { f.sub->delNode(f.n[2]); },
      [](Family& f) {
        f.sub->addNode(f.n[2]);
        f.sub->addEdge(f.e[1]);
      },
      [](Family& f) { f.clone->addNode(f.n[2]); },
      [](Family& f) {
        for (node v : std::vector<node>(f.clone->nodes())) f.clone->delNode(v);
      },
      [](Family& f) {
        f.clone->addNode(f.n[4]);
        f.clone->addNode(f.n[1]);
        f.clone->addNode(f.n[3]);
      },
      [](Family& f) { f.root->delNode(f.n[3], true); },
      [](Family& f) {
        const node fresh = f.sub->addNode();
        f.sub->addEdge(f.n[0], fresh);
        f.root->addEdge(fresh, f.n[5]);
      },
      [](Family& f) { f.root->delNodes({f.n[0], f.n[4]}, true); },
      [](Family& f) {
        // The newest nodes and edges go: the largest ids are those of deleted elements.
        std::vector<node> tail;
        for (int k = 0; k < 3; ++k) tail.push_back(f.sub->addNode());
        f.sub->addEdge(tail[0], tail[1]);
        f.sub->addEdge(f.n[1], tail[2]);
        f.sub->delNodes(tail, true);
      },
      [](Family& f) {
        // New ids after them, in the root and a subgraph.
        const node fresh = f.sub->addNode();
        f.sub->addEdge(f.n[1], fresh);
        f.root->addEdge(fresh, f.n[5]);
      },
  };
  return table;
}

TEST(GraphStorage, CompactingStorageChangesNothingTheGraphsShow) {
  // The same steps with the lists released after each (then read, or not, before the next
  // step) show the same graphs at every point as without.
  for (bool readBetween : {false, true}) {
    Family plain;
    Family released;
    for (std::size_t k = 0; k < steps().size(); ++k) {
      steps()[k](plain);
      steps()[k](released);
      released.root->compactStorage();
      if (readBetween) view(released);
      EXPECT_EQ(view(released), view(plain)) << "after step " << k << ", read " << readBetween;
    }
  }
}

TEST(GraphStorage, CompactingForgetsOnlyTheValuesOfDeletedIdsAboveTheLiveOnes) {
  Family f;
  steps()[0](f);
  auto* weights = f.root->getLocalProperty<DoubleProperty>("weights");
  weights->setAllNodeValue(-1);
  weights->setAllEdgeValue(-1);
  const node middle = f.root->addNode();
  const node last = f.root->addNode();
  const edge lastEdge = f.root->addEdge(f.n[0], last);
  for (unsigned k = 0; k <= last.id; ++k) weights->setNodeValue(node(k), k);
  weights->setEdgeValue(f.e[4], 4);
  weights->setEdgeValue(lastEdge, 9);
  f.root->delNode(middle);
  f.root->delNode(last);
  f.root->compactStorage();
  // The largest live ids are n[5] and e[4]: what lies above them is forgotten; a deleted
  // id below them keeps what it held.
  EXPECT_EQ(weights->getNodeValue(f.n[5]), f.n[5].id);
  EXPECT_EQ(weights->getNodeValue(middle), -1);
  EXPECT_EQ(weights->getNodeValue(last), -1);
  EXPECT_EQ(weights->getEdgeValue(f.e[4]), 4);
  EXPECT_EQ(weights->getEdgeValue(lastEdge), -1);
  f.root->delNode(f.n[2]);
  f.root->compactStorage();
  EXPECT_EQ(weights->getNodeValue(f.n[2]), f.n[2].id);
  // The ids stay taken: new elements get new ones.
  const node fresh = f.root->addNode();
  EXPECT_EQ(fresh.id, last.id + 1);
  EXPECT_EQ(f.root->addEdge(fresh, f.n[5]).id, lastEdge.id + 1);
  EXPECT_EQ(weights->getNodeValue(fresh), -1);
}

TEST(GraphStorage, AnEmptiedSubgraphListsItsNewElementsInEntryOrder) {
  // Once empty, a graph starts its order again: the elements entered next are listed as
  // they came, however their ids compare with those it held before.
  Family f;
  steps()[0](f);
  f.sub->delNodes(std::vector<node>(f.sub->nodes()));
  EXPECT_EQ(f.sub->numberOfNodes(), 0u);
  EXPECT_TRUE(f.sub->edges().empty());
  f.sub->addNode(f.n[3]);
  f.sub->addNode(f.n[0]);
  f.sub->addNode(f.n[5]);
  EXPECT_EQ(f.sub->nodes(), (std::vector<node>{f.n[3], f.n[0], f.n[5]}));
  f.root->compactStorage();
  EXPECT_EQ(f.sub->nodes(), (std::vector<node>{f.n[3], f.n[0], f.n[5]}));
}

}  // namespace
}  // namespace syb
