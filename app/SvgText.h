#pragma once
// Buffered SVG text with the picture's number format.

#include <ostream>
#include <string>
#include <string_view>

namespace landweave {

class SvgText {
 public:
  explicit SvgText(std::ostream& out) : out_(out) {}
  ~SvgText() { flush(); }
  SvgText(const SvgText&) = delete;
  SvgText& operator=(const SvgText&) = delete;

  SvgText& operator<<(std::string_view text);
  SvgText& operator<<(char c);

  //! `value` with at most two decimals, trailing zeros dropped; non-finite values as 0.
  SvgText& number(double value);

  //! `text`, a display text (see displayText), with the XML specials escaped.
  SvgText& escaped(std::string_view text);

  void flush();

 private:
  std::ostream& out_;
  std::string text_;
};

}  // namespace landweave
