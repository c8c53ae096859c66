/*
 * Checks the SVG drawn from a map, mostly the hand-made sample map. Each test writes the picture
 * to a string and then either searches it for exact bytes or has a Python script parse it and
 * return a JSON summary of fills, labels, title and legend. The tests that need the summary are
 * skipped where Python is missing; the byte searches run regardless. Expected positions come from
 * one mapping: a map point (x, y) is drawn at (20 + 10x, 20 + 10(100 - y)).
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>

#include "app/SvgWriter.h"
#include "app/TextMeasure.h"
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
  // The script finds the parts by the ids of their groups, so renaming a group in the writer means
  // changing it here too. Title, legend and label groups may be absent and give empty lists;
  // without the leaves, bands or outlines group the script fails. Labels are read from a transform
  // of the form translate(x y) with an optional rotate(angle), and any other form gives null
  // positions.
  test::writeFile(folder.path() / "summary.py", R"(import json, re, sys
import xml.etree.ElementTree as ET
ns = {'s': 'http://www.w3.org/2000/svg'}
root = ET.parse(sys.argv[1]).getroot()
def group(name):
    return root.find("s:g[@id='%s']" % name, ns)
def texts(name):
    g = group(name)
    out = []
    for t in ([] if g is None else g.findall('s:text', ns)):
        move = re.match(r'translate\(([-\d.]+) ([-\d.]+)\)(?: rotate\(([-\d.]+)\))?$', t.get('transform') or '')
        out.append({'text': ''.join(t.itertext()), 'size': float(t.get('font-size') or 0),
                    'x': float(move.group(1)) if move else None,
                    'y': float(move.group(2)) if move else None,
                    'angle': float(move.group(3) or 0) if move else None,
                    'fill': t.get('fill')})
    return out
summary = {
  'root': root.tag,
  'viewBox': root.get('viewBox'),
  'leafFills': [p.get('fill') for p in group('leaves').findall('s:path', ns) if p.get('fill')],
  'bands': len(group('bands').findall('s:path', ns)),
  'outlineWidths': [float(p.get('stroke-width')) for p in group('outlines').findall('s:path', ns)],
  'regionTexts': texts('region-labels'),
  'leafTexts': texts('leaf-labels'),
  'title': [t['text'] for t in texts('title')],
  'legend': [t['text'] for t in texts('legend')],
  'legendSwatches': [] if group('legend') is None else [r.get('fill') for r in group('legend').findall('s:rect', ns)],
}
print(json.dumps(summary))
)");
  // Starts as a failure, so only a command that reports 0 has its output parsed. Otherwise the
  // caller gets a null value.
  int status = -1;
  const std::string output =
      test::runCommand("python3 '" + (folder.path() / "summary.py").string() + "' '" +
                           (folder.path() / "map.svg").string() + "'",
                       status);
  EXPECT_EQ(status, 0) << "the SVG does not parse";
  return status == 0 ? json::parse(output) : json();
}

//! The map alone: no title band, no legend.
SvgOptions mapOnly() {
  SvgOptions options;
  options.title = "";
  options.legend = false;
  return options;
}

//! The hue in degrees of "#rrggbb".
double hueOf(const std::string& colour) {
  unsigned r = 0, g = 0, b = 0;
  std::sscanf(colour.c_str(), "#%02x%02x%02x", &r, &g, &b);
  const double red = r / 255.0, green = g / 255.0, blue = b / 255.0;
  const double high = std::max({red, green, blue}), low = std::min({red, green, blue});
  const double chroma = high - low;
  // A grey has no hue; returning here avoids dividing by zero, and 0 is also what pure red gives.
  if (chroma == 0) return 0;
  double hue = 0;
  if (high == red) {
    hue = std::fmod((green - blue) / chroma, 6.0);
  } else if (high == green) {
    hue = (blue - red) / chroma + 2;
  } else {
    hue = (red - green) / chroma + 4;
  }
  // Adding a full turn first keeps the result from being negative: #ff0080 gives about -30
  // degrees, which becomes 330.
  return std::fmod(hue * 60 + 360, 360);
}

TEST(WriteSvg, DrawsEveryLeafAndLabelsWhatFits) {
  if (!test::pythonHas("xml.etree.ElementTree")) GTEST_SKIP() << "python3 is not available";
  const MapData map = test::sampleMap();
  const json summary = svgSummary(svgOf(map, mapOnly()));
  ASSERT_FALSE(summary.is_null());
  EXPECT_EQ(summary["root"], "{http://www.w3.org/2000/svg}svg");
  // 100 map units become 1000 drawing units, with a margin of 20 on each side.
  EXPECT_EQ(summary["viewBox"], "0 0 1040 1040");
  // The sample map has three leaves: North, South and East.
  ASSERT_EQ(summary["leafFills"].size(), 3u);
  EXPECT_EQ(summary["bands"], 2);  // the two inner regions

  // Inner outlines: thickest last, so it lies on top.
  const json& widths = summary["outlineWidths"];
  ASSERT_EQ(widths.size(), 2u);
  EXPECT_LT(widths[0].get<double>(), widths[1].get<double>());

  // One region label: "a" (the root's name is the title, not a label of the whole map), as
  // large as its 300-unit path holds, measured in the bold face.
  ASSERT_EQ(summary["regionTexts"].size(), 1u);
  const json& land = summary["regionTexts"][0];
  EXPECT_EQ(land["text"], "Land & <Sea>");
  const double advance = TextMeasure().measure("Land & <Sea>", true).width;
  // The path runs (420,420)-(270,410)-(120,420), two pieces of hypot(150, 10), about 300.7 units
  // in all. Dividing by the width of the text at size 1 gives the font size at which it just fills
  // the path.
  EXPECT_NEAR(land["size"].get<double>(), 2 * std::hypot(150, 10) / advance, 0.01);

  // Leaf labels: North on its label path, South and East (no path) across their middles.
  const json& leafTexts = summary["leafTexts"];
  ASSERT_EQ(leafTexts.size(), 3u);
  // Looked up by name, so the order in which the labels are written does not matter.
  std::map<std::string, json> byName;
  for (const json& text : leafTexts) byName[text["text"]] = text;
  ASSERT_EQ(byName.count("North"), 1u);
  // North's path from (10,75) to (40,75) is drawn from (120,270) to (420,270), with its middle at
  // (270,270).
  EXPECT_NEAR(byName["North"]["x"].get<double>(), 270, 0.01);
  EXPECT_NEAR(byName["North"]["y"].get<double>(), 270, 0.01);
  ASSERT_EQ(byName.count("East"), 1u);
  // East has no path; the middle of its box is (75,50) in map units, drawn at (770,520).
  EXPECT_NEAR(byName["East"]["x"].get<double>(), 770, 0.01);
  EXPECT_NEAR(byName["East"]["y"].get<double>(), 520, 0.01);
  EXPECT_EQ(byName.count("South"), 1u);
}

TEST(WriteSvg, SetsInnerLabelsStraightAtTheMiddleOfTheirPaths) {
  const std::string svg = svgOf(test::sampleMap(), mapOnly());
  EXPECT_EQ(svg.find("<textPath"), std::string::npos);
  // The middle of the path (120,420)-(270,410)-(420,420); the chord under the text is level.
  EXPECT_NE(svg.find("<text transform=\"translate(270 410)\""), std::string::npos);
}

TEST(WriteSvg, TitlesTheMapWithTheRootsNameUnlessToldOtherwise) {
  if (!test::pythonHas("xml.etree.ElementTree")) GTEST_SKIP() << "python3 is not available";
  // With no title set, the writer falls back on the name of the root.
  SvgOptions options;
  EXPECT_EQ(svgSummary(svgOf(test::sampleMap(), options))["title"], json::array({"World"}));
  options.title = "Lands <of> the sea";
  EXPECT_EQ(svgSummary(svgOf(test::sampleMap(), options))["title"],
            json::array({"Lands <of> the sea"}));
  options.title = "";
  EXPECT_EQ(svgSummary(svgOf(test::sampleMap(), options))["title"], json::array());
}

TEST(WriteSvg, ListsTheTopRegionsWithTheirColoursAndSharesInTheLegend) {
  if (!test::pythonHas("xml.etree.ElementTree")) GTEST_SKIP() << "python3 is not available";
  const json summary = svgSummary(svgOf(test::sampleMap()));
  // Weights 3 and 1: largest first.
  EXPECT_EQ(summary["legend"], json::array({"Land & <Sea> 75.0%", "East 25.0%"}));
  // Stops here if a swatch is missing, since the next lines index both.
  ASSERT_EQ(summary["legendSwatches"].size(), 2u);
  EXPECT_NE(summary["legendSwatches"][0], summary["legendSwatches"][1]);
  // East's swatch has East's hue.
  EXPECT_NEAR(hueOf(summary["legendSwatches"][1]), hueOf(summary["leafFills"][2]), 2.0);

  SvgOptions options;
  options.legend = false;
  EXPECT_EQ(svgSummary(svgOf(test::sampleMap(), options))["legend"], json::array());
}

TEST(WriteSvg, GivesEachSubtreeOfTheRootItsOwnHue) {
  if (!test::pythonHas("xml.etree.ElementTree")) GTEST_SKIP() << "python3 is not available";
  const json fills = svgSummary(svgOf(test::sampleMap()))["leafFills"];
  ASSERT_EQ(fills.size(), 3u);
  const double north = hueOf(fills[0]), south = hueOf(fills[1]), east = hueOf(fills[2]);
  EXPECT_NE(fills[0], fills[1]);  // siblings still tell apart
  // North and South both lie under Land, so they share its hue and differ only in shade.
  EXPECT_NEAR(north, south, 2.0);
  EXPECT_GT(std::abs(north - east), 30.0);
}

TEST(WriteSvg, WritesLeafGeometryWithYFlipped) {
  const std::string svg = svgOf(test::sampleMap(), mapOnly());
  // North, (0,50) (0,100) (50,100) (50,50) in map units, lies at the top of the picture.
  EXPECT_NE(svg.find("<path d=\"M20,520 20,20 520,20 520,520Z\""), std::string::npos);
  // The displayed size is set apart from the viewBox, which stays at 1040 by 1040 drawing units.
  EXPECT_NE(svg.find("width=\"1600\" height=\"1600\""), std::string::npos);
}

TEST(WriteSvg, EscapesNamesAndReplacesBytesXmlCannotHold) {
  MapData map = test::sampleMap();
  // The control character is forbidden in XML and becomes a space; the byte FF is not valid UTF-8
  // and becomes U+FFFD, written as EF BF BD. A hex escape in C++ takes in all hex digits that
  // follow it, so a letter such as "a" must not be added directly behind these.
  map.regions[4].name = "a\"b'<c>\x01\xFF";
  const std::string svg = svgOf(map);
  EXPECT_NE(svg.find("a&quot;b&apos;&lt;c&gt; \xEF\xBF\xBD"), std::string::npos);
  EXPECT_NE(svg.find("Land &amp; &lt;Sea&gt;"), std::string::npos);
  // The result is dropped on purpose, because the helper itself reports a failure when the script
  // cannot read the picture.
  if (test::pythonHas("xml.etree.ElementTree")) svgSummary(svg);  // still parses
}

TEST(WriteSvg, LeavesOutLeafLabelsThatDoNotFit) {
  MapData map = test::sampleMap();
  // That leaves 1.25 units for each character.
  map.regions[4].name = std::string(400, 'x');  // 400 characters in a 500-unit box
  const std::string svg = svgOf(map);
  // The legend is switched on here and East is one of its regions, so the full name must not
  // appear there either.
  EXPECT_EQ(svg.find(std::string(400, 'x')), std::string::npos);
  EXPECT_NE(svg.find(">North</text>"), std::string::npos);
}

// Guards against output that depends on anything besides the map and options, such as the time or
// the order of addresses in memory.
TEST(WriteSvg, GivesTheSameBytesForTheSameMap) {
  const MapData map = test::sampleMap();
  EXPECT_EQ(svgOf(map), svgOf(map));
}

TEST(WriteSvg, WritesAnEmptyPictureForAnEmptyMap) {
  const std::string svg = svgOf(MapData{});
  // Nothing is left but the margin of 20 on both sides, and the closing tag shows that the
  // document was still finished.
  EXPECT_NE(svg.find("viewBox=\"0 0 40 40\""), std::string::npos);
  EXPECT_NE(svg.find("</svg>"), std::string::npos);
}

}  // namespace
}  // namespace landweave
