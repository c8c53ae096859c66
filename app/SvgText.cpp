#include "app/SvgText.h"

#include <cmath>

#include "app/DecimalText.h"

namespace landweave {

SvgText& SvgText::operator<<(std::string_view text) {
  text_ += text;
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
  const std::size_t start = text_.size();
  appendHundredths(text_, value);
  const std::string_view digits(text_.data() + start, text_.size() - start);
  if (digits == "-0" || digits.empty()) {
    text_.resize(start);
    text_ += '0';
  }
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
