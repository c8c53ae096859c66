// The whole command on small random trees. The bytes choose a tree (its shape, weights from 0
// to huge and tiny and "nan", names with quotes, separators, line breaks and non-ASCII
// letters), the format it is written in and the discretisation. The tree is written as that
// format, read back, checked against the grid estimate, laid out by the plug-in's layout and
// drawn as every kind of map, all in memory.

#include <cstddef>
#include <cstdint>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "app/GeoJsonWriter.h"
#include "app/GraphBuilder.h"
#include "app/GridEstimate.h"
#include "app/InputError.h"
#include "app/MapDataBuilder.h"
#include "app/PngWriter.h"
#include "app/PropertyJsonWriter.h"
#include "app/SvgWriter.h"
#include "app/TreeReader.h"
#include "app/TreeValidation.h"
#include "host/DataSet.h"
#include "maplayout/MapLayout.h"

namespace landweave {
namespace {

//! The input bytes, read one at a time; zeros once they run out.
class ByteSource {
 public:
  ByteSource(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  // The result lies in 0 to count - 1, and count must not be zero. A byte of 30 with a count of 24
  // gives 6. Since a used-up input keeps giving 0, even an empty one describes a complete tree.
  unsigned next(unsigned count) { return at_ < size_ ? data_[at_++] % count : 0; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

struct WeightText {
  const char* text;  //!< empty: no weight
  bool jsonNumber;   //!< whether JSON can hold it as a number
};

// The entries 1e400 and 1e-400 lie outside the range of a double but are still valid JSON number
// tokens, so they reach the reader unquoted. JSON has no token for nan or inf, so those are marked
// false and written as strings.
constexpr WeightText kWeights[] = {
    {"", false},     {"0", true},      {"1", true},         {"2.5", true},
    {"7", true},     {"1e-300", true}, {"1e-400", true},    {"1e300", true},
    {"1e308", true}, {"0.001", true},  {"123456789", true}, {"nan", false},
    {"inf", false},  {"-1", true},     {"1e400", true},     {"0", true},
};

const char* const kNames[] = {
    "a",          "",    "Zürich", "東京", "it's", "say \"hi\"", "a,b", "tab\there",
    "two\nlines", "x y", "(",      "é",    "🙂", "[c]",        ";",   "a_b",
};

// Parent and children describe the same links and must agree: the table and flat JSON writers
// follow parent, the nested writers follow children. A parent's index is lower than its child's,
// so there are no cycles.
struct FuzzNode {
  std::size_t parent = 0;  // the root's is itself
  std::string name;
  WeightText weight;
  std::vector<std::size_t> children;
};

//! The id of node `i`: "n" and its index.
std::string idOf(std::size_t i) {
  std::string id = "n";
  id += std::to_string(i);
  return id;
}

std::string csvField(const std::string& text) {
  std::string out = "\"";
  // Doubling the inner quotes keeps the field in one piece: say "hi" becomes "say ""hi""".
  // Delimiters and line breaks may then stay as they are, because the field is always quoted.
  // Going byte by byte is fine for UTF-8, where a quote byte never occurs inside a longer
  // character.
  for (const char c : text) out += c == '"' ? std::string("\"\"") : std::string(1, c);
  return out + "\"";
}

std::string delimited(const std::vector<FuzzNode>& nodes, char delimiter) {
  std::string text =
      std::string("id") + delimiter + "parent" + delimiter + "name" + delimiter + "size\n";
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    text += idOf(i);
    text += delimiter;
    // The root's parent field stays empty, though its parent index is 0, its own. Writing that
    // index would make the root its own parent.
    if (i > 0) text += idOf(nodes[i].parent);
    text += delimiter + csvField(nodes[i].name) + delimiter + nodes[i].weight.text + "\n";
  }
  return text;
}

std::string jsonWeight(const WeightText& weight) {
  if (weight.jsonNumber) return weight.text;
  // Dumping the text as a JSON string adds the quotes, so nan comes out as "nan". Callers leave
  // out the whole field when the weight is empty, so that case doesn't arrive here.
  return nlohmann::json(weight.text).dump();
}

// Writes the node and, by recursion, everything below it. Children have higher indices than their
// parent, so the recursion ends, at most 24 levels deep. No ids are written, since the nesting
// alone carries the structure.
std::string nestedJson(const std::vector<FuzzNode>& nodes, std::size_t at) {
  const FuzzNode& node = nodes[at];
  std::string text = "{\"name\": " + nlohmann::json(node.name).dump();
  if (*node.weight.text) text += ", \"size\": " + jsonWeight(node.weight);
  if (!node.children.empty()) {
    text += ", \"children\": [";
    for (std::size_t k = 0; k < node.children.size(); ++k) {
      if (k > 0) text += ", ";
      text += nestedJson(nodes, node.children[k]);
    }
    text += "]";
  }
  return text + "}";
}

std::string flatJson(const std::vector<FuzzNode>& nodes) {
  std::string text = "[";
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    text += i ? ",\n" : "\n";
    text += "{\"id\": ";
    text += nlohmann::json(idOf(i)).dump();
    text += ", \"parent\": ";
    // The root gets a JSON null as its parent, the counterpart of the empty field in the delimited
    // form.
    text += i ? nlohmann::json(idOf(nodes[i].parent)).dump() : std::string("null");
    text += ", \"name\": ";
    text += nlohmann::json(nodes[i].name).dump();
    if (*nodes[i].weight.text) {
      text += ", \"size\": ";
      text += jsonWeight(nodes[i].weight);
    }
    text += "}";
  }
  return text + "\n]\n";
}

std::string newickLabel(const std::string& name) {
  std::string out = "'";
  // Quotes are doubled as in Newick's quoted labels, so it's becomes 'it''s' and brackets, commas
  // or semicolons in a name don't end the label.
  for (const char c : name) out += c == '\'' ? std::string("''") : std::string(1, c);
  return out + "'";
}

// Children come before their parent's own label and length. A root named a with leaves "x y" of
// weight 1 and "(" of weight 2.5 gives ('x y':1,'(':2.5)'a'. A lone node without name or weight
// gives an empty string, leaving just the caller's semicolon.
std::string newick(const std::vector<FuzzNode>& nodes, std::size_t at) {
  const FuzzNode& node = nodes[at];
  std::string text;
  if (!node.children.empty()) {
    text += "(";
    for (std::size_t k = 0; k < node.children.size(); ++k) {
      if (k > 0) text += ',';
      text += newick(nodes, node.children[k]);
    }
    text += ")";
  }
  if (!node.name.empty()) text += newickLabel(node.name);
  if (*node.weight.text) {
    text += ':';
    text += node.weight.text;
  }
  return text;
}

//! Swallows what the layout prints to the standard streams while it lives.
class Silence {
 public:
  Silence() : out_(std::cout.rdbuf(&null_)), err_(std::cerr.rdbuf(&null_)) {}
  ~Silence() {
    std::cout.rdbuf(out_);
    std::cerr.rdbuf(err_);
  }
  Silence(const Silence&) = delete;
  Silence& operator=(const Silence&) = delete;

 private:
  class NullBuffer : public std::streambuf {
   protected:
    // Returning the character reports it as written, so the streams don't fall into an error state
    // that would outlast this object.
    int overflow(int c) override { return c; }
  };
  // Must stay declared before the two saved pointers: members are initialised in this order, and
  // the buffer has to exist before the constructor hands it to the streams.
  NullBuffer null_;
  std::streambuf* out_;
  std::streambuf* err_;
};

}  // namespace
}  // namespace landweave

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace landweave;
  // Comes first so that every way out of the function, early returns included, restores the
  // streams.
  const Silence silence;

  ByteSource bytes(data, size);
  // Gives 1 to 24 nodes, so a root always exists. The vector isn't resized afterwards.
  std::vector<FuzzNode> nodes(1 + bytes.next(24));
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    if (i > 0) {
      // Picks one of the nodes already made, from 0 to i - 1: for node 3 a byte of 7 gives parent
      // 1. The root uses up no byte here, as its parent stays 0.
      nodes[i].parent = bytes.next(static_cast<unsigned>(i));
      nodes[nodes[i].parent].children.push_back(i);
    }
    nodes[i].name = kNames[bytes.next(std::size(kNames))];
    nodes[i].weight = kWeights[bytes.next(std::size(kWeights))];
  }
  // Choices 4 and 5 write the same Newick text and differ only in the reading: 5 also names
  // branch-length as the weight field.
  const unsigned formatChoice = bytes.next(6);
  const int discretisation = 1 + static_cast<int>(bytes.next(40));

  std::string text;
  TreeFormat format = TreeFormat::Csv;
  ReadOptions options;
  switch (formatChoice) {
    case 0:
      text = delimited(nodes, ',');
      break;
    case 1:
      text = delimited(nodes, '\t');
      format = TreeFormat::Tsv;
      break;
    case 2:
      text = nestedJson(nodes, 0);
      format = TreeFormat::Json;
      break;
    case 3:
      text = flatJson(nodes);
      format = TreeFormat::Json;
      break;
    case 4:
      text = newick(nodes, 0) + ";";
      format = TreeFormat::Newick;
      break;
    default:
      text = newick(nodes, 0) + ";";
      format = TreeFormat::Newick;
      options.weightField = "branch-length";
  }

  TreeData tree;
  // Many generated trees are meant to be turned down, so an InputError is an ordinary end.
  // Exceptions of other types aren't caught and reach the fuzzer as a finding.
  try {
    std::istringstream in(text);
    tree = readTreeStream(in, "fuzz", format, options);
    validateTree(tree);
    // The estimate uses the discretisation that the layout is given below, so the check concerns
    // the same setting. It has to come before the layout, which would otherwise start on a grid
    // over the limit.
    checkGridFits(tree, estimateGrid(tree, discretisation, false), 512ull << 20);
  } catch (const InputError&) {
    return 0;
  }

  BuiltTree built = buildGraph(tree);
  syb::DataSet parameters;
  parameters.set("discretisation", discretisation);
  parameters.set("cleanup", true);
  // The context holds plain pointers to the graph and the parameters, so both are declared before
  // the layout and outlive it.
  syb::PluginContext context;
  context.graph = built.graph.get();
  context.dataSet = &parameters;
  MapLayout layout(&context);
  std::string message;
  // The run starts only if the check passes. A refusal by either one is an accepted outcome, and
  // there is no map to draw after it.
  if (!layout.check(message) || !layout.run()) return 0;

  // Reads the geometry off the graph that the layout has just filled in, so it must follow a
  // successful run.
  const MapData map = buildMapData(tree, built);
  // One stream takes all the outputs and its text isn't compared with anything. The writers are
  // tested for finishing without a crash or an exception.
  std::ostringstream sink;
  writePropertyJson(sink, tree, built);
  writeGeoJson(map, sink);
  writeSvg(map, sink);
  PngOptions png;
  png.width = 48;
  writePng(map, sink, png);
  return 0;
}
