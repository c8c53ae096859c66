/*
 * Picks a unit by the size of the value, with limits set where rounding would otherwise show a
 * full next unit.
 */
#include "app/QuantityText.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace landweave {

std::string durationText(double seconds) {
  // The negated test turns NaN into 0 along with negative values.
  if (!(seconds >= 0)) seconds = 0;
  char buffer[40];
  // Rounded before the comparison, so 0.9996 s becomes "1.0 s" and not "1000 ms".
  if (const long long milliseconds = std::llround(seconds * 1000); milliseconds < 1000) {
    std::snprintf(buffer, sizeof buffer, "%lld ms", milliseconds);
  } else if (seconds < 59.95) {
    // From 59.95 on, one decimal could show "60.0 s"; 59.97 gives "1 min 00 s" instead.
    std::snprintf(buffer, sizeof buffer, "%.1f s", seconds);
  } else {
    const auto whole = static_cast<long long>(std::llround(seconds));
    std::snprintf(buffer, sizeof buffer, "%lld min %02lld s", whole / 60, whole % 60);
  }
  return buffer;
}

std::string sizeText(std::uintmax_t bytes) {
  constexpr std::array<const char*, 5> kUnits = {"B", "KB", "MB", "GB", "TB"};
  if (bytes < 1024) return std::to_string(bytes) + " B";
  double value = static_cast<double>(bytes);
  std::size_t unit = 0;
  // 1023.5 KB would print as "1024 KB", so it moves on to "1.0 MB". Values beyond the last unit
  // stay in TB.
  while (value >= 1023.5 && unit + 1 < kUnits.size()) {
    value /= 1024;
    ++unit;
  }
  char buffer[40];
  if (value < 9.95) {
    std::snprintf(buffer, sizeof buffer, "%.1f %s", value, kUnits[unit]);
  } else {
    std::snprintf(buffer, sizeof buffer, "%.0f %s", value, kUnits[unit]);
  }
  return buffer;
}

}  // namespace landweave
