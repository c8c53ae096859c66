/*
 * Reads delimited text into tree records in one forward pass over the whole input held in memory.
 * The scanner cuts out one record at a time into a reused field list, the first record fixes which
 * column holds what, and each later one becomes a TreeRecord. The scanner's position, line number
 * and line start move together, so that errors can point at a place. Ids and parents are copied as
 * text; whether they form a tree is not checked here.
 */
#include "app/CsvReader.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "app/InputError.h"
#include "app/NumberText.h"
#include "app/SourceText.h"

namespace landweave {

namespace {

// One value with its quotes removed; line and column count from 1, the column in bytes.
struct Field {
  std::string text;
  std::size_t line = 0;
  std::size_t column = 0;
};

//! Splits delimited text into records of fields, keeping the line and column where each field
//! starts so that line breaks inside quotes still give the right line numbers.
class CsvScanner {
 public:
  // Keeps a view of the text and a reference to the source name, so both must outlive the scanner.
  CsvScanner(std::string_view text, char delimiter, const std::string& source)
      : text_(text), delimiter_(delimiter), source_(source) {
    // Moving lineStart_ along with pos_ leaves the first field at column 1.
    if (text_.substr(0, 3) == "\xEF\xBB\xBF") pos_ = lineStart_ = 3;  // a UTF-8 byte order mark
  }

  //! The next non-blank record into `fields` (resized to its field count); false at the end.
  bool next(std::vector<Field>& fields, std::size_t& count) {
    skipBlankLines();
    if (pos_ >= text_.size()) return false;
    count = 0;
    while (true) {
      // The list grows but does not shrink, so that its strings are reused; entries from `count`
      // on may hold text of an earlier record, and callers must go by `count`.
      if (count == fields.size()) fields.emplace_back();
      Field& field = fields[count++];
      field.text.clear();
      field.line = line_;
      field.column = pos_ - lineStart_ + 1;
      if (pos_ < text_.size() && text_[pos_] == '"') {
        readQuoted(field);
      } else {
        readPlain(field);
      }
      // A delimiter at the very end of a line or of the text still opens one more, empty field:
      // "a," gives two fields.
      if (pos_ < text_.size() && text_[pos_] == delimiter_) {
        ++pos_;
        continue;
      }
      endLine();
      return true;
    }
  }

 private:
  // A carriage return ends the line just before a line feed or at the end of the text; elsewhere
  // it is ordinary field text.
  bool atLineEnd() const {
    if (pos_ >= text_.size() || text_[pos_] == '\n') return true;
    return text_[pos_] == '\r' && (pos_ + 1 == text_.size() || text_[pos_ + 1] == '\n');
  }

  void endLine() {
    if (pos_ < text_.size() && text_[pos_] == '\r') ++pos_;
    // newLine needs the position of the line feed itself, hence the increment after the value is
    // passed.
    if (pos_ < text_.size() && text_[pos_] == '\n') newLine(pos_++);
  }

  void newLine(std::size_t breakAt) {
    ++line_;
    lineStart_ = breakAt + 1;
  }

  // A line holding just spaces is not blank: it is read as a record with one field.
  void skipBlankLines() {
    while (pos_ < text_.size() && atLineEnd()) endLine();
  }

  void readPlain(Field& field) {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && text_[pos_] != delimiter_ && !atLineEnd()) ++pos_;
    field.text.assign(text_.substr(start, pos_ - start));
  }

  void readQuoted(Field& field) {
    // The opening place is kept because an unterminated quote is noticed at the end of the text,
    // perhaps many lines further on.
    const std::size_t openLine = line_;
    const std::size_t openColumn = pos_ - lineStart_ + 1;
    ++pos_;
    while (true) {
      if (pos_ >= text_.size())
        throw InputError(source_, openLine, openColumn, "unterminated quote");
      const char c = text_[pos_];
      if (c == '"') {
        // A doubled quote stands for one, so "a""b" in quotes reads as a"b; this has to be tested
        // before taking the quote as the closing one.
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '"') {
          field.text += '"';
          pos_ += 2;
          continue;
        }
        ++pos_;
        break;
      }
      // The break stays part of the field, but the line count must follow it or later errors would
      // point too high.
      if (c == '\n') newLine(pos_);
      field.text += c;
      ++pos_;
    }
    if (pos_ < text_.size() && text_[pos_] != delimiter_ && !atLineEnd()) {
      throw InputError(source_, line_, pos_ - lineStart_ + 1, "text after closing quote");
    }
  }

  std::string_view text_;
  char delimiter_;
  const std::string& source_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t lineStart_ = 0;
};

// Used for header names and weights; ids, parents and names keep their surrounding blanks.
std::string_view trimmed(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t'; };
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

constexpr std::size_t absent = static_cast<std::size_t>(-1);

struct Columns {
  std::size_t id = absent;
  std::size_t parent = absent;
  std::size_t name = absent;
  std::size_t weight = absent;
  std::size_t count = 0;
};

Columns findColumns(const std::vector<Field>& header, std::size_t count, const std::string& source,
                    const ReadOptions& options) {
  const auto find = [&](std::string_view name) {
    // With a repeated header name the first column wins.
    for (std::size_t i = 0; i < count; ++i) {
      if (trimmed(header[i].text) == name) return i;
    }
    return absent;
  };
  const auto require = [&](const std::string& name) {
    const std::size_t at = find(name);
    if (at == absent) throw InputError(source, header[0].line, 0, "missing column '" + name + "'");
    return at;
  };
  Columns columns;
  columns.count = count;
  columns.id = require(options.idColumn);
  columns.parent = require(options.parentColumn);
  columns.name = find(options.nameColumn);
  // weightColumn takes precedence over weightField, and a column asked for by either must exist.
  // With neither set, "size" and then "value" are tried, and having no weights is accepted.
  const std::string& wanted =
      !options.weightColumn.empty() ? options.weightColumn : options.weightField;
  if (!wanted.empty()) {
    columns.weight = require(wanted);
  } else {
    columns.weight = find("size");
    if (columns.weight == absent) columns.weight = find("value");
  }
  return columns;
}

// A blank field means no weight, which stays distinct from a weight of 0.
std::optional<double> readWeight(const Field& field, const std::string& source) {
  const std::string_view text = trimmed(field.text);
  if (text.empty()) return std::nullopt;
  const NumberReading weight = readNumber(text);
  if (weight.fault != NumberFault::None) {
    throw InputError(source, field.line, field.column,
                     numberFaultMessage("weight", text, weight.fault));
  }
  if (weight.value < 0) {
    throw InputError(source, field.line, field.column, negativeWeightMessage(text));
  }
  return weight.value;
}

}  // namespace

TreeData readCsv(std::istream& in, const std::string& sourceName, const ReadOptions& options,
                 char delimiter) {
  const std::string text = readAll(in, sourceName);
  CsvScanner scanner(text, delimiter, sourceName);
  TreeData tree;
  tree.source = sourceName;

  std::vector<Field> fields;
  std::size_t count = 0;
  if (!scanner.next(fields, count)) throw InputError(sourceName, 0, 0, "missing header row");
  const Columns columns = findColumns(fields, count, sourceName, options);

  while (scanner.next(fields, count)) {
    // Column indexes come from the header, so this equal count is what makes them valid for the
    // lookups below.
    if (count != columns.count) {
      throw InputError(
          sourceName, fields[0].line, 0,
          "expected " + std::to_string(columns.count) + " fields, found " + std::to_string(count));
    }
    TreeRecord record;
    record.line = fields[0].line;
    const Field& id = fields[columns.id];
    if (id.text.empty()) throw InputError(sourceName, id.line, id.column, "empty id");
    record.id = id.text;
    if (!fields[columns.parent].text.empty()) record.parent = fields[columns.parent].text;
    if (columns.name != absent && !fields[columns.name].text.empty()) {
      record.name = fields[columns.name].text;
      record.hasName = true;
    }
    if (columns.weight != absent) record.weight = readWeight(fields[columns.weight], sourceName);
    tree.records.push_back(std::move(record));
  }
  return tree;
}

TreeData readTsv(std::istream& in, const std::string& sourceName, const ReadOptions& options) {
  return readCsv(in, sourceName, options, '\t');
}

}  // namespace landweave
