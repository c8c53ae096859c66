#pragma once
// Leaf weights: subtree sums and the share nodes that give a leaf room in proportion to its
// weight.

#include <vector>

#include "host/Graph.h"
#include "host/Property.h"

namespace landweave {

//! Sets every inner node of the subtree of n to the sum of its children's values (leaves
//! keep theirs), children first.
void updateSize(syb::Graph* graph, syb::node n, syb::DoubleProperty* w);

//! The leaf weight step: sums the weights up the tree from `root`, copies the labels of
//! leaves to `leafLabels` and of inner nodes to `borderLabels`, and gives every leaf its
//! share nodes (new children in `tree`). Returns the share nodes in creation order.
std::vector<syb::node> addShareNodes(syb::Graph* tree, syb::node root, syb::DoubleProperty* w,
                                     int discretisation, const syb::StringProperty* labels,
                                     syb::StringProperty* leafLabels,
                                     syb::StringProperty* borderLabels);

//! How many share nodes a leaf of weight v gets, given the smallest and largest leaf weight:
//! none for a weight that is not a number.
int shareCount(double v, double min, double max, int discretisation);

}  // namespace landweave
