#include <gtest/gtest.h>

#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>

#include "app/DecimalText.h"

namespace landweave {
namespace {

std::string referenceHundredths(double value) {
  char text[400];
  char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2).ptr;
  while (end > text && end[-1] == '0') --end;
  if (end > text && end[-1] == '.') --end;
  return {text, end};
}

std::string referenceNineDigits(double value) {
  char text[64];
  return {text, std::to_chars(text, text + sizeof text, value, std::chars_format::general, 9).ptr};
}

void expectAsToChars(double value) {
  std::string hundredths, nine;
  appendHundredths(hundredths, value);
  appendNineDigits(nine, value);
  EXPECT_EQ(hundredths, referenceHundredths(value)) << std::hexfloat << value;
  EXPECT_EQ(nine, referenceNineDigits(value)) << std::hexfloat << value;
}

TEST(DecimalText, WritesTiesCarriesAndEdgesOfTheFastRangeAsToChars) {
  const double cases[] = {
      // Exact ties of the hundredths go to the even digit; near ties either way.
      0.125, 0.375, 1.125, 1.375, 2.625, 1019.875, -3.125, std::nextafter(1.125, 2.0),
      std::nextafter(1.125, 0.0),
      // Rounding carries into a new integer digit; trailing zeros and points dropped.
      9.995, 99.999, 999.9999, 1.5, 20, -20.1, 0.004, -0.004,
      // Ties and carries of nine significant digits.
      123456789.5, 12345678.25, 9.999999995, 0.99999999995, 9.9999999949, 1.0000000005,
      std::nextafter(10.0, 0.0), std::nextafter(0.1, 0.0), 0.1, 0.01, 0.001,
      // Where each form's fast range starts and ends.
      1, std::nextafter(1.0, 0.0), 0x1p-10, std::nextafter(0x1p-10, 0.0), 0.995, 0.005, 1e-4, std::nextafter(1e-4, 0.0), 99999999.5,
      std::nextafter(99999999.5, 0.0), 1e13, std::nextafter(1e13, 0.0), 1e8, 1e-5, 1e300,
      5e-324, 0.0};
  for (const double value : cases) {
    expectAsToChars(value);
    expectAsToChars(-value);
  }
}

TEST(DecimalText, WritesRandomValuesOfEveryMagnitudeAsToChars) {
  std::mt19937_64 random(7);
  std::uniform_real_distribution<double> unit(-1, 1);
  for (int magnitude = -6; magnitude <= 14; ++magnitude) {
    for (int k = 0; k < 20000; ++k) {
      const double value = unit(random) * std::pow(10.0, magnitude);
      expectAsToChars(value);
      expectAsToChars(static_cast<float>(value));  // map coordinates come from floats
    }
  }
  std::uniform_int_distribution<std::uint64_t> bits;
  for (int k = 0; k < 200000; ++k) {
    const std::uint64_t word = bits(random);
    double value = 0;
    std::memcpy(&value, &word, sizeof value);
    if (std::isfinite(value)) expectAsToChars(value);
  }
}

}  // namespace
}  // namespace landweave
