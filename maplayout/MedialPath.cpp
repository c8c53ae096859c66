#include "maplayout/MedialPath.h"

#include <cmath>
#include <deque>
#include <iostream>
#include <string>

#include "host/Iterator.h"
#include "host/Property.h"
#include "host/TreeTools.h"
#include "maplayout/Diagnostics.h"
#include "maplayout/RunStopped.h"

namespace landweave {

namespace {

//! The child of n with the strictly greatest depth, the first one met on ties; `skip` is
//! passed over. Invalid when no child is left.
syb::node deepestChild(const syb::Graph* tree, syb::node n, const syb::DoubleProperty& depth,
                       syb::node skip = syb::node()) {
  syb::node choice;
  double best = -1.0;
  // The tree's out-edges of n in adjacency order, as getOutNodes lists them (a spanning
  // tree has no loops).
  for (syb::edge e : tree->inOutEdges(n)) {
    if (tree->source(e) != n) continue;
    const syb::node child = tree->target(e);
    if (child == skip) continue;
    const double value = depth.getNodeValue(child);
    if (value > best) {
      best = value;
      choice = child;
    }
  }
  return choice;
}

//! Length of every tree edge, in double over x, y and z, stored as a float.
void measureEdges(syb::Graph* g, const syb::Graph* tree, syb::DoubleProperty* dist) {
  const syb::LayoutProperty* layout = g->getProperty<syb::LayoutProperty>("viewLayout");
  for (syb::edge e : tree->edges()) {
    const syb::Coord& a = layout->getNodeValue(g->source(e));
    const syb::Coord& b = layout->getNodeValue(g->target(e));
    const double dx = static_cast<double>(a.x) - b.x;
    const double dy = static_cast<double>(a.y) - b.y;
    const double dz = static_cast<double>(a.z) - b.z;
    dist->setEdgeValue(e, static_cast<float>(std::sqrt(dx * dx + dy * dy + dz * dz)));
  }
}

template <typename Outline>
std::vector<syb::node> medialPath(syb::Graph* g, const Outline& outline) {
  syb::Graph* clone = g->addCloneSubGraph("A", false, false);
  // The outline leaves the clone only: g keeps it for the clearance measures, and its node
  // list stays as it is while the clone shrinks.
  for (syb::node n : g->nodes())
    if (outline.contains(n)) clone->delNode(n, false);

  syb::Graph* tree = syb::computeTree(clone, nullptr);
  // Checked before the depth measure so that a region without inner skeleton is reported as
  // such, whatever the measure makes of an empty tree.
  const syb::node root = tree ? tree->getSource() : syb::node();
  if (!root.isValid()) {
    diagnostics() << "Bad root : " << std::endl;
    return {};
  }

  syb::DoubleProperty* dist = tree->getLocalProperty<syb::DoubleProperty>("dist");
  measureEdges(g, tree, dist);

  syb::DoubleProperty depth(tree);
  std::string message;
  if (!tree->applyPropertyAlgorithm("Weighted Depth", &depth, message, nullptr, nullptr)) {
    diagnostics() << "[ERROR]: depth : " << message << std::endl;
    throw RunStopped("depth : " + message);
  }

  // Depths are sums of lengths, never below 0, so a node with children always yields a
  // choice; the validity test only guards against a measure that breaks that promise.
  std::deque<syb::node> path{root};
  const syb::node first = deepestChild(tree, root, depth);
  const syb::node second = deepestChild(tree, root, depth, first);
  // From a chosen child down to a leaf, always into the deepest grandchild.
  auto descend = [&](syb::node n, auto push) {
    while (n.isValid()) {
      push(n);
      n = tree->outdeg(n) > 0 ? deepestChild(tree, n, depth) : syb::node();
    }
  };
  descend(first, [&](syb::node n) { path.push_front(n); });
  descend(second, [&](syb::node n) { path.push_back(n); });
  return {path.begin(), path.end()};
}

}  // namespace

std::vector<syb::node> findLonguestMedialPath(syb::Graph* g, const std::set<syb::node>& outline) {
  return medialPath(g, outline);
}

std::vector<syb::node> findLonguestMedialPath(syb::Graph* g, const OutlineFlags& outline) {
  return medialPath(g, outline);
}

}  // namespace landweave
