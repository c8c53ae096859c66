#pragma once
// Names as a picture shows them: what an SVG renderer draws of a text is what gets measured.

#include <string>
#include <string_view>

namespace landweave {

//! `text` as drawn: invalid UTF-8 and characters XML cannot hold replaced (U+FFFD and a space),
//! runs of white space collapsed to one space, none at either end, as SVG text shows it.
std::string displayText(std::string_view text);

//! The length of the valid UTF-8 sequence that starts at `i`, 0 when none starts there.
std::size_t utf8SequenceLength(std::string_view text, std::size_t i);

}  // namespace landweave
