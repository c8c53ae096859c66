/*
 * Builds the quoted form in one pass over the bytes, escaping each as it is met.
 */
#include "app/MessageText.h"

namespace landweave {

std::string inQuotes(std::string_view text) {
  static constexpr char hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(text.size() + 2);
  out += '\'';
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    switch (c) {
      case '\'':
        out += "\\'";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // The test needs the unsigned byte: where char is signed, UTF-8 bytes are negative and
        // would pass for control bytes. Byte 0x1b comes out as \x1b, high half first.
        if (byte < 0x20 || byte == 0x7f) {
          out += "\\x";
          out += hex[byte >> 4];
          out += hex[byte & 0xf];
        } else {
          out += c;
        }
    }
  }
  out += '\'';
  return out;
}

}  // namespace landweave
