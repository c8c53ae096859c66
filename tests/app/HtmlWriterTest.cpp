/*
 * Writes the sample map as an HTML page and inspects the text, without running it in a browser.
 * For the payload the writer's steps are undone in reverse: dataOf cuts out the data block,
 * base64Decode and inflate unpack it, and the bytes must equal what encodeViewerPayload gives for
 * the same map. The other tests search the page for what must or must not stand in it.
 */
#include <gtest/gtest.h>
#include <zlib.h>

#include <regex>
#include <sstream>

#include "app/HtmlWriter.h"
#include "app/ViewerPayload.h"
#include "tests/app/SampleMap.h"

namespace landweave {
namespace {

std::string htmlOf(const MapData& map) {
  std::ostringstream out;
  writeHtml(map, out);
  return out.str();
}

std::vector<std::uint8_t> base64Decode(const std::string& text) {
  const std::string alphabet = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::vector<std::uint8_t> bytes;
  std::uint32_t bits = 0;
  int count = 0;
  // Each character adds six bits, and a byte is taken off the top whenever eight are waiting. TWE=
  // leaves 4 bits after the first byte and 2 after the second, giving "Ma"; the leftover bits are
  // padding. Older bits simply shift out of the 32-bit value.
  for (const char c : text) {
    if (c == '=') break;
    const std::size_t value = alphabet.find(c);
    if (value == std::string::npos) {
      ADD_FAILURE() << "not base64: '" << c << "'";
      return {};
    }
    bits = (bits << 6) | static_cast<std::uint32_t>(value);
    if ((count += 6) >= 8) {
      count -= 8;
      bytes.push_back(static_cast<std::uint8_t>(bits >> count));
    }
  }
  return bytes;
}

std::vector<std::uint8_t> inflate(const std::vector<std::uint8_t>& packed) {
  // The buffer's size is the capacity that uncompress gets in length, which it then replaces with
  // the true size. A payload above 1 MiB would not fit and would fail the Z_OK check, so raise
  // this if the sample map grows that far.
  std::vector<std::uint8_t> bytes(1 << 20);
  uLongf length = static_cast<uLongf>(bytes.size());
  EXPECT_EQ(uncompress(bytes.data(), &length, packed.data(), static_cast<uLong>(packed.size())),
            Z_OK);
  bytes.resize(length);
  return bytes;
}

//! The text of the page's data block.
std::string dataOf(const std::string& html) {
  // The match ends at the first <, which is no base64 character. The tag is matched literally, so
  // a changed attribute or order gives an empty result.
  const std::regex block(
      R"re(<script id="landweave-data" type="application/octet-stream">([^<]*)</script>)re");
  std::smatch match;
  if (!std::regex_search(html, match, block)) return {};
  return match[1].str();
}

TEST(HtmlWriter, EmbedsThePayloadDeflatedAndBase64Coded) {
  const MapData map = test::sampleMap();
  const std::string html = htmlOf(map);
  const std::string data = dataOf(html);
  ASSERT_FALSE(data.empty()) << "no data block";
  EXPECT_EQ(inflate(base64Decode(data)), encodeViewerPayload(map));
}

TEST(HtmlWriter, IsOnePageWithItsScriptAndStyleInside) {
  const std::string html = htmlOf(test::sampleMap());
  // rfind limited to position 0 tests for a prefix, so nothing may come before the doctype.
  EXPECT_EQ(html.rfind("<!DOCTYPE html>", 0), 0u);
  EXPECT_NE(html.find("</html>"), std::string::npos);
  EXPECT_NE(html.find("<script type=\"module\">"), std::string::npos);
  EXPECT_NE(html.find("<style>"), std::string::npos);
  // The module script is the joined modules: no import is left to fetch, no export to refuse.
  EXPECT_EQ(std::regex_search(html, std::regex(R"((^|\n)\s*(import|export) )")), false);
  // The places the build fills in are filled.
  EXPECT_EQ(html.find("@DATA@"), std::string::npos);
  EXPECT_EQ(html.find("/*@SCRIPT@*/"), std::string::npos);
  EXPECT_EQ(html.find("/*@STYLE@*/"), std::string::npos);
}

TEST(HtmlWriter, LoadsNothingFromOutside) {
  const std::string html = htmlOf(test::sampleMap());
  EXPECT_EQ(html.find("http://"), std::string::npos);
  EXPECT_EQ(html.find("https://"), std::string::npos);
  EXPECT_EQ(std::regex_search(html, std::regex(R"((src|href)\s*=)")), false);
  EXPECT_EQ(html.find("@import"), std::string::npos);
  EXPECT_EQ(html.find("url("), std::string::npos);
  // The page's policy refuses any load that slipped in.
  EXPECT_NE(html.find("content=\"default-src 'none';"), std::string::npos);
}

TEST(HtmlWriter, IsDeterministic) {
  EXPECT_EQ(htmlOf(test::sampleMap()), htmlOf(test::sampleMap()));
}

}  // namespace
}  // namespace landweave
