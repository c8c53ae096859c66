#include "app/NumberText.h"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <system_error>

#include "app/MessageText.h"

namespace landweave {

namespace {

//! Whether a decimal text that from_chars found out of range is too large rather than too
//! small: the power of ten of its first significant digit plus its exponent is positive.
//! Such texts lie beyond 1e308 or below 1e-307, so the sign alone decides.
bool beyondLargest(std::string_view text) {
  std::size_t at = text.front() == '-' ? 1 : 0;
  std::int64_t order = 0;
  bool significant = false;
  std::int64_t integerDigits = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
    if (text[at] != '0') significant = true;
    if (significant) ++integerDigits;
  }
  if (significant) {
    order = integerDigits - 1;
  } else if (at < text.size() && text[at] == '.') {
    std::int64_t zeros = 0;
    for (++at; at < text.size() && text[at] == '0'; ++at) ++zeros;
    order = -(zeros + 1);
  }
  while (at < text.size() && text[at] != 'e' && text[at] != 'E') ++at;
  if (at < text.size()) {
    ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
    std::int64_t exponent = 0;
    // Saturate: an exponent of a million already decides, however many digits follow.
    for (; at < text.size(); ++at)
      exponent = std::min<std::int64_t>(exponent * 10 + (text[at] - '0'), 1'000'000);
    order += negative ? -exponent : exponent;
  }
  return order > 0;
}

}  // namespace

NumberReading readNumber(std::string_view text) {
  NumberReading reading;
  reading.fault = NumberFault::NotANumber;
  // from_chars takes no '+'; a leading plus is still a standard way to write a number.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return reading;
  }
  if (text.empty()) return reading;
  double value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  if (stop != end) return reading;
  if (error == std::errc::result_out_of_range) {
    if (beyondLargest(text)) {
      reading.fault = NumberFault::OutOfRange;
    } else {
      reading.fault = NumberFault::None;  // underflow: 0 is the nearest double
    }
    return reading;
  }
  if (error != std::errc{} || std::isnan(value)) return reading;
  if (std::isinf(value)) {
    reading.fault = NumberFault::Infinite;
    return reading;
  }
  reading.value = value;
  reading.fault = NumberFault::None;
  return reading;
}

std::string numberFaultMessage(std::string_view what, std::string_view text, NumberFault fault) {
  std::string message = std::string(what) + ' ' + inQuotes(text);
  switch (fault) {
    case NumberFault::Infinite:
      return message + " is infinite";
    case NumberFault::OutOfRange:
      return message + " is out of range";
    case NumberFault::NotANumber:
    case NumberFault::None:
      break;
  }
  return message + " is not a number";
}

std::string notANumberMessage(std::string_view text) {
  return numberFaultMessage("weight", text, NumberFault::NotANumber);
}

std::string negativeWeightMessage(std::string_view text) {
  return "weight " + inQuotes(text) + " is negative";
}

}  // namespace landweave
