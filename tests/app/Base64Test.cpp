/*
 * Compares `base64Encode` with known codes, first for short texts of each padding length, then for
 * bytes outside ASCII.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/Base64.h"

namespace landweave {
namespace {

std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

struct Base64Case {
  std::string plain, coded;
};

class Base64 : public ::testing::TestWithParam<Base64Case> {};

TEST_P(Base64, EncodesTheTestVectorsOfTheStandard) {
  EXPECT_EQ(base64Encode(bytesOf(GetParam().plain)), GetParam().coded);
}

INSTANTIATE_TEST_SUITE_P(Rfc4648, Base64,
                         ::testing::Values(Base64Case{"", ""}, Base64Case{"f", "Zg=="},
                                           Base64Case{"fo", "Zm8="}, Base64Case{"foo", "Zm9v"},
                                           Base64Case{"foob", "Zm9vYg=="},
                                           Base64Case{"fooba", "Zm9vYmE="},
                                           Base64Case{"foobar", "Zm9vYmFy"}));

TEST(Base64, UsesTheWholeAlphabetForHighBytes) {
  // The first three bytes split into the six-bit values 62, 63, 62, 63, giving "+/+/"; the last
  // three split into 0, 1, 2, 3, giving "ABCD".
  EXPECT_EQ(base64Encode({0xfb, 0xff, 0xbf, 0x00, 0x10, 0x83}), "+/+/ABCD");
}

}  // namespace
}  // namespace landweave
