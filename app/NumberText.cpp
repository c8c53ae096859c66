#include "app/NumberText.h"

#include <charconv>
#include <cmath>
#include <system_error>

namespace landweave {

std::optional<double> parseFiniteNumber(std::string_view text) {
  // from_chars takes no '+'; a leading plus is still a standard way to write a number.
  if (!text.empty() && text.front() == '+') {
    text.remove_prefix(1);
    if (!text.empty() && text.front() == '-') return std::nullopt;
  }
  if (text.empty()) return std::nullopt;
  double value = 0;
  const char* const end = text.data() + text.size();
  const auto [stop, error] = std::from_chars(text.data(), end, value);
  // Out of range means beyond what a double holds: no finite weight.
  if (error != std::errc{} || stop != end || !std::isfinite(value)) return std::nullopt;
  return value;
}

std::string notANumberMessage(std::string_view text) {
  return "weight '" + std::string(text) + "' is not a number";
}

std::string negativeWeightMessage(std::string_view text) {
  return "weight '" + std::string(text) + "' is negative";
}

}  // namespace landweave
