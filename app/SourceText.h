#pragma once
// A whole input stream as text, and positions in it as lines and columns.

#include <cstddef>
#include <istream>
#include <string>
#include <string_view>

namespace landweave {

//! Everything left in `in`. Throws InputError naming `sourceName` when the stream fails.
std::string readAll(std::istream& in, const std::string& sourceName);

struct TextPosition {
  std::size_t line = 1;    //!< 1-based
  std::size_t column = 1;  //!< 1-based, in bytes
};

//! The line and column of byte `offset` (0-based) of `text`; offsets past the end give the
//! position just after the last byte.
TextPosition positionAt(std::string_view text, std::size_t offset);

}  // namespace landweave
