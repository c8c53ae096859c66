#pragma once
// Doubles as decimal text, exactly as std::to_chars writes them in the two forms the maps use,
// but several times faster for the usual magnitudes: the digits are the correctly rounded
// integer of the value scaled by a power of ten (ties to even), found in exact integer
// arithmetic on the value's mantissa.
// Magnitudes outside the fast range go through std::to_chars itself.

#include <string>

namespace landweave {

//! Appends `value` (finite) as to_chars(fixed, 2) writes it, with trailing zeros and a
//! trailing point dropped.
void appendHundredths(std::string& out, double value);

//! Appends `value` (finite) as to_chars(general, 9) writes it.
void appendNineDigits(std::string& out, double value);

}  // namespace landweave
