#pragma once
// Durations and file sizes as the command shows them to people.

#include <cstdint>
#include <string>

namespace landweave {

//! "8 ms", "1.9 s", "12.3 s", "2 min 05 s".
std::string durationText(double seconds);

//! "512 B", "9.8 KB", "540 KB", "1.2 GB": binary units, two or three significant digits.
std::string sizeText(std::uintmax_t bytes);

}  // namespace landweave
