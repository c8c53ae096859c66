#pragma once
// SVG text with the picture's number format: buffered into a stream, or appended to a string
// of the caller's (a piece of the picture formatted apart from the rest).

#include <ostream>
#include <string>
#include <string_view>

namespace landweave {

class SvgText {
 public:
  explicit SvgText(std::ostream& out) : out_(&out), text_(own_) {}
  explicit SvgText(std::string& text) : text_(text) {}
  ~SvgText() { flush(); }
  SvgText(const SvgText&) = delete;
  SvgText& operator=(const SvgText&) = delete;

  SvgText& operator<<(std::string_view text);
  SvgText& operator<<(char c);

  //! `text` as it is, straight to the stream after what is buffered: for long pieces.
  SvgText& piece(std::string_view text);

  //! `value` with at most two decimals, trailing zeros dropped; non-finite values as 0.
  SvgText& number(double value);

  //! `text`, a display text (see displayText), with the XML specials escaped.
  SvgText& escaped(std::string_view text);

  //! Writes the buffered text to the stream; nothing for a string's text.
  void flush();

 private:
  std::ostream* out_ = nullptr;
  std::string own_;
  std::string& text_;
};

}  // namespace landweave
