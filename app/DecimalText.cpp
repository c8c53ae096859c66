#include "app/DecimalText.h"

#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace landweave {

namespace {

constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8};
constexpr std::uint64_t kScales[] = {1,         10,         100,         1000,
                                     10000,     100000,     1000000,     10000000,
                                     100000000, 1000000000, 10000000000, 100000000000,
                                     1000000000000};

//! The integer nearest `magnitude` x 10^`shift`, ties to even, in exact integer arithmetic:
//! the magnitude (a normal double) is its 53-bit mantissa times a power of two, so that the
//! product is the mantissa times 10^`shift` (at most 2^93 for a shift up to 12), shifted.
//! The result must stay below 2^64.
std::uint64_t roundedScaled(double magnitude, int shift) {
  __extension__ typedef unsigned __int128 Wide;
  const std::uint64_t power = kScales[shift];
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int exponent = static_cast<int>((bits >> 52) & 0x7ff) - 1075;
  const Wide product = Wide{mantissa} * power;
  if (exponent >= 0) return static_cast<std::uint64_t>(product << exponent);
  const int drop = -exponent;
  if (drop >= 127) return 0;
  auto n = static_cast<std::uint64_t>(product >> drop);
  const Wide rest = product & ((Wide{1} << drop) - 1);
  const Wide half = Wide{1} << (drop - 1);
  if (rest > half || (rest == half && (n & 1) != 0)) ++n;
  return n;
}

//! Every number from 00 to 99 as two digits.
constexpr char kDigitPairs[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

//! Writes the digits of `n` so that they end just before `end`; returns where they start.
//! Two digits at a time: half the divisions of one at a time.
char* digitsBefore(char* end, std::uint64_t n) {
  while (n >= 100) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * (n % 100), 2);
    n /= 100;
  }
  if (n >= 10) {
    end -= 2;
    std::memcpy(end, kDigitPairs + 2 * n, 2);
  } else {
    *--end = static_cast<char>('0' + n);
  }
  return end;
}

//! `n` / 10^`decimals` in fixed notation, without trailing zeros in the fraction nor a
//! trailing point.
char* writeScaled(char* out, std::uint64_t n, int decimals) {
  const std::uint64_t scale = kScales[decimals];
  std::uint64_t fraction = n % scale;
  char digits[24];
  char* const digitsEnd = digits + sizeof digits;
  const char* first = digitsBefore(digitsEnd, n / scale);
  const auto wholeCount = static_cast<std::size_t>(digitsEnd - first);
  std::memcpy(out, first, wholeCount);
  out += wholeCount;
  if (fraction == 0) return out;
  while (fraction % 10 == 0) {
    fraction /= 10;
    --decimals;
  }
  *out++ = '.';
  // The fraction's digits after its leading zeros.
  first = digitsBefore(digitsEnd, fraction);
  const auto fractionCount = static_cast<std::size_t>(digitsEnd - first);
  std::memset(out, '0', static_cast<std::size_t>(decimals) - fractionCount);
  out += static_cast<std::size_t>(decimals) - fractionCount;
  std::memcpy(out, first, fractionCount);
  return out + fractionCount;
}

//! The integer nearest `magnitude` x 100, ties to even, for 2^-10 <= `magnitude` < 10^13: as
//! roundedScaled, but the product of the 53-bit mantissa and 100 fits in 64 bits, and the
//! magnitude's exponent makes between 9 and 62 bits to drop.
std::uint64_t roundedHundredths(double magnitude) {
  const auto bits = std::bit_cast<std::uint64_t>(magnitude);
  const std::uint64_t mantissa = (bits & ((std::uint64_t{1} << 52) - 1)) | (std::uint64_t{1} << 52);
  const int drop = 1075 - static_cast<int>((bits >> 52) & 0x7ff);
  const std::uint64_t product = mantissa * 100;
  std::uint64_t n = product >> drop;
  const std::uint64_t rest = product & ((std::uint64_t{1} << drop) - 1);
  const std::uint64_t half = std::uint64_t{1} << (drop - 1);
  if (rest > half || (rest == half && (n & 1) != 0)) ++n;
  return n;
}

}  // namespace

void appendHundredths(std::string& out, double value) {
  const double magnitude = std::fabs(value);
  if (!(magnitude >= 0x1p-10 && magnitude < 1e13)) {
    // Room for every digit of the largest double.
    char text[400];
    char* end = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, 2).ptr;
    while (end > text && end[-1] == '0') --end;
    if (end > text && end[-1] == '.') --end;
    out.append(text, end);
    return;
  }
  char text[32];
  char* end = text;
  if (value < 0) *end++ = '-';
  end = writeScaled(end, roundedHundredths(magnitude), 2);
  out.append(text, end);
}

void appendNineDigits(std::string& out, double value) {
  char text[32];
  const double magnitude = std::fabs(value);
  // Fixed notation for decimal exponents -4 to 8; from 10^8 - 0.5 on the value may round to
  // 10^9, which is written in exponent form.
  if (!(magnitude >= 1e-4 && magnitude < 99999999.5)) {
    out.append(text, std::to_chars(text, text + sizeof text, value, std::chars_format::general, 9).ptr);
    return;
  }
  // The decimal exponent. The doubles nearest the negative powers lie above them, so that
  // comparing with them is comparing with the powers themselves.
  static constexpr double kTenths[] = {1, 1e-1, 1e-2, 1e-3, 1e-4};
  const auto power = [](int x) { return x >= 0 ? kPowers[x] : kTenths[-x]; };
  int exponent = 8;
  while (exponent > -4 && magnitude < power(exponent)) --exponent;
  const int decimals = 8 - exponent;
  char* end = text;
  if (value < 0) *end++ = '-';
  end = writeScaled(end, roundedScaled(magnitude, decimals), decimals);
  out.append(text, end);
}

}  // namespace landweave
