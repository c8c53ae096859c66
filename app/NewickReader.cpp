/*
 * Turns Newick text into a flat list of tree records in three steps. The scanner cuts the text
 * into tokens that carry their position, the parser builds nodes that point to their parent by
 * index, and readNewick converts the nodes to records and settles the leaf weights. The parser
 * keeps the open parentheses on a stack of its own instead of recursing. Faults are thrown as
 * InputError at the place where the offending token, parenthesis or leaf began, or at the end of
 * the text when the ';' is missing.
 */
#include "app/NewickReader.h"

#include <cstddef>
#include <optional>
#include <string_view>
#include <vector>

#include "app/InputError.h"
#include "app/MessageText.h"
#include "app/NumberText.h"
#include "app/SourceText.h"

namespace landweave {

namespace {

enum class TokenKind { Open, Close, Comma, Colon, Semicolon, Label, End };

struct Token {
  TokenKind kind = TokenKind::End;
  std::string text;  // the label, unquoted; for other kinds empty
  std::size_t line = 0;
  std::size_t column = 0;
};

// These characters end an unquoted label or a branch length. The quote and brackets are among
// them, so a comment may follow a label directly, as in "a[x]:1".
bool isDelimiter(char c) {
  switch (c) {
    case '(':
    case ')':
    case ',':
    case ':':
    case ';':
    case '[':
    case ']':
    case '\'':
    case ' ':
    case '\t':
    case '\n':
    case '\r':
      return true;
    default:
      return false;
  }
}

//! Splits Newick text into tokens, skipping blanks and comments.
class NewickScanner {
 public:
  // Both the text and the source name are held by reference, so they must outlive the scanner.
  NewickScanner(std::string_view text, const std::string& source) : text_(text), source_(source) {}

  std::size_t line() const { return line_; }
  // Counted from 1 and in bytes, so a multi-byte UTF-8 character advances it by more than one.
  std::size_t column() const { return pos_ - lineStart_ + 1; }

  Token next() {
    skipBlanksAndComments();
    Token token;
    // The position is taken after blanks and comments are skipped, so that messages point at the
    // token itself.
    token.line = line_;
    token.column = column();
    // The default kind is End, and pos_ stays put, so further calls at the end of the text return
    // End again.
    if (pos_ >= text_.size()) return token;
    const char c = text_[pos_];
    switch (c) {
      case '(':
        token.kind = TokenKind::Open;
        break;
      case ')':
        token.kind = TokenKind::Close;
        break;
      case ',':
        token.kind = TokenKind::Comma;
        break;
      case ':':
        token.kind = TokenKind::Colon;
        break;
      case ';':
        token.kind = TokenKind::Semicolon;
        break;
      case ']':
        throw InputError(source_, token.line, token.column, "unexpected ']'");
      case '\'':
        token.kind = TokenKind::Label;
        readQuoted(token);
        return token;
      default:
        token.kind = TokenKind::Label;
        // The character at pos_ is no delimiter here, so at least one is consumed and the scanner
        // moves on.
        readPlain(token.text);
        for (char& ch : token.text) {
          if (ch == '_') ch = ' ';
        }
        return token;
    }
    ++pos_;
    return token;
  }

  //! The unquoted text that follows (a branch length), without the '_' translation.
  std::string nextWord(std::size_t& line, std::size_t& column) {
    skipBlanksAndComments();
    line = line_;
    column = this->column();
    std::string word;
    readPlain(word);
    return word;
  }

 private:
  void skipBlanksAndComments() {
    while (pos_ < text_.size()) {
      const char c = text_[pos_];
      if (c == '\n') {
        ++line_;
        // lineStart_ must move with line_ wherever a line break is consumed, here and inside
        // comments and quoted labels, or later columns would be wrong.
        lineStart_ = ++pos_;
      } else if (c == ' ' || c == '\t' || c == '\r') {
        ++pos_;
      } else if (c == '[') {
        skipComment();
      } else {
        return;
      }
    }
  }

  // Comments do not nest: the first ']' closes. The opening position is saved because by the time
  // the missing ']' is noticed, the scanner is at the end of the text.
  void skipComment() {
    const std::size_t openLine = line_;
    const std::size_t openColumn = column();
    for (++pos_; pos_ < text_.size() && text_[pos_] != ']'; ++pos_) {
      if (text_[pos_] == '\n') {
        ++line_;
        lineStart_ = pos_ + 1;
      }
    }
    if (pos_ >= text_.size())
      throw InputError(source_, openLine, openColumn, "unterminated comment");
    ++pos_;
  }

  void readPlain(std::string& out) {
    const std::size_t start = pos_;
    while (pos_ < text_.size() && !isDelimiter(text_[pos_])) ++pos_;
    out.assign(text_.substr(start, pos_ - start));
  }

  void readQuoted(Token& token) {
    for (++pos_;; ++pos_) {
      if (pos_ >= text_.size()) {
        throw InputError(source_, token.line, token.column, "unterminated quoted label");
      }
      const char c = text_[pos_];
      if (c == '\'') {
        // A doubled quote stands for one: 'it''s' yields it's. The extra step skips the second
        // quote, which would otherwise close the label.
        if (pos_ + 1 < text_.size() && text_[pos_ + 1] == '\'') {
          token.text += '\'';
          ++pos_;
          continue;
        }
        ++pos_;
        return;
      }
      if (c == '\n') {
        ++line_;
        lineStart_ = pos_ + 1;
      }
      token.text += c;
    }
  }

  std::string_view text_;
  const std::string& source_;
  std::size_t pos_ = 0;
  std::size_t line_ = 1;
  std::size_t lineStart_ = 0;
};

//! A node as the parser builds it; turned into records at the end.
struct Node {
  std::size_t parent = static_cast<std::size_t>(-1);
  std::size_t line = 0;
  std::size_t column = 0;
  bool inner = false;
  // Kept apart from the text because a quoted label may be empty, and a second label after '' must
  // still be refused.
  bool labelled = false;
  std::string label;
  std::optional<double> length;
  // The length as written, for quoting in a message after parsing.
  std::string lengthText;
};

// Serves one text only, since parse() moves the nodes out.
class NewickParser {
 public:
  NewickParser(std::string_view text, const std::string& source)
      : scanner_(text, source), source_(source) {}

  // For "(a,b)c;" the '(' adds node 0, a and b become nodes 1 and 2 with parent 0, and ')' makes
  // node 0 current again, so that c labels it.
  std::vector<Node> parse() {
    // Between subtrees we expect a subtree; after one, its label, length or a separator.
    bool expectSubtree = true;
    std::size_t last = none;
    while (true) {
      Token token = scanner_.next();
      if (expectSubtree) {
        if (token.kind == TokenKind::Open) {
          open_.push_back(add(token, true));
          continue;
        }
        if (token.kind == TokenKind::End) break;  // reported below as a missing ';'
        // An empty leaf: the token that follows belongs to it.
        last = add(token, false);
        expectSubtree = false;
      }
      switch (token.kind) {
        case TokenKind::Label:
          if (nodes_[last].labelled) fail(token, "unexpected label " + inQuotes(token.text));
          nodes_[last].label = std::move(token.text);
          nodes_[last].labelled = true;
          break;
        case TokenKind::Colon:
          readLength(nodes_[last]);
          break;
        case TokenKind::Comma:
          if (open_.empty()) fail(token, "',' outside parentheses");
          expectSubtree = true;
          break;
        case TokenKind::Close:
          if (open_.empty()) fail(token, "unbalanced parentheses: unmatched ')'");
          // The closed node becomes the current one, because a label or length after ')' belongs
          // to it.
          last = open_.back();
          open_.pop_back();
          break;
        case TokenKind::Open:
          fail(token, "unexpected '('");
        case TokenKind::Semicolon:
          if (!open_.empty()) unclosed();
          finish();
          return std::move(nodes_);
        case TokenKind::End:
          break;
      }
      // The break in the switch leaves only the switch; this one leaves the loop.
      if (token.kind == TokenKind::End) break;
    }
    if (!open_.empty()) unclosed();
    throw InputError(source_, scanner_.line(), scanner_.column(), "missing ';'");
  }

 private:
  static constexpr std::size_t none = static_cast<std::size_t>(-1);

  [[noreturn]] void fail(const Token& token, const std::string& message) const {
    throw InputError(source_, token.line, token.column, message);
  }

  [[noreturn]] void unclosed() const {
    // The innermost parenthesis still open is reported: "((a,b);" points at column 1, since the
    // second '(' was closed.
    const Node& node = nodes_[open_.back()];
    throw InputError(source_, node.line, node.column, "unbalanced parentheses: '(' not closed");
  }

  std::size_t add(const Token& token, bool inner) {
    Node node;
    // The parent is the top of the stack, so an inner node must be added before it is pushed
    // itself. A parent's index is therefore lower than its children's.
    node.parent = open_.empty() ? none : open_.back();
    node.line = token.line;
    node.column = token.column;
    node.inner = inner;
    nodes_.push_back(std::move(node));
    return nodes_.size() - 1;
  }

  void readLength(Node& node) {
    std::size_t line = 0;
    std::size_t column = 0;
    std::string word = scanner_.nextWord(line, column);
    // Checked after the word is read, so that the message points at the second length and not at
    // its colon.
    if (node.length) throw InputError(source_, line, column, "second branch length");
    const NumberReading length = readNumber(word);
    if (length.fault == NumberFault::NotANumber)
      throw InputError(source_, line, column, "bad branch length " + inQuotes(word));
    if (length.fault != NumberFault::None)
      throw InputError(source_, line, column,
                       numberFaultMessage("branch length", word, length.fault));
    node.length = length.value;
    node.lengthText = std::move(word);
  }

  //! Only blanks and comments may follow the ';'.
  void finish() {
    const Token after = scanner_.next();
    if (after.kind != TokenKind::End) fail(after, "text after ';'");
  }

  NewickScanner scanner_;
  const std::string& source_;
  std::vector<Node> nodes_;
  std::vector<std::size_t> open_;
};

}  // namespace

TreeData readNewick(std::istream& in, const std::string& sourceName, const ReadOptions& options) {
  const bool byBranchLength = options.weightField == "branch-length";
  // An unsupported field is refused before the stream is read.
  if (!options.weightField.empty() && !byBranchLength) {
    throw InputError(sourceName, 0, 0,
                     "a Newick tree has no weight field " + inQuotes(options.weightField) +
                         ": its leaves weigh 1, or their branch length with --weight "
                         "branch-length");
  }
  const std::string text = readAll(in, sourceName);
  // The parser only views the text, so it needs a named string that lives through the call.
  std::vector<Node> nodes = NewickParser(text, sourceName).parse();

  TreeData tree;
  tree.source = sourceName;
  tree.records.reserve(nodes.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    Node& node = nodes[i];
    TreeRecord record;
    // The id is the node's index, so parent ids match without a lookup: "(a,b)c;" gives c id 0,
    // with a and b as 1 and 2 under parent 0.
    record.id = std::to_string(i);
    if (node.parent != static_cast<std::size_t>(-1)) record.parent = std::to_string(node.parent);
    record.name = std::move(node.label);
    record.hasName = !record.name.empty();
    record.line = node.line;
    // The parser gives every '(' at least one child, so only nodes without one are leaves.
    if (!node.inner) {
      if (!byBranchLength) {
        record.weight = 1.0;
      } else if (!node.length) {
        throw InputError(sourceName, node.line, node.column, "leaf without a branch length");
      } else if (*node.length < 0) {
        throw InputError(sourceName, node.line, node.column,
                         negativeWeightMessage(node.lengthText));
      } else {
        record.weight = node.length;
      }
    }
    tree.records.push_back(std::move(record));
  }
  return tree;
}

}  // namespace landweave
