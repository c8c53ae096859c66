#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <stdexcept>

#include "app/PngWriter.h"
#include "app/SvgWriter.h"
#include "tests/app/SampleMap.h"

// Fontconfig, loaded by the text renderer, keeps its configuration and font caches for the
// life of the process on purpose; the leak checker is told so.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }

namespace landweave {
namespace {

std::uint32_t opaque(unsigned rgb) { return 0xFF000000u | rgb; }

//! Channels differ by at most `tolerance`.
bool near(std::uint32_t a, std::uint32_t b, int tolerance) {
  for (int shift = 0; shift < 32; shift += 8) {
    const int ca = static_cast<int>((a >> shift) & 0xFFu),
              cb = static_cast<int>((b >> shift) & 0xFFu);
    if (std::abs(ca - cb) > tolerance) return false;
  }
  return true;
}

TEST(RenderSvg, DrawsTheMapInItsColours) {
  std::ostringstream svg;
  SvgOptions options;
  options.title = "";
  options.legend = false;
  writeSvg(test::sampleMap(), svg, options);
  const RasterImage image = renderSvg(svg.str(), 208);
  ASSERT_EQ(image.width, 208);
  ASSERT_EQ(image.height, 208);  // the map is square

  std::set<std::uint32_t> colours(image.pixels.begin(), image.pixels.end());
  EXPECT_GE(colours.size(), 6u);
  // The margin shows the background; 1040 drawing units become 208 pixels.
  EXPECT_EQ(image.at(1, 1), opaque(0xe6edf2));
  // Inside East, away from its label and outlines: its fill. North and South differ.
  const std::string text = svg.str();
  const auto fillAfter = [&](const std::string& start) {
    const std::size_t at = text.find("fill=\"#", text.find(start));
    return opaque(std::stoul(text.substr(at + 7, 6), nullptr, 16));
  };
  const std::uint32_t east = fillAfter("<path d=\"M520,1020");
  EXPECT_TRUE(near(image.at(120, 30), east, 2)) << std::hex << image.at(120, 30) << " " << east;
  EXPECT_FALSE(near(image.at(20, 30), image.at(20, 180), 2));  // y flipped: North is on top
  EXPECT_TRUE(near(image.at(20, 30), fillAfter("<path d=\"M20,520"), 2));
}

TEST(WritePng, WritesAPngThatReadsBackToTheSamePixels) {
  std::ostringstream png;
  PngOptions options;
  options.width = 120;
  options.drawing.title = "";
  options.drawing.legend = false;
  writePng(test::sampleMap(), png, options);
  const std::string bytes = png.str();
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(0, 8), "\x89PNG\r\n\x1a\n");

  std::istringstream in(bytes);
  const RasterImage image = readPngImage(in);
  EXPECT_EQ(image.width, 120);
  EXPECT_EQ(image.height, 120);
  std::set<std::uint32_t> colours(image.pixels.begin(), image.pixels.end());
  EXPECT_GE(colours.size(), 6u);

  std::ostringstream again;
  writePngImage(image, again);
  std::istringstream backIn(again.str());
  EXPECT_EQ(readPngImage(backIn).pixels, image.pixels);
}

TEST(RenderSvg, ReportsWhatItCannotRender) {
  const auto message = [](const std::string& svg, int width) {
    try {
      renderSvg(svg, width);
    } catch (const std::runtime_error& error) {
      return std::string(error.what());
    }
    return std::string("no error");
  };
  const std::string square = R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 10 10"/>)";
  EXPECT_EQ(message(square, 16), "no error");
  EXPECT_EQ(message("<svg", 16).rfind("cannot render the map as PNG: ", 0), 0u);
  EXPECT_EQ(message(R"(<svg xmlns="http://www.w3.org/2000/svg"/>)", 16),
            "cannot render the map as PNG: the SVG has no viewBox");
  EXPECT_EQ(message(square, 0), "cannot render the map as PNG: width 0 out of range");
  EXPECT_EQ(message(R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 1 1000"/>)", 100)
                .rfind("cannot render the map as PNG: height", 0),
            0u);
}

TEST(ReadPngImage, RefusesWhatIsNoPng) {
  std::istringstream in("not a png at all");
  EXPECT_THROW(readPngImage(in), std::runtime_error);
}

}  // namespace
}  // namespace landweave
