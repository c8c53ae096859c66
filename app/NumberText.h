#pragma once
// Numbers written as text in tree files, and the messages about bad weights that every reader
// shares.

#include <optional>
#include <string>
#include <string_view>

namespace landweave {

//! The finite number that the whole of `text` spells in decimal or exponent form (an optional
//! sign, digits with an optional point, an optional exponent), or nothing. "nan", "inf" and
//! hexadecimal forms are refused; surrounding blanks are not allowed.
std::optional<double> parseFiniteNumber(std::string_view text);

//! "weight 'TEXT' is not a number"
std::string notANumberMessage(std::string_view text);

//! "weight 'TEXT' is negative"
std::string negativeWeightMessage(std::string_view text);

}  // namespace landweave
