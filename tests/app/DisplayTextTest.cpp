/*
 * Runs displayText over a table of named inputs and compares each result with the text expected on
 * screen. Blanks and control characters turn into single spaces, and bytes that are not valid
 * UTF-8 into U+FFFD.
 */
#include <gtest/gtest.h>

#include "app/DisplayText.h"

namespace landweave {
namespace {

struct DisplayCase {
  // Becomes the suffix of the test name, so it must be unique and hold only letters, digits and
  // underscores.
  const char* name;
  std::string text;
  std::string shown;
};

class DisplayTextCases : public testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayTextCases, ShowsWhatAnSvgRendererDraws) {
  EXPECT_EQ(displayText(GetParam().text), GetParam().shown);
}

// Each invalid byte gets its own U+FFFD (EF BF BD): the two-byte overlong form gives two, the
// three-byte surrogate three.
INSTANTIATE_TEST_SUITE_P(
    DisplayText, DisplayTextCases,
    testing::Values(
        DisplayCase{"plain", "Asia", "Asia"},
        DisplayCase{"blanks_collapsed", "  South \t\n  America ", "South America"},
        DisplayCase{"control_becomes_space",
                    "a\x01"
                    "b",
                    "a b"},
        DisplayCase{"invalid_byte_replaced",
                    "a\xFF"
                    "b",
                    "a\xEF\xBF\xBD"
                    "b"},
        DisplayCase{"truncated_sequence_replaced", "a\xC3", "a\xEF\xBF\xBD"},
        DisplayCase{"overlong_replaced", "\xC0\xAF", "\xEF\xBF\xBD\xEF\xBF\xBD"},
        DisplayCase{"surrogate_replaced", "\xED\xA0\x80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
        DisplayCase{"multibyte_kept", "S\xC3\xA3o Tom\xC3\xA9", "S\xC3\xA3o Tom\xC3\xA9"},
        DisplayCase{"only_blanks", " \t ", ""}, DisplayCase{"xml_specials_kept", "a<b>&", "a<b>&"}),
    [](const testing::TestParamInfo<DisplayCase>& info) { return info.param.name; });

}  // namespace
}  // namespace landweave
