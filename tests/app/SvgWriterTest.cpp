#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/SvgWriter.h"
#include "tests/app/SampleMap.h"
#include "tests/app/TestSupport.h"

namespace landweave {
namespace {

using nlohmann::json;

std::string svgOf(const MapData& map, const SvgOptions& options = {}) {
  std::ostringstream out;
  writeSvg(map, out, options);
  return out.str();
}

//! Parses the SVG with python3's XML parser (so it must be well-formed) and summarises it.
json svgSummary(const std::string& svg) {
  test::TemporaryDir folder;
  test::writeFile(folder.path() / "map.svg", svg);
  test::writeFile(folder.path() / "summary.py", R"(import json, sys
import xml.etree.ElementTree as ET
ns = {'s': 'http://www.w3.org/2000/svg'}
XLINK = '{http://www.w3.org/1999/xlink}href'
root = ET.parse(sys.argv[1]).getroot()
def group(name):
    return root.find("s:g[@id='%s']" % name, ns)
summary = {
  'root': root.tag,
  'viewBox': root.get('viewBox'),
  'leafFills': [p.get('fill') for p in group('leaves').findall('s:path', ns) if p.get('fill')],
  'bands': len(group('bands').findall('s:path', ns)),
  'outlineWidths': [float(p.get('stroke-width')) for p in group('outlines').findall('s:path', ns)],
  'definitions': {p.get('id'): p.get('d') for p in root.findall('s:defs/s:path', ns)},
  'textPaths': [{'href': t.get(XLINK), 'text': t.text}
                for t in root.iter('{http://www.w3.org/2000/svg}textPath')],
  'regionTexts': [{'size': float(t.get('font-size')), 'text': ''.join(t.itertext()), 'transform': t.get('transform')}
                  for t in group('region-labels').findall('s:text', ns)],
  'leafTexts': [{'x': float(t.get('x')), 'y': float(t.get('y')), 'size': float(t.get('font-size')), 'text': t.text}
                for t in group('leaf-labels').findall('s:text', ns)],
}
print(json.dumps(summary))
)");
  int status = -1;
  const std::string output =
      test::runCommand("python3 '" + (folder.path() / "summary.py").string() + "' '" +
                           (folder.path() / "map.svg").string() + "'",
                       status);
  EXPECT_EQ(status, 0) << "the SVG does not parse";
  return status == 0 ? json::parse(output) : json();
}

//! The hue in degrees of "#rrggbb".
double hueOf(const std::string& colour) {
  unsigned r = 0, g = 0, b = 0;
  std::sscanf(colour.c_str(), "#%02x%02x%02x", &r, &g, &b);
  const double red = r / 255.0, green = g / 255.0, blue = b / 255.0;
  const double high = std::max({red, green, blue}), low = std::min({red, green, blue});
  const double chroma = high - low;
  if (chroma == 0) return 0;
  double hue = 0;
  if (high == red) {
    hue = std::fmod((green - blue) / chroma, 6.0);
  } else if (high == green) {
    hue = (blue - red) / chroma + 2;
  } else {
    hue = (red - green) / chroma + 4;
  }
  return std::fmod(hue * 60 + 360, 360);
}

TEST(WriteSvg, DrawsEveryLeafAndLabelsInnerRegionsAlongTheirPaths) {
  if (!test::pythonHas("xml.etree.ElementTree")) GTEST_SKIP() << "python3 is not available";
  const MapData map = test::sampleMap();
  const json summary = svgSummary(svgOf(map));
  ASSERT_FALSE(summary.is_null());
  EXPECT_EQ(summary["root"], "{http://www.w3.org/2000/svg}svg");
  // 100 map units become 1000 drawing units, with a margin of 20 on each side.
  EXPECT_EQ(summary["viewBox"], "0 0 1040 1040");
  ASSERT_EQ(summary["leafFills"].size(), 3u);
  EXPECT_EQ(summary["bands"], 2);  // the two inner regions

  // Inner outlines: thickest last, so it lies on top.
  const json& widths = summary["outlineWidths"];
  ASSERT_EQ(widths.size(), 2u);
  EXPECT_LT(widths[0].get<double>(), widths[1].get<double>());

  // One textPath: the inner region "a" (the root's label would cover the whole map).
  ASSERT_EQ(summary["textPaths"].size(), 1u);
  EXPECT_EQ(summary["textPaths"][0]["href"], "#label-1");
  EXPECT_EQ(summary["textPaths"][0]["text"], "Land & <Sea>");
  // Its path ran right to left: it is written left to right, y flipped.
  EXPECT_EQ(summary["definitions"]["label-1"], "M120,420 270,410 420,420");
  // Twice the half-height of 4 units is 80 drawing units, more than the path's length holds
  // for 12 characters at 0.6 em each.
  ASSERT_EQ(summary["regionTexts"].size(), 1u);
  EXPECT_NEAR(summary["regionTexts"][0]["size"].get<double>(), 2 * std::hypot(150, 10) / (0.6 * 12),
              0.01);

  // Leaf labels at the centroids, all three fitting their 500-unit boxes.
  const json& leafTexts = summary["leafTexts"];
  ASSERT_EQ(leafTexts.size(), 3u);
  EXPECT_EQ(leafTexts[0]["text"], "North");
  EXPECT_NEAR(leafTexts[0]["x"].get<double>(), 270, 0.01);
  EXPECT_NEAR(leafTexts[0]["y"].get<double>(), 270, 0.01);
  EXPECT_EQ(leafTexts[2]["text"], "East");
  EXPECT_NEAR(leafTexts[2]["x"].get<double>(), 770, 0.01);
  EXPECT_NEAR(leafTexts[2]["y"].get<double>(), 520, 0.01);
}

TEST(WriteSvg, GivesEachSubtreeOfTheRootItsOwnHue) {
  if (!test::pythonHas("xml.etree.ElementTree")) GTEST_SKIP() << "python3 is not available";
  const json fills = svgSummary(svgOf(test::sampleMap()))["leafFills"];
  ASSERT_EQ(fills.size(), 3u);
  const double north = hueOf(fills[0]), south = hueOf(fills[1]), east = hueOf(fills[2]);
  EXPECT_NE(fills[0], fills[1]);  // siblings still tell apart
  EXPECT_NEAR(north, south, 2.0);
  EXPECT_GT(std::abs(north - east), 30.0);
}

TEST(WriteSvg, WritesLeafGeometryWithYFlipped) {
  const std::string svg = svgOf(test::sampleMap());
  // North, (0,50) (0,100) (50,100) (50,50) in map units, lies at the top of the picture.
  EXPECT_NE(svg.find("<path d=\"M20,520 20,20 520,20 520,520Z\""), std::string::npos);
  EXPECT_NE(svg.find("width=\"1600\" height=\"1600\""), std::string::npos);
}

TEST(WriteSvg, EscapesNamesAndReplacesBytesXmlCannotHold) {
  MapData map = test::sampleMap();
  map.regions[4].name = "a\"b'<c>\x01\xFF";
  const std::string svg = svgOf(map);
  EXPECT_NE(svg.find("a&quot;b&apos;&lt;c&gt; \xEF\xBF\xBD"), std::string::npos);
  EXPECT_NE(svg.find("Land &amp; &lt;Sea&gt;"), std::string::npos);
  if (test::pythonHas("xml.etree.ElementTree")) svgSummary(svg);  // still parses
}

TEST(WriteSvg, SetsLabelsStraightWhenPathsAreNotWanted) {
  SvgOptions options;
  options.labelsAlongPaths = false;
  const std::string svg = svgOf(test::sampleMap(), options);
  EXPECT_EQ(svg.find("<textPath"), std::string::npos);
  EXPECT_EQ(svg.find("<defs>"), std::string::npos);
  // The middle of the path (120,420)-(270,410)-(420,420), turned along its chord.
  EXPECT_NE(svg.find("transform=\"translate(270 410) rotate(0)\">Land &amp; &lt;Sea&gt;</text>"),
            std::string::npos);
}

TEST(WriteSvg, LeavesOutLeafLabelsThatDoNotFit) {
  MapData map = test::sampleMap();
  map.regions[4].name = std::string(400, 'x');  // 400 characters in a 500-unit box
  const std::string svg = svgOf(map);
  EXPECT_EQ(svg.find(std::string(400, 'x')), std::string::npos);
  EXPECT_NE(svg.find(">North</text>"), std::string::npos);
}

TEST(WriteSvg, GivesTheSameBytesForTheSameMap) {
  const MapData map = test::sampleMap();
  EXPECT_EQ(svgOf(map), svgOf(map));
}

TEST(WriteSvg, WritesAnEmptyPictureForAnEmptyMap) {
  const std::string svg = svgOf(MapData{});
  EXPECT_NE(svg.find("viewBox=\"0 0 40 40\""), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

}  // namespace
}  // namespace landweave
