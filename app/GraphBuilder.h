#pragma once
// Turns tree records into a host graph the layout can run on.

#include <memory>
#include <vector>

#include "app/TreeData.h"
#include "host/Graph.h"

namespace landweave {

struct BuiltTree {
  std::unique_ptr<syb::Graph> graph;
  //! The graph node of each record, in record order.
  std::vector<syb::node> nodes;
};

//! One node per record in record order, an edge parent -> child for every record with a
//! parent, added in record order; names become "viewLabel" and weights the DoubleProperty
//! "size". The records must have passed validateTree.
BuiltTree buildGraph(const TreeData& tree);

}  // namespace landweave
