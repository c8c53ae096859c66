/*
 * Builds the graph in two passes over the records, nodes with their properties first and edges
 * second, with a map from id to node linking them.
 */
#include "app/GraphBuilder.h"

#include <unordered_map>

#include "host/Property.h"

namespace landweave {

BuiltTree buildGraph(const TreeData& tree) {
  BuiltTree built;
  built.graph.reset(syb::newGraph());
  syb::Graph* g = built.graph.get();
  auto* labels = g->getProperty<syb::StringProperty>("viewLabel");
  auto* sizes = g->getProperty<syb::DoubleProperty>("size");

  std::unordered_map<std::string, syb::node> byId;
  byId.reserve(tree.records.size());
  built.nodes.reserve(tree.records.size());
  for (std::size_t i = 0; i < tree.records.size(); ++i) {
    const TreeRecord& record = tree.records[i];
    const syb::node n = g->addNode();
    built.nodes.push_back(n);
    byId.emplace(record.id, n);
    if (record.hasName) labels->setNodeValue(n, record.name);
    if (record.weight) sizes->setNodeValue(n, *record.weight);
  }
  // A record may name a parent that comes later, so edges wait until every node exists.
  for (std::size_t i = 0; i < tree.records.size(); ++i) {
    const TreeRecord& record = tree.records[i];
    // An unknown parent id makes at throw std::out_of_range.
    if (record.parent) g->addEdge(byId.at(*record.parent), built.nodes[i]);
  }
  return built;
}

}  // namespace landweave
