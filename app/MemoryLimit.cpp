/*
 * Settles a byte budget for a run from an option text or from what Linux reports, and formats byte
 * counts for people. runMemoryLimit tries parseByteSize first and falls back to availableMemory,
 * which starts from the machine's free memory and lets each further limit only reduce it. A limit
 * that cannot be read comes back as nothing and so drops out of the minimum instead of counting as
 * zero.
 */
#include "app/MemoryLimit.h"

#include <sys/resource.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>

#include "app/NumberText.h"

namespace landweave {

namespace {

//! The first number after "KEY:" in a file of the /proc/meminfo form, in bytes (the files
//! count in kB).
std::optional<std::uint64_t> kilobyteField(const char* path, std::string_view key) {
  std::ifstream in(path);
  for (std::string line; std::getline(in, line);) {
    // The colon must follow the key at once, so a longer key with the same start does not match;
    // the size test comes first so that line[key.size()] exists.
    if (line.size() <= key.size() || line.compare(0, key.size(), key) != 0 ||
        line[key.size()] != ':')
      continue;
    std::istringstream fields(line.substr(key.size() + 1));
    std::uint64_t kilobytes = 0;
    if (fields >> kilobytes) return kilobytes * 1024;
  }
  return std::nullopt;
}

//! A cgroup v2 file of this process's own group holding one number ("max" reads as nothing).
std::optional<std::uint64_t> cgroupValue(const std::string& name) {
  std::ifstream groups("/proc/self/cgroup");
  for (std::string line; std::getline(groups, line);) {
    // The cgroup v2 entry has the form "0::/path", so cutting three characters leaves the path
    // below the mount point.
    if (!line.starts_with("0::")) continue;
    std::ifstream file("/sys/fs/cgroup" + line.substr(3) + "/" + name);
    std::uint64_t value = 0;
    if (file >> value) return value;
    return std::nullopt;
  }
  return std::nullopt;
}

//! The room left under a resource limit, given what the process uses of it now.
std::optional<std::uint64_t> roomUnder(int resource, std::string_view usedKey) {
  rlimit limit{};
  if (::getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return std::nullopt;
  const std::uint64_t used = kilobyteField("/proc/self/status", usedKey).value_or(0);
  const auto cap = static_cast<std::uint64_t>(limit.rlim_cur);
  // Usage may already exceed the cap, and the unsigned subtraction would then wrap to a huge room.
  return cap > used ? cap - used : 0;
}

void lower(std::optional<std::uint64_t>& bound, std::optional<std::uint64_t> candidate) {
  if (candidate && (!bound || *candidate < *bound)) bound = candidate;
}

}  // namespace

std::optional<std::uint64_t> parseByteSize(std::string_view text) {
  std::size_t unitAt = 0;
  while (unitAt < text.size() &&
         (std::isdigit(static_cast<unsigned char>(text[unitAt])) || text[unitAt] == '.'))
    ++unitAt;
  const NumberReading number = readNumber(text.substr(0, unitAt));
  if (number.fault != NumberFault::None || !(number.value > 0)) return std::nullopt;

  std::string unit;
  for (const char c : text.substr(unitAt))
    unit += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  // "KiB" and "KB" both shrink to "K", while the size test keeps a lone "B", which means bytes.
  if (unit.ends_with("IB")) {
    unit.erase(unit.size() - 2);
  } else if (unit.size() > 1 && unit.ends_with("B")) {
    unit.pop_back();
  }
  static constexpr std::string_view units = "KMGT";
  double scale = 1;
  if (!unit.empty() && unit != "B") {
    const std::size_t power = units.find(unit);
    // find alone would also accept a run such as "KM", so the unit must be one letter. For "1.5G"
    // the power is 2, the scale 2^30 and the result 1610612736.
    if (unit.size() != 1 || power == std::string_view::npos) return std::nullopt;
    scale = std::ldexp(1.0, 10 * static_cast<int>(power + 1));
  }
  const double bytes = std::round(number.value * scale);
  // A fraction that rounds to 0, such as "0.4", is refused, and so is 2^64 or more, which the cast
  // could not represent.
  if (!(bytes >= 1) || bytes >= 0x1p64) return std::nullopt;
  return static_cast<std::uint64_t>(bytes);
}

std::optional<std::uint64_t> availableMemory() {
  std::optional<std::uint64_t> available = kilobyteField("/proc/meminfo", "MemAvailable");
  lower(available, roomUnder(RLIMIT_AS, "VmSize"));
  lower(available, roomUnder(RLIMIT_DATA, "VmData"));
  if (const auto max = cgroupValue("memory.max")) {
    const std::uint64_t used = cgroupValue("memory.current").value_or(0);
    lower(available, *max > used ? *max - used : 0);
  }
  return available;
}

std::uint64_t runMemoryLimit(const std::string& option) {
  if (!option.empty()) {
    if (const auto bytes = parseByteSize(option)) return *bytes;
  }
  return availableMemory().value_or(std::numeric_limits<std::uint64_t>::max());
}

std::string byteSizeText(std::uint64_t bytes) {
  static constexpr const char* names[] = {"B", "KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  double value = static_cast<double>(bytes);
  std::size_t unit = 0;
  while (value >= 1024 && unit + 1 < std::size(names)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  if (unit == 0) {
    std::snprintf(text, sizeof text, "%llu B", static_cast<unsigned long long>(bytes));
  } else {
    std::snprintf(text, sizeof text, "%.1f %s", value, names[unit]);
  }
  return text;
}

}  // namespace landweave
