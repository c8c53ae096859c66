#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/Graph.h"
#include "host/Property.h"
#include "maplayout/MedialPath.h"
#include "support/CaptureStream.h"

namespace landweave {
namespace {

using syb::Coord;
using syb::node;
using Path = std::vector<node>;

//! A region graph built by hand: an outline ring and skeleton nodes joined by edges whose
//! directions are given, as the grid builder leaves them (spokes from the outline).
class Region {
 public:
  Region()
      : graph_(syb::newGraph()), layout_(graph_->getProperty<syb::LayoutProperty>("viewLayout")) {}
  ~Region() { delete graph_; }
  Region(const Region&) = delete;
  Region& operator=(const Region&) = delete;

  node add(Coord p) {
    const node n = graph_->addNode();
    layout_->setNodeValue(n, p);
    return n;
  }
  node addOutline(Coord p) {
    const node n = add(p);
    outline_.insert(n);
    return n;
  }
  void join(node a, node b) { graph_->addEdge(a, b); }
  //! A closed ring of outline nodes around the box (x0, y0)-(x1, y1), each corner joined by
  //! a spoke to `skeleton`.
  void ring(float x0, float y0, float x1, float y1, node skeleton) {
    const std::vector<node> corners = {addOutline({x0, y0}), addOutline({x1, y0}),
                                       addOutline({x1, y1}), addOutline({x0, y1})};
    for (std::size_t k = 0; k < corners.size(); ++k) {
      join(corners[k], corners[(k + 1) % corners.size()]);
      join(corners[k], skeleton);
    }
  }

  syb::Graph* graph() const { return graph_; }
  const std::set<node>& outline() const { return outline_; }

 private:
  syb::Graph* graph_;
  syb::LayoutProperty* layout_;
  std::set<node> outline_;
};

TEST(FindLonguestMedialPath, RootWithOneChildEndsAtTheRoot) {
  Region region;
  const node root = region.add({0, 0});
  const node child = region.add({3, 0});
  const node grandChild = region.add({5, 0});
  region.join(root, child);
  region.join(child, grandChild);
  region.ring(-1, -1, 6, 1, root);

  EXPECT_EQ(findLonguestMedialPath(region.graph(), region.outline()),
            (Path{grandChild, child, root}));
}

TEST(FindLonguestMedialPath, ChildrenRankByTheirOwnDepthAndTiesGoToTheFirstMet) {
  Region region;
  const node root = region.add({0, 0});
  const node nearLeaf = region.add({1, 0});
  const node farLeaf = region.add({0, -3});
  const node inner = region.add({0, 3});
  const node innerA = region.add({1, 3});
  const node innerB = region.add({-1, 3});
  region.join(root, nearLeaf);
  region.join(root, farLeaf);
  region.join(root, inner);
  region.join(inner, innerA);
  region.join(inner, innerB);
  region.ring(-5, -5, 5, 5, root);

  // Depths: inner 1 (one unit down to either child), every leaf 0. The edge from the root to
  // a child does not count, so the two leaves tie and the first one met is the second branch
  // although the other lies farther away; below inner, its two leaves tie as well.
  EXPECT_EQ(findLonguestMedialPath(region.graph(), region.outline()),
            (Path{innerA, inner, root, nearLeaf}));
}

TEST(FindLonguestMedialPath, ChildrenOfEqualDepthKeepTheirOrder) {
  Region region;
  const node root = region.add({0, 0});
  const node left = region.add({-2, 0});
  const node right = region.add({2, 0});
  region.join(root, left);
  region.join(root, right);
  region.ring(-3, -1, 3, 1, root);

  EXPECT_EQ(findLonguestMedialPath(region.graph(), region.outline()), (Path{left, root, right}));
}

TEST(FindLonguestMedialPath, SingleSkeletonNodeGivesItsOnePointPath) {
  Region region;
  const node centre = region.add({0, 0});
  region.ring(-1, -1, 1, 1, centre);

  EXPECT_EQ(findLonguestMedialPath(region.graph(), region.outline()), Path{centre});
}

TEST(FindLonguestMedialPath, UnrootedSkeletonChainIsWalkedEndToEndWithoutOutlineNodes) {
  // A chain whose edges point every which way, each node with spokes from the outline: the
  // spanning tree is rooted somewhere inside, and its two deepest branches cover the chain.
  Region region;
  std::vector<node> chain;
  for (int i = 0; i < 7; ++i) chain.push_back(region.add({static_cast<float>(i), 0}));
  region.join(chain[1], chain[0]);
  region.join(chain[1], chain[2]);
  region.join(chain[3], chain[2]);
  region.join(chain[4], chain[3]);
  region.join(chain[4], chain[5]);
  region.join(chain[6], chain[5]);
  std::vector<node> upper;
  std::vector<node> lower;
  for (int i = 0; i < 7; ++i) {
    upper.push_back(region.addOutline({static_cast<float>(i), 1}));
    lower.push_back(region.addOutline({static_cast<float>(i), -1}));
    region.join(upper.back(), chain[i]);
    region.join(lower.back(), chain[i]);
  }
  for (int i = 0; i + 1 < 7; ++i) {
    region.join(upper[i], upper[i + 1]);
    region.join(lower[i], lower[i + 1]);
  }
  region.join(upper.front(), lower.front());
  region.join(upper.back(), lower.back());

  const Path path = findLonguestMedialPath(region.graph(), region.outline());
  const Path reversed(chain.rbegin(), chain.rend());
  EXPECT_TRUE(path == chain || path == reversed) << "path of " << path.size() << " nodes";
  for (node n : path) EXPECT_FALSE(region.outline().contains(n)) << n;
}

TEST(FindLonguestMedialPath, KeepsTheOutlineInTheGraphAndOnlyDropsItFromTheCloneA) {
  Region region;
  const node centre = region.add({0, 0});
  const node side = region.add({2, 0});
  region.join(centre, side);
  region.ring(-1, -1, 3, 1, centre);
  const unsigned nodesBefore = region.graph()->numberOfNodes();

  findLonguestMedialPath(region.graph(), region.outline());

  EXPECT_EQ(region.graph()->numberOfNodes(), nodesBefore);
  ASSERT_EQ(region.graph()->subGraphs().size(), 1u);
  const syb::Graph* clone = region.graph()->subGraphs().front();
  EXPECT_EQ(clone->getName(), "A");
  EXPECT_EQ(clone->nodes(), (Path{centre, side}));
}

TEST(FindLonguestMedialPath, RegionOfOutlineNodesOnlyReportsABadRootAndGivesNoPath) {
  Region region;
  const node a = region.addOutline({0, 0});
  const node b = region.addOutline({1, 0});
  const node c = region.addOutline({0, 1});
  region.join(a, b);
  region.join(b, c);
  region.join(c, a);

  test::CaptureStream errors(std::cerr);
  EXPECT_TRUE(findLonguestMedialPath(region.graph(), region.outline()).empty());
  EXPECT_EQ(errors.text(), "Bad root : \n");
}

}  // namespace
}  // namespace landweave
