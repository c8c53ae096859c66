/*
 * Checks that deflateBytes yields a zlib stream which zlib's own uncompress restores byte for
 * byte, and that repetitive input shrinks strongly.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <numeric>

#include "app/Deflate.h"

namespace landweave {
namespace {

std::vector<std::uint8_t> inflated(const std::vector<std::uint8_t>& packed, std::size_t size) {
  std::vector<std::uint8_t> bytes(size + 16);
  // On entry length is the buffer's capacity, and uncompress replaces it with the count written.
  // The 16 spare bytes let slightly overlong output show as a size mismatch.
  uLongf length = static_cast<uLongf>(bytes.size());
  EXPECT_EQ(uncompress(bytes.data(), &length, packed.data(), static_cast<uLong>(packed.size())),
            Z_OK);
  bytes.resize(length);
  return bytes;
}

TEST(Deflate, RoundTripsThroughZlib) {
  for (const std::size_t size : {std::size_t{0}, std::size_t{1}, std::size_t{70000}}) {
    SCOPED_TRACE(size);
    std::vector<std::uint8_t> bytes(size);
    std::iota(bytes.begin(), bytes.end(), std::uint8_t{7});
    const auto packed = deflateBytes(bytes);
    // The zlib header: deflate with a 32 KiB window, and its check bits.
    ASSERT_GE(packed.size(), 2u);
    EXPECT_EQ(packed[0], 0x78);
    // For example, 0x78 0x9C gives 30876, which is 31 * 996.
    EXPECT_EQ((packed[0] * 256 + packed[1]) % 31, 0);
    EXPECT_EQ(inflated(packed, size), bytes);
  }
}

TEST(Deflate, ShrinksRepetitiveData) {
  const std::vector<std::uint8_t> bytes(100000, 42);
  EXPECT_LT(deflateBytes(bytes).size(), 1000u);
}

}  // namespace
}  // namespace landweave
