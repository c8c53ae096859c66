#pragma once
// The property dump of a laid-out tree: every property, or the ones asked for.

#include <ostream>
#include <string>
#include <vector>

#include "app/GraphBuilder.h"
#include "app/StepProgress.h"
#include "app/TreeData.h"

namespace landweave {

struct PropertyJsonOptions {
  //! The properties to write, by name; empty for all of them.
  std::vector<std::string> properties;
  StepProgress progress;
};

//! The names among `names` that are no node property of the built graph, in their order.
std::vector<std::string> missingProperties(const BuiltTree& built,
                                           const std::vector<std::string>& names);

//! Writes {"nodes": [{"id", "parent", "name", "properties": {NAME: VALUE, ...}}, ...]}: one
//! entry per tree record in record order, with every chosen node property of the input graph
//! whose value for that node differs from the property's default, by property name. A record that
//! stands for a folded chain also has "ids": the ids of the chain's nodes, top first.
void writePropertyJson(std::ostream& out, const TreeData& tree, const BuiltTree& built,
                       const PropertyJsonOptions& options = {});

}  // namespace landweave
