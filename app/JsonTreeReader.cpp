#include "app/JsonTreeReader.h"

#include <algorithm>
#include <cmath>
#include <nlohmann/json.hpp>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "app/InputError.h"
#include "app/MessageText.h"
#include "app/NumberText.h"
#include "app/SourceText.h"

namespace landweave {

namespace {

using Json = nlohmann::ordered_json;

//! The lines of the opening brackets of all objects and arrays, in document order. Also refuses
//! nesting deeper than maxJsonNesting before the parser sees it. Brackets inside strings are
//! skipped; syntax errors are left to the parser.
std::vector<std::size_t> containerLines(std::string_view text, const std::string& source) {
  std::vector<std::size_t> lines;
  std::size_t line = 1;
  std::size_t lineStart = 0;
  std::size_t depth = 0;
  bool inString = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\n') {
      ++line;
      lineStart = i + 1;
    }
    if (inString) {
      if (c == '\\') {
        ++i;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
    } else if (c == '{' || c == '[') {
      if (++depth > maxJsonNesting) {
        throw InputError(source, line, i - lineStart + 1,
                         "nesting deeper than " + std::to_string(maxJsonNesting) + " levels");
      }
      lines.push_back(line);
    } else if ((c == '}' || c == ']') && depth > 0) {
      --depth;
    }
  }
  return lines;
}

//! "[json.exception.parse_error.101] parse error at line 1, column 5: syntax error while
//! parsing value - invalid literal; last read: 'x'; expected end of input" -> "syntax error
//! while parsing value - invalid literal; expected end of input": the position is reported
//! apart, and the parser's "last read" text can span lines.
std::string parserMessage(const nlohmann::json::parse_error& error) {
  std::string text = error.what();
  const std::size_t columnAt = text.find("column ");
  const std::size_t colon = text.find(": ", columnAt == std::string::npos ? 0 : columnAt);
  if (colon != std::string::npos) text.erase(0, colon + 2);
  const std::string lastRead = "; last read: '";
  const std::size_t from = text.find(lastRead);
  if (from != std::string::npos) {
    std::size_t to = text.find("'; ", from + lastRead.size());
    if (to == std::string::npos) to = text.rfind('\'');
    if (to != std::string::npos && to >= from + lastRead.size()) text.erase(from, to + 1 - from);
  }
  return text;
}

//! A number token of a JSON text and the key whose value it is (empty in arrays).
struct NumberToken {
  std::size_t offset = 0;
  std::string_view text;
  std::string_view key;
};

//! Where the JSON number that starts at `at` ends, as the parser reads it: an optional minus,
//! digits, an optional fraction, an optional exponent.
std::size_t numberEnd(std::string_view text, std::size_t at) {
  const auto digits = [&] {
    while (at < text.size() && text[at] >= '0' && text[at] <= '9') ++at;
  };
  if (text[at] == '-') ++at;
  digits();
  if (at < text.size() && text[at] == '.') {
    ++at;
    digits();
  }
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    ++at;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) ++at;
    digits();
  }
  return at;
}

//! The first number of the document too large for a double. The parser refuses it without
//! saying where; a walk over the tokens outside strings finds it.
std::optional<NumberToken> firstOverflowingNumber(std::string_view text) {
  std::string_view lastString;
  std::string_view key;
  char previous = 0;  // the last structural character or 's' after a string
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '"') {
      const std::size_t start = ++i;
      while (i < text.size() && text[i] != '"') i += text[i] == '\\' ? 2 : 1;
      lastString = text.substr(start, std::min(i, text.size()) - start);
      previous = 's';
    } else if (c == ':') {
      key = previous == 's' ? lastString : std::string_view();
      previous = c;
    } else if (c == '-' || (c >= '0' && c <= '9')) {
      const std::size_t end = numberEnd(text, i);
      NumberToken token{i, text.substr(i, end - i), previous == ':' ? key : std::string_view()};
      if (readNumber(token.text).fault == NumberFault::OutOfRange) return token;
      i = end - 1;
      previous = 'n';
    } else if (c != ' ' && c != '\t' && c != '\n' && c != '\r') {
      previous = c;
    }
  }
  return std::nullopt;
}

Json parseJson(const std::string& text, const std::string& source, const ReadOptions& options) {
  try {
    return Json::parse(text);
  } catch (const nlohmann::json::parse_error& error) {
    // `byte` counts the characters read, the offending one included.
    const std::size_t offset = error.byte > 0 ? error.byte - 1 : 0;
    const TextPosition at = positionAt(text, offset);
    throw InputError(source, at.line, at.column, parserMessage(error));
  } catch (const nlohmann::json::out_of_range&) {
    // 406: a number beyond what a double holds.
    const std::optional<NumberToken> number = firstOverflowingNumber(text);
    if (!number) throw InputError(source, 0, 0, "a number is out of range");
    const bool weight = options.weightField.empty()
                            ? number->key == "size" || number->key == "value"
                            : number->key == options.weightField;
    const TextPosition at = positionAt(text, number->offset);
    throw InputError(
        source, at.line, at.column,
        numberFaultMessage(weight ? "weight" : "number", number->text, NumberFault::OutOfRange));
  }
}

//! Reads the fields of node objects, knowing the line of every object of the document.
class FieldReader {
 public:
  FieldReader(const Json& document, std::vector<std::size_t> lines, const std::string& source,
              const ReadOptions& options)
      : source_(source), options_(options) {
    // Objects and arrays in document order line up with their opening brackets. Should they
    // not (duplicate keys drop values), records get no line rather than a wrong one.
    std::vector<const Json*> containers;
    std::vector<const Json*> stack{&document};
    while (!stack.empty()) {
      const Json* value = stack.back();
      stack.pop_back();
      if (!value->is_structured()) continue;
      containers.push_back(value);
      if (value->is_object()) {
        for (auto member = value->rbegin(); member != value->rend(); ++member) {
          stack.push_back(&member.value());
        }
      } else {
        for (auto element = value->rbegin(); element != value->rend(); ++element) {
          stack.push_back(&*element);
        }
      }
    }
    if (containers.size() != lines.size()) return;
    lineOf_.reserve(containers.size());
    for (std::size_t i = 0; i < containers.size(); ++i) lineOf_.emplace(containers[i], lines[i]);
  }

  std::size_t lineOf(const Json& value) const {
    const auto found = lineOf_.find(&value);
    return found == lineOf_.end() ? 0 : found->second;
  }

  [[noreturn]] void fail(const Json& at, const std::string& message) const {
    throw InputError(source_, lineOf(at), 0, message);
  }

  //! Fills everything but id and parent from `node`.
  void readCommon(const Json& node, TreeRecord& record) const {
    record.line = lineOf(node);
    if (const auto name = node.find("name"); name != node.end() && !name->is_null()) {
      if (name->is_string()) {
        record.name = name->get<std::string>();
      } else if (name->is_number()) {
        record.name = name->dump();
      } else {
        fail(node, "name is not a string");
      }
      record.hasName = !record.name.empty();
    }
    record.weight = weight(node);
  }

  //! Whether some node read so far has the weight field, even as null.
  bool weightFieldSeen() const { return weightFieldSeen_; }

  //! The id or parent field `key` as text; nothing when absent or null.
  std::optional<std::string> idField(const Json& node, const char* key) const {
    const auto field = node.find(key);
    if (field == node.end() || field->is_null()) return std::nullopt;
    if (field->is_string()) return field->get<std::string>();
    if (field->is_number_integer()) return field->dump();
    fail(node, std::string(key) + " is not a string or an integer");
  }

 private:
  std::optional<double> weight(const Json& node) const {
    auto field = node.end();
    if (!options_.weightField.empty()) {
      field = node.find(options_.weightField);
    } else {
      field = node.find("size");
      if (field == node.end()) field = node.find("value");
    }
    if (field == node.end()) return std::nullopt;
    weightFieldSeen_ = true;
    if (field->is_null()) return std::nullopt;
    if (!field->is_number()) {
      fail(node, notANumberMessage(field->is_string() ? field->get<std::string>() : field->dump()));
    }
    const double value = field->get<double>();
    if (!std::isfinite(value)) fail(node, notANumberMessage(field->dump()));
    if (value < 0) fail(node, negativeWeightMessage(field->dump()));
    return value;
  }

  const std::string& source_;
  const ReadOptions& options_;
  std::unordered_map<const Json*, std::size_t> lineOf_;
  mutable bool weightFieldSeen_ = false;
};

void readNested(const Json& root, const FieldReader& fields, TreeData& tree) {
  struct Pending {
    const Json* node;
    std::string path;  // child indices from the root: the generated id
    std::optional<std::string> parent;
  };
  std::vector<Pending> stack;
  stack.push_back({&root, "0", std::nullopt});
  while (!stack.empty()) {
    Pending at = std::move(stack.back());
    stack.pop_back();
    const Json& node = *at.node;
    TreeRecord record;
    record.id = fields.idField(node, "id").value_or(at.path);
    record.parent = std::move(at.parent);
    fields.readCommon(node, record);
    const std::string id = record.id;
    tree.records.push_back(std::move(record));

    const auto children = node.find("children");
    if (children == node.end() || children->is_null()) continue;
    if (!children->is_array()) fields.fail(node, "children is not an array");
    for (std::size_t k = children->size(); k > 0; --k) {
      const Json& child = (*children)[k - 1];
      if (!child.is_object())
        fields.fail(*children, "child " + std::to_string(k - 1) + " is not an object");
      stack.push_back({&child, at.path + '.' + std::to_string(k - 1), id});
    }
  }
}

void readFlat(const Json& array, const FieldReader& fields, TreeData& tree) {
  tree.records.reserve(array.size());
  for (std::size_t k = 0; k < array.size(); ++k) {
    const Json& node = array[k];
    if (!node.is_object()) fields.fail(array, "element " + std::to_string(k) + " is not an object");
    TreeRecord record;
    std::optional<std::string> id = fields.idField(node, "id");
    if (!id) fields.fail(node, "missing id");
    record.id = std::move(*id);
    record.parent = fields.idField(node, "parent");
    fields.readCommon(node, record);
    tree.records.push_back(std::move(record));
  }
}

}  // namespace

TreeData readJsonTree(std::istream& in, const std::string& sourceName, const ReadOptions& options) {
  const std::string text = readAll(in, sourceName);
  std::vector<std::size_t> lines = containerLines(text, sourceName);
  const Json document = parseJson(text, sourceName, options);
  const FieldReader fields(document, std::move(lines), sourceName, options);

  TreeData tree;
  tree.source = sourceName;
  if (document.is_object()) {
    readNested(document, fields, tree);
  } else if (document.is_array()) {
    readFlat(document, fields, tree);
  } else {
    throw InputError(sourceName, 1, 0, "expected an object (nested tree) or an array (flat list)");
  }
  // A weight field asked for by name must exist somewhere, or the misspelt name would weigh
  // every leaf 0 without a word.
  if (!options.weightField.empty() && !fields.weightFieldSeen()) {
    throw InputError(sourceName, 0, 0,
                     "no node has the weight field " + inQuotes(options.weightField));
  }
  return tree;
}

}  // namespace landweave
