#pragma once
// A growing byte buffer with the integer codes of the viewer's payload.

#include <bit>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace landweave {

class ByteWriter {
 public:
  //! LEB128: seven bits per byte, low bits first, the high bit set on every byte but the last.
  void unsignedVarint(std::uint64_t value) {
    while (value >= 0x80) {
      bytes_.push_back(static_cast<std::uint8_t>(value | 0x80));
      value >>= 7;
    }
    bytes_.push_back(static_cast<std::uint8_t>(value));
  }

  //! Zigzag first, so that small magnitudes of either sign take few bytes.
  void signedVarint(std::int64_t value) {
    unsignedVarint((static_cast<std::uint64_t>(value) << 1) ^
                   static_cast<std::uint64_t>(value >> 63));
  }

  //! IEEE 754 binary64, little-endian.
  void float64(double value) {
    const auto bits = std::bit_cast<std::uint64_t>(value);
    for (int shift = 0; shift < 64; shift += 8)
      bytes_.push_back(static_cast<std::uint8_t>(bits >> shift));
  }

  void byte(std::uint8_t value) { bytes_.push_back(value); }

  void raw(std::string_view text) { bytes_.insert(bytes_.end(), text.begin(), text.end()); }

  void raw(const std::vector<std::uint8_t>& more) {
    bytes_.insert(bytes_.end(), more.begin(), more.end());
  }

  const std::vector<std::uint8_t>& bytes() const { return bytes_; }

 private:
  std::vector<std::uint8_t> bytes_;
};

}  // namespace landweave
