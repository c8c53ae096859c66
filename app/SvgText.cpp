/*
 * Gathers SVG text in one string, either its own buffer in front of a stream or a string of the
 * caller's. The writers append to that string, so text stays in order as long as the buffer is
 * flushed before anything goes directly to the stream.
 */
#include "app/SvgText.h"

#include <charconv>
#include <cmath>

namespace landweave {

SvgText& SvgText::operator<<(std::string_view text) {
  text_ += text;
  // The size is checked only here; characters, numbers and escaped text wait in the buffer for the
  // next string or flush.
  if (out_ && text_.size() > (1u << 16)) flush();
  return *this;
}

SvgText& SvgText::operator<<(char c) {
  text_ += c;
  return *this;
}

SvgText& SvgText::piece(std::string_view text) {
  if (!out_) {
    text_ += text;
    return *this;
  }
  flush();
  out_->write(text.data(), static_cast<std::streamsize>(text.size()));
  return *this;
}

SvgText& SvgText::number(double value) {
  if (!std::isfinite(value)) value = 0;
  char buffer[48];
  // 12.50 becomes "12.5" and 100.00 becomes "100": the point stops the zeros from being stripped
  // further. -0.004 prints as "-0.00", shrinks to "-0" and ends as "0".
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
  char* end = result.ptr;
  while (end > buffer && end[-1] == '0') --end;
  if (end > buffer && end[-1] == '.') --end;
  std::string_view digits(buffer, static_cast<std::size_t>(end - buffer));
  if (digits == "-0" || digits.empty()) digits = "0";
  text_ += digits;
  return *this;
}

SvgText& SvgText::escaped(std::string_view text) {
  for (const char c : text) {
    switch (c) {
      case '&':
        text_ += "&amp;";
        break;
      case '<':
        text_ += "&lt;";
        break;
      case '>':
        text_ += "&gt;";
        break;
      case '"':
        text_ += "&quot;";
        break;
      case '\'':
        text_ += "&apos;";
        break;
      default:
        text_ += c;
    }
  }
  return *this;
}

void SvgText::flush() {
  if (!out_) return;
  out_->write(text_.data(), static_cast<std::streamsize>(text_.size()));
  text_.clear();
}

}  // namespace landweave
