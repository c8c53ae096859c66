#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <sstream>
#include <stdexcept>

#include "app/LabelPlacement.h"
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

//! `svg` without the group that starts with `<g id="ID"`.
std::string withoutGroup(std::string svg, const std::string& id) {
  const std::size_t from = svg.find("<g id=\"" + id + "\"");
  if (from == std::string::npos) return svg;
  return svg.erase(from, svg.find("</g>\n", from) + 5 - from);
}

TEST(RenderSvg, DrawsEveryLabelInsideTheBoxItWasPlacedIn) {
  // The sample map with long names, so that the labels take up room and get turned.
  MapData map = test::sampleMap();
  map.regions[1].name = "Land and sea together";
  map.regions[1].labelPath = {{40, 70}, {10, 30}};
  map.regions[2].name = "Northernmost";
  map.regions[4].name = "Eastern lands";
  SvgOptions options;
  options.title = "";
  options.legend = false;
  options.width = 520;  // half a pixel per drawing unit
  std::ostringstream svg;
  ASSERT_EQ(writeSvg(map, svg, options).drawn, 4u);
  const std::string drawn = svg.str();
  const std::string bare = withoutGroup(withoutGroup(drawn, "leaf-labels"), "region-labels");
  ASSERT_NE(bare, drawn);
  const RasterImage withLabels = renderSvg(drawn, 520);
  const RasterImage without = renderSvg(bare, 520);

  const MapFrame frame(map);
  const TextMeasure measure;
  LabelPlacementOptions placement;
  placement.minFontSize = options.minLabelPixels * 2;
  const LabelPlan plan = placeLabels(map, frame, measure, placement);
  ASSERT_EQ(plan.labels.size(), 4u);
  // A pixel's distance outside a box, in drawing units (0 inside it).
  const auto outside = [](const LabelBox& box, double x, double y) {
    const double dx = x - box.centre.x, dy = y - box.centre.y;
    const double along = std::abs(dx * box.axis.x + dy * box.axis.y) - box.halfLength;
    const double across = std::abs(-dx * box.axis.y + dy * box.axis.x) - box.halfHeight;
    return std::max({along, across, 0.0});
  };
  std::vector<int> inkPerLabel(plan.labels.size(), 0);
  int strayInk = 0;
  for (int y = 0; y < withLabels.height; ++y) {
    for (int x = 0; x < withLabels.width; ++x) {
      if (withLabels.at(x, y) == without.at(x, y)) continue;
      // Pixel centres in drawing units; a label's halo stroke and the antialiasing may reach
      // a pixel beyond its box.
      const double ux = (x + 0.5) * 2, uy = (y + 0.5) * 2;
      bool placed = false;
      for (std::size_t k = 0; k < plan.labels.size(); ++k) {
        if (outside(plan.labels[k].box, ux, uy) <= 0.1 * plan.labels[k].fontSize + 2) {
          ++inkPerLabel[k];
          placed = true;
        }
      }
      strayInk += !placed;
    }
  }
  EXPECT_EQ(strayInk, 0);
  for (std::size_t k = 0; k < plan.labels.size(); ++k)
    EXPECT_GT(inkPerLabel[k], 20) << plan.labels[k].text << " left no ink";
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
