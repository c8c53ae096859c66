/*
 * Checks reading memory sizes from text, writing them back with a unit, and an explicit option
 * setting the limit.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "app/MemoryLimit.h"

namespace landweave {
namespace {

// Units are powers of 1024 in either case, so "1.5G" is 3 * 2^29 bytes. Zero, signs, spaces,
// exponents and sizes beyond 64 bits give no value.
TEST(ParseByteSize, ReadsBytesAndBinaryUnits) {
  const std::pair<std::string, std::optional<std::uint64_t>> cases[] = {
      {"1024", 1024},        {"800B", 800},
      {"1K", 1024},          {"2MiB", 2u << 20},
      {"3mb", 3u << 20},     {"1.5G", 3ull << 29},
      {"16GB", 16ull << 30}, {"2t", 2ull << 40},
      {"0", std::nullopt},   {"-1G", std::nullopt},
      {"G", std::nullopt},   {"1Q", std::nullopt},
      {"1 G", std::nullopt}, {"1e3", std::nullopt},
      {"1GG", std::nullopt}, {"99999999999T", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [text, bytes] : cases) EXPECT_EQ(parseByteSize(text), bytes) << text;
}

// Below 1024 bytes there is no decimal; 1536 / 1024 gives "1.5 KiB".
TEST(ByteSizeText, UsesTheLargestUnitThatKeepsOneOrMore) {
  EXPECT_EQ(byteSizeText(0), "0 B");
  EXPECT_EQ(byteSizeText(1023), "1023 B");
  EXPECT_EQ(byteSizeText(1536), "1.5 KiB");
  EXPECT_EQ(byteSizeText(1ull << 30), "1.0 GiB");
  EXPECT_EQ(byteSizeText(5ull << 40), "5.0 TiB");
}

TEST(RunMemoryLimit, TakesTheOptionOverWhatIsAvailable) {
  EXPECT_EQ(runMemoryLimit("3G"), 3ull << 30);
}

}  // namespace
}  // namespace landweave
