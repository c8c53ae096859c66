#pragma once
// User text inside messages: always visible, always on one line.

#include <string>
#include <string_view>

namespace landweave {

//! `text` between single quotes, with the quote and the backslash escaped by a backslash and
//! control bytes written as \n, \r, \t or \xHH, so that an empty text, a lone quote or a line
//! break still shows what it is and the message stays on one line. Other bytes, UTF-8
//! included, pass unchanged.
std::string inQuotes(std::string_view text);

}  // namespace landweave
