#pragma once
// Base64 (RFC 4648, standard alphabet, padded) for data embedded in text files.

#include <cstdint>
#include <string>
#include <vector>

namespace landweave {

std::string base64Encode(const std::vector<std::uint8_t>& bytes);

}  // namespace landweave
