/*
 * Checks the cyclic walk over the edges around a node: it begins after a given edge and ends with
 * that edge, giving as many edges as the node's degree. If the given edge is not at the node in
 * the graph walked, the walk starts at the first slot instead. The order comes from the graph
 * passed in, so a subgraph may differ from its parent.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "host/EdgeMapIterator.h"

namespace syb {
namespace {

using Edges = std::vector<edge>;

// Edges are added one after another, so e[i] is also the i-th slot around the centre. The graph is
// declared first because the centre's initializer uses it.
struct Star {
  std::unique_ptr<Graph> g{newGraph()};
  node centre = g->addNode();
  Edges e;
  explicit Star(unsigned count) {
    for (unsigned i = 0; i < count; ++i) e.push_back(g->addEdge(centre, g->addNode()));
  }
};

TEST(EdgeMapIterator, StartsAfterTheGivenEdgeAndEndsWithIt) {
  Star star(4);
  EXPECT_EQ(toVector<edge>(new EdgeMapIterator(star.g.get(), star.e[1], star.centre)),
            (Edges{star.e[2], star.e[3], star.e[0], star.e[1]}));
  EXPECT_EQ(toVector<edge>(new EdgeMapIterator(star.g.get(), star.e[3], star.centre)),
            (Edges{star.e[0], star.e[1], star.e[2], star.e[3]}));
}

TEST(EdgeMapIterator, ForeignEdgeGivesTheEdgesFromTheFirstOnce) {
  Star star(3);
  const edge other = star.g->addEdge(star.g->addNode(), star.g->addNode());
  EXPECT_EQ(toVector<edge>(new EdgeMapIterator(star.g.get(), other, star.centre)), star.e);
  EXPECT_EQ(toVector<edge>(new EdgeMapIterator(star.g.get(), edge(), star.centre)), star.e);
}

TEST(EdgeMapIterator, FollowsTheSubgraphsOrder) {
  Star star(4);
  Graph* sub = star.g->addCloneSubGraph("sub");
  sub->delEdge(star.e[2]);
  // The subgraph now holds 3, 1, 0 in this order, so starting at e[3] gives 1, 0, 3.
  sub->setEdgeOrder(star.centre, {star.e[3], star.e[1], star.e[0]});
  EXPECT_EQ(toVector<edge>(new EdgeMapIterator(sub, star.e[3], star.centre)),
            (Edges{star.e[1], star.e[0], star.e[3]}));
}

TEST(EdgeMapIterator, LoopStartsAfterItsFirstSlotAndParentEdgeCountsAsForeign) {
  Star star(2);
  // The slots around the centre become e[0], e[1], loop, loop, last. Starting after the third slot
  // gives the second loop slot first and the first one at the end.
  const edge loop = star.g->addEdge(star.centre, star.centre);
  const edge last = star.g->addEdge(star.centre, star.g->addNode());
  // The loop fills two slots: the walk starts after the first and still lists deg edges.
  EXPECT_EQ(toVector<edge>(new EdgeMapIterator(star.g.get(), loop, star.centre)),
            (Edges{loop, last, star.e[0], star.e[1], loop}));
  Graph* sub = star.g->addCloneSubGraph("sub");
  sub->delEdge(star.e[1]);
  EXPECT_EQ(toVector<edge>(new EdgeMapIterator(sub, star.e[1], star.centre)),
            (Edges{star.e[0], loop, loop, last}));
  EXPECT_EQ(toVector<edge>(new EdgeMapIterator(sub, star.e[0], star.centre)),
            (Edges{loop, loop, last, star.e[0]}));
}

TEST(EdgeMapIterator, SingleEdgeAndIsolatedNode) {
  Star star(1);
  EXPECT_EQ(toVector<edge>(new EdgeMapIterator(star.g.get(), star.e[0], star.centre)), star.e);
  // A node of degree 0 ends the walk at once, whatever edge is given.
  const node alone = star.g->addNode();
  EXPECT_EQ(toVector<edge>(new EdgeMapIterator(star.g.get(), star.e[0], alone)), Edges{});
}

}  // namespace
}  // namespace syb
