/*
 * Cleans text for drawing in one pass: displayText asks utf8SequenceLength what starts at each
 * position, then copies the character, notes a space or writes a replacement.
 */
#include "app/DisplayText.h"

#include <cstdint>

namespace landweave {

std::size_t utf8SequenceLength(std::string_view text, std::size_t i) {
  const auto c = static_cast<unsigned char>(text[i]);
  if (c < 0x80) return 1;
  std::size_t length = 0;
  std::uint32_t code = 0;
  if (c >= 0xC2 && c <= 0xDF) {
    length = 2;
    code = c & 0x1Fu;
  } else if (c >= 0xE0 && c <= 0xEF) {
    length = 3;
    code = c & 0x0Fu;
  } else if (c >= 0xF0 && c <= 0xF4) {
    length = 4;
    code = c & 0x07u;
  } else {
    return 0;
  }
  // A sequence cut off by the end of the text is refused before its missing bytes are read.
  if (i + length > text.size()) return 0;
  for (std::size_t k = 1; k < length; ++k) {
    const auto next = static_cast<unsigned char>(text[i + k]);
    if ((next & 0xC0u) != 0x80u) return 0;
    // Each byte adds six bits: E2 82 AC gives 0x2, 0x82, then 0x20AC.
    code = (code << 6) | (next & 0x3Fu);
  }
  const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
  const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
  const bool nonCharacter = code == 0xFFFE || code == 0xFFFF || code > 0x10FFFF;
  return overlong || surrogate || nonCharacter ? 0 : length;
}

std::string displayText(std::string_view text) {
  std::string shown;
  shown.reserve(text.size());
  bool pendingSpace = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    const std::size_t length = utf8SequenceLength(text, i);
    // Control characters are no XML; SVG shows tabs and line ends as spaces.
    if (length == 1 && (c <= 0x20 || c == 0x7F)) {
      pendingSpace = true;
      ++i;
      continue;
    }
    // Written only when something visible follows, so trailing space is dropped; the empty test
    // drops leading space.
    if (pendingSpace && !shown.empty()) shown += ' ';
    pendingSpace = false;
    if (length == 0) {
      shown += "\xEF\xBF\xBD";  // U+FFFD
      // Only one byte is skipped: E2 82 before "A" gives two U+FFFD, then A.
      ++i;
    } else {
      shown.append(text.substr(i, length));
      i += length;
    }
  }
  return shown;
}

}  // namespace landweave
