/*
 * Runs a table of texts through the number reader and checks the fault reported for each, and the
 * value and sign where there is none. Numbers too small for a double read as zero, while numbers
 * too large are a fault. A second test fixes the wording made from the faults.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "app/NumberText.h"

namespace landweave {
namespace {

struct NumberCase {
  std::string text;
  NumberFault fault;
  double value;  // when fault is None
};

TEST(ReadNumber, TellsNotANumberInfiniteAndOutOfRangeApart) {
  // 400 zeros exceed a double's range by themselves: "1" and the zeros make 1e400, yet with e-395
  // the same digits give 1e5. After "0." they make 1e-401, which e+5 lifts only to 1e-396, still
  // nearest to 0.
  const std::string zeros(400, '0');
  const NumberCase cases[] = {
      {"12.5", NumberFault::None, 12.5},
      {"+4", NumberFault::None, 4},
      {"1e308", NumberFault::None, 1e308},
      {"4.9e-324", NumberFault::None, 4.9e-324},
      // Below the smallest double: the nearest double is 0.
      {"1e-400", NumberFault::None, 0},
      {"-1e-400", NumberFault::None, 0},
      {"0." + zeros + "1", NumberFault::None, 0},
      {"0." + zeros + "1e+5", NumberFault::None, 0},
      // Beyond the largest double, however the digits and the exponent share the magnitude.
      {"1e309", NumberFault::OutOfRange, 0},
      {"-1.8e308", NumberFault::OutOfRange, 0},
      {"1" + zeros, NumberFault::OutOfRange, 0},
      {"1" + zeros + "e-5", NumberFault::OutOfRange, 0},
      {"1e99999999999999999999999", NumberFault::OutOfRange, 0},
      {"1" + zeros + "e-395", NumberFault::None, 1e5},
      {"inf", NumberFault::Infinite, 0},
      {"-Infinity", NumberFault::Infinite, 0},
      {"+inf", NumberFault::Infinite, 0},
      {"nan", NumberFault::NotANumber, 0},
      {"0x10", NumberFault::NotANumber, 0},
      {"", NumberFault::NotANumber, 0},
      {"+-1", NumberFault::NotANumber, 0},
      {"1,5", NumberFault::NotANumber, 0},
      {" 1", NumberFault::NotANumber, 0},
  };
  for (const NumberCase& c : cases) {
    const NumberReading reading = readNumber(c.text);
    EXPECT_EQ(reading.fault, c.fault) << c.text.substr(0, 40);
    if (c.fault == NumberFault::None) {
      EXPECT_DOUBLE_EQ(reading.value, c.value) << c.text.substr(0, 40);
      // The comparison above takes -0.0 and 0.0 as equal, so the sign needs its own check:
      // "-1e-400" must give plain 0. A row expecting a negative value would fail here.
      EXPECT_FALSE(std::signbit(reading.value)) << c.text.substr(0, 40);
    }
  }
}

TEST(NumberFaultMessage, SaysWhatIsWrong) {
  EXPECT_EQ(numberFaultMessage("weight", "abc", NumberFault::NotANumber),
            "weight 'abc' is not a number");
  EXPECT_EQ(numberFaultMessage("weight", "inf", NumberFault::Infinite), "weight 'inf' is infinite");
  EXPECT_EQ(numberFaultMessage("branch length", "1e400", NumberFault::OutOfRange),
            "branch length '1e400' is out of range");
}

}  // namespace
}  // namespace landweave
