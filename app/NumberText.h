#pragma once
// Numbers written as text in tree files, and the messages about bad weights that every reader
// shares.

#include <string>
#include <string_view>

namespace landweave {

//! What keeps a text from being a usable number.
enum class NumberFault {
  None,        //!< a finite number
  NotANumber,  //!< not a decimal number at all, "nan" included
  Infinite,    //!< "inf", "infinity", with or without a sign
  OutOfRange,  //!< a decimal number too large for a double, such as 1e309
};

struct NumberReading {
  double value = 0;  //!< the number when `fault` is None
  NumberFault fault = NumberFault::None;
};

//! The number that the whole of `text` spells in decimal or exponent form (an optional sign,
//! digits with an optional point, an optional exponent), or what is wrong with it.
//! Hexadecimal forms are refused; surrounding blanks are not allowed. A magnitude too small
//! for a double (1e-400) reads as 0, the nearest double.
NumberReading readNumber(std::string_view text);

//! "WHAT 'TEXT' is not a number", "... is infinite" or "... is out of range"; `fault` is not
//! None.
std::string numberFaultMessage(std::string_view what, std::string_view text, NumberFault fault);

//! "weight 'TEXT' is not a number"
std::string notANumberMessage(std::string_view text);

//! "weight 'TEXT' is negative"
std::string negativeWeightMessage(std::string_view text);

}  // namespace landweave
