/*
 * Checks how durations and byte counts become short text, with the cases set close to the points
 * where rounding changes the unit.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "app/QuantityText.h"

namespace landweave {
namespace {

struct QuantityCase {
  double seconds;
  std::string duration;
};

TEST(QuantityText, DurationsInMillisecondsSecondsThenMinutes) {
  // The unit is chosen after rounding: 0.9996 s would round to 1000 ms, so it reads 1.0 s, and
  // 59.96 s would read 60.0 s, so it moves on to minutes.
  const QuantityCase cases[] = {{0, "0 ms"},           {0.0084, "8 ms"},      {0.9994, "999 ms"},
                                {0.9996, "1.0 s"},     {1.94, "1.9 s"},       {59.9, "59.9 s"},
                                {59.96, "1 min 00 s"}, {125.4, "2 min 05 s"}, {-1, "0 ms"}};
  for (const QuantityCase& c : cases) EXPECT_EQ(durationText(c.seconds), c.duration) << c.seconds;
}

TEST(QuantityText, SizesInBinaryUnitsWithTwoOrThreeDigits) {
  // 1048063 / 1024 lies just under 1023.5 and stays 1023 KB; one byte more would round to 1024 KB
  // and becomes 1.0 MB.
  const std::pair<std::uintmax_t, std::string> cases[] = {
      {0, "0 B"},           {1023, "1023 B"},    {1024, "1.0 KB"},
      {10188, "9.9 KB"},    {10240, "10 KB"},    {549717, "537 KB"},
      {1048063, "1023 KB"}, {1048064, "1.0 MB"}, {964u * 1000 * 1000, "919 MB"}};
  for (const auto& [bytes, text] : cases) EXPECT_EQ(sizeText(bytes), text) << bytes;
}

}  // namespace
}  // namespace landweave
