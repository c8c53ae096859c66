#pragma once
// zlib-format compression (RFC 1950), as browsers' DecompressionStream("deflate") reads it.

#include <cstdint>
#include <vector>

namespace landweave {

//! The bytes compressed at the strongest level; deterministic for a given zlib.
std::vector<std::uint8_t> deflateBytes(const std::vector<std::uint8_t>& bytes);

}  // namespace landweave
