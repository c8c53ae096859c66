/*
 * Reads a stream to its end in blocks, and turns a byte offset in a text into a line and column.
 */
#include "app/SourceText.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "app/InputError.h"

namespace landweave {

std::string readAll(std::istream& in, const std::string& sourceName) {
  std::string text;
  char buffer[1 << 16];
  errno = 0;
  // The last, short block fails the read but still delivers bytes, so gcount decides too: 70000
  // bytes come as 65536 and then 4464.
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
    if (in.eof()) break;
  }
  // A file stream fails through the system's read, which leaves the reason in errno.
  if (in.bad()) {
    // Saved first, because building the message may change errno.
    const int reason = errno;
    throw InputError(sourceName, 0, 0,
                     reason != 0 ? std::string("cannot read: ") + std::strerror(reason)
                                 : std::string("read error"));
  }
  return text;
}

TextPosition positionAt(std::string_view text, std::size_t offset) {
  offset = std::min(offset, text.size());
  TextPosition position;
  std::size_t lineStart = 0;
  for (std::size_t i = 0; i < offset; ++i) {
    if (text[i] == '\n') {
      ++position.line;
      lineStart = i + 1;
    }
  }
  position.column = offset - lineStart + 1;
  return position;
}

}  // namespace landweave
