/*
 * Checks a table of raw texts against their quoted forms, where quotes, backslashes and control
 * bytes become escapes and UTF-8 letters stay.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/MessageText.h"

namespace landweave {
namespace {

TEST(InQuotes, ShowsEveryTextVisiblyOnOneLine) {
  // The length 9 keeps the embedded null byte: 3 + 1 + 4 + 1.
  const std::pair<std::string, std::string> cases[] = {
      {"Asia", "'Asia'"},
      {"", "''"},
      {"'", "'\\''"},
      {"it's", "'it\\'s'"},
      {"a\\b", "'a\\\\b'"},
      {"two\nlines\r\n", "'two\\nlines\\r\\n'"},
      {"tab\there", "'tab\\there'"},
      {std::string("nul\0bell\x07", 9), "'nul\\x00bell\\x07'"},
      {"\x7f", "'\\x7f'"},
      {"Zürich 東京", "'Zürich 東京'"},
  };
  for (const auto& [text, shown] : cases) EXPECT_EQ(inQuotes(text), shown);
}

}  // namespace
}  // namespace landweave
