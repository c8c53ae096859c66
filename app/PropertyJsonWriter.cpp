/*
 * Streams a JSON document of the tree's records and their property values, piece by piece.
 * writePropertyJson walks the records and, for each, the graph's properties; writeNodeValue finds
 * a property's value type by trial, and writeIf passes the value to the matching writeValue
 * overload. Record i belongs to node i of `built.nodes`, so `built` must come from the same tree,
 * with at least as many nodes as there are records.
 */
#include "app/PropertyJsonWriter.h"

#include <string>
#include <vector>

#include "app/JsonText.h"
#include "host/Property.h"

namespace landweave {

namespace {

void writeValue(std::ostream& out, const syb::Coord& c) {
  out << '[';
  writeJsonNumber(out, c.x);
  out << ',';
  writeJsonNumber(out, c.y);
  out << ',';
  writeJsonNumber(out, c.z);
  out << ']';
}
void writeValue(std::ostream& out, const syb::Size& s) {
  writeValue(out, syb::Coord(s.width, s.height, s.depth));
}
void writeValue(std::ostream& out, const std::string& s) { writeJsonString(out, s); }
void writeValue(std::ostream& out, bool b) { out << (b ? "true" : "false"); }
void writeValue(std::ostream& out, int i) { out << i; }
void writeValue(std::ostream& out, double d) { writeJsonNumber(out, d); }
template <typename T>
void writeValue(std::ostream& out, const std::vector<T>& values) {
  out << '[';
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (i) out << ',';
    // The cast gives a plain T even where std::vector<bool> hands out a proxy object, so that the
    // bool overload is chosen.
    writeValue(out, static_cast<T>(values[i]));
  }
  out << ']';
}

//! Writes the value of n when `property` is an AbstractProperty<T>; false otherwise.
template <typename T>
bool writeIf(std::ostream& out, const syb::PropertyInterface* property, syb::node n) {
  // The cast gives null for a property of another value type, which lets the caller try the next
  // one.
  const auto* typed = dynamic_cast<const syb::AbstractProperty<T>*>(property);
  if (!typed) return false;
  writeValue(out, typed->getNodeValue(n));
  return true;
}

// The chain stops at the first type that fits. If none does, its last operand writes null, so the
// property's name is still followed by a value.
void writeNodeValue(std::ostream& out, const syb::PropertyInterface* p, syb::node n) {
  writeIf<syb::Coord>(out, p, n) || writeIf<syb::Size>(out, p, n) ||
      writeIf<std::string>(out, p, n) || writeIf<bool>(out, p, n) || writeIf<int>(out, p, n) ||
      writeIf<double>(out, p, n) || writeIf<std::vector<syb::Coord>>(out, p, n) ||
      writeIf<std::vector<double>>(out, p, n) || writeIf<std::vector<bool>>(out, p, n) ||
      (out << "null");
}

}  // namespace

void writePropertyJson(std::ostream& out, const TreeData& tree, const BuiltTree& built) {
  const syb::Graph* g = built.graph.get();
  // Collected once before the loop, as the same list serves every record.
  std::vector<std::pair<std::string, const syb::PropertyInterface*>> properties;
  for (const std::string& name : g->getLocalPropertyNames())
    properties.emplace_back(name, g->getProperty(name));

  out << "{\"nodes\":[";
  for (std::size_t i = 0; i < tree.records.size(); ++i) {
    const TreeRecord& record = tree.records[i];
    const syb::node n = built.nodes[i];
    // The separator comes before each record, so no comma follows the last one, and an empty tree
    // still gives a valid empty array.
    out << (i ? ",\n" : "\n") << "{\"id\":";
    writeJsonString(out, record.id);
    out << ",\"parent\":";
    if (record.parent) {
      writeJsonString(out, *record.parent);
    } else {
      out << "null";
    }
    out << ",\"name\":";
    // A missing name becomes null, which keeps it distinct from an empty one, written as "".
    if (record.hasName) {
      writeJsonString(out, record.name);
    } else {
      out << "null";
    }
    // `foldedIds` may be shorter than the records, even empty, so the index is tested first.
    if (i < tree.foldedIds.size() && !tree.foldedIds[i].empty()) {
      out << ",\"ids\":[";
      for (std::size_t k = 0; k < tree.foldedIds[i].size(); ++k) {
        if (k) out << ',';
        writeJsonString(out, tree.foldedIds[i][k]);
      }
      out << ']';
    }
    out << ",\"properties\":{";
    // A flag is needed instead of an index, because properties with default values are skipped and
    // the first one written may be any of them.
    bool first = true;
    for (const auto& [name, property] : properties) {
      if (property->nodeValueIsDefault(n)) continue;
      if (!first) out << ',';
      first = false;
      writeJsonString(out, name);
      out << ':';
      writeNodeValue(out, property, n);
    }
    out << "}}";
  }
  out << "\n]}\n";
}

}  // namespace landweave
