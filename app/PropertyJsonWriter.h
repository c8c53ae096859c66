#pragma once
// The complete property dump of a laid-out tree.

#include <ostream>

#include "app/GraphBuilder.h"
#include "app/TreeData.h"

namespace landweave {

//! Writes {"nodes": [{"id", "parent", "name", "properties": {NAME: VALUE, ...}}, ...]}: one
//! entry per tree record in record order, with every node property of the input graph whose
//! value for that node differs from the property's default, by property name. A record that
//! stands for a folded chain also has "ids": the ids of the chain's nodes, top first.
void writePropertyJson(std::ostream& out, const TreeData& tree, const BuiltTree& built);

}  // namespace landweave
