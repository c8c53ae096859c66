/*
 * Draws a map as one SVG document, painting background, title, leaves, bands, outlines, labels and
 * legend in that order, so that later groups lie on top. writeSvg first settles what the drawing
 * depends on: the colours, then the page, which also moves the frame below the title, then the
 * label plan, whose smallest font size needs the final page width. Leaves, bands and outlines are
 * formatted item by item into separate strings and joined in order; the other parts write directly
 * to the shared SvgText.
 */
#include "app/SvgWriter.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <numeric>
#include <string>
#include <vector>

#include "app/DisplayText.h"
#include "app/MapFrame.h"
#include "app/OrderedText.h"
#include "app/SvgText.h"
#include "app/TextMeasure.h"

namespace landweave {

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double titleSize = 32;
constexpr double legendSize = 14;
constexpr double legendRow = 22;
constexpr std::size_t legendNameCharacters = 32;
const std::string fontFamily = std::string(labelFontFamily) + ", sans-serif";

bool finite(const MapPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// SvgText writes non-finite numbers as 0, which would drag an outline to the page's corner, so a
// shape with one such point is left out whole.
bool drawable(const std::vector<MapPoint>& points, std::size_t minimum) {
  return points.size() >= minimum && std::all_of(points.begin(), points.end(), finite);
}

//! Leaf outlines thin enough to leave the typical leaf visible.
double leafStroke(const MapData& map, const MapFrame& frame) {
  const auto leaves = std::count_if(map.regions.begin(), map.regions.end(),
                                    [](const MapRegion& region) { return region.leaf; });
  // The side of a square with a leaf's average share of the frame: 40000 leaves on 1000 by 1000
  // give 5, hence a stroke of 0.3. Counting at least one leaf avoids a division by zero.
  const double typicalSide =
      std::sqrt(frame.width * frame.height / double(std::max<std::ptrdiff_t>(leaves, 1)));
  return std::clamp(0.06 * typicalSide, 0.05, 0.5);
}

double outlineWidth(int depth, double leafStroke) {
  // Depths 0 to 3 give 2.5, 1.5, 0.9 and 0.54. The floor keeps inner outlines wider than leaf
  // lines: with a leaf stroke of 0.3, depth 4 gets 0.45 instead of 0.324.
  return std::max(1.5 * leafStroke, 2.5 * std::pow(0.6, std::max(depth, 0)));
}

// Writes "M1,2 3,4 5,6Z": pairs that follow the first are implicit line-to commands in SVG, and Z
// draws the closing edge.
void writeRing(SvgText& svg, const MapFrame& frame, const MapPoint* points, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    const MapPoint p = frame(points[k]);
    svg << (k == 0 ? 'M' : ' ');
    svg.number(p.x) << ',';
    svg.number(p.y);
  }
  svg << 'Z';
}

//! The page: the title band, the map, the legend below it.
struct Page {
  std::string title;
  double width = 0;
  double titleHeight = 0;
  double legendTop = 0;
  double legendHeight = 0;
  std::size_t legendColumns = 1;
  double legendColumnWidth = 0;
  // Either empty, which means no legend is drawn, or one text per entry of colours.legend in the
  // same order, since writeLegend takes the swatch colour by the same index.
  std::vector<std::string> legendTexts;

  double height() const { return legendTop + legendHeight; }
};

std::string shareText(double share) {
  // A share of 0.0004 would otherwise read "0.0%", like a true zero. The "<" relies on the legend
  // text being escaped when written.
  if (share > 0 && share < 0.001) return "<0.1%";
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f%%", 100 * share);
  return buffer;
}

//! The first `limit` characters of `text`, with an ellipsis when it was longer.
std::string shortened(const std::string& text, std::size_t limit) {
  std::size_t at = 0, characters = 0;
  while (at < text.size() && characters < limit) {
    // Steps over whole UTF-8 sequences so that the cut does not split a character; the minimum of
    // 1 keeps the loop moving if a length of 0 comes back.
    at += std::max<std::size_t>(1, utf8SequenceLength(text, at));
    ++characters;
  }
  return at < text.size() ? text.substr(0, at) + "\xE2\x80\xA6" : text;
}

// Besides laying out the page this sets frame.top, so it has to run before the frame is used to
// place labels or points.
Page pageOf(const MapData& map, MapFrame& frame, const MapColours& colours,
            const SvgOptions& options, const TextMeasure& measure) {
  Page page;
  page.width = frame.width;
  // A title given in the options wins even when it is empty, which is the way to have no title
  // band. Otherwise the first region without a parent names the map.
  if (options.title) {
    page.title = displayText(*options.title);
  } else {
    for (const MapRegion& region : map.regions) {
      if (region.parent < 0) {
        page.title = displayText(region.name);
        break;
      }
    }
  }
  if (!page.title.empty()) page.titleHeight = mapMargin + 1.2 * titleSize;
  frame.top = page.titleHeight;
  page.legendTop = frame.top + frame.height;
  if (!options.legend || colours.legend.empty()) return page;

  double widest = 0;
  for (const LegendEntry& entry : colours.legend) {
    page.legendTexts.push_back(shortened(entry.label, legendNameCharacters) + " " +
                               shareText(entry.share));
    widest = std::max(widest, measure.measure(page.legendTexts.back(), false).width * legendSize);
  }
  // A swatch of 14 and a gap of 7 stand before the text, and 21 remain after the widest one.
  page.legendColumnWidth = legendSize * 3 + widest;
  const double room = page.width - 2 * mapMargin;
  // Rounds down to whole columns, but keeps at least one and no more than there are entries. The
  // upper bound is at least 1, as an empty legend has returned above. Twelve entries in 5 columns
  // need (12 + 4) / 5 = 3 rows.
  page.legendColumns = std::clamp<std::size_t>(
      static_cast<std::size_t>(room / page.legendColumnWidth), 1, page.legendTexts.size());
  const std::size_t rows = (page.legendTexts.size() + page.legendColumns - 1) / page.legendColumns;
  page.legendHeight = (colours.legendTitle.empty() ? 0 : legendRow) + rows * legendRow + mapMargin;
  // A legend wider than the map widens the page.
  page.width = std::max(page.width, 2 * mapMargin + page.legendColumns * page.legendColumnWidth);
  return page;
}

void writeHeader(SvgText& svg, const Page& page, const SvgOptions& options) {
  // The same fallback as in writeSvg; the two must agree, or the smallest label would no longer
  // match its size in pixels.
  const double pixelWidth = options.width > 0 ? options.width : 1600;
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"";
  svg.number(pixelWidth) << "\" height=\"";
  // The height follows the page's proportions: a page of 1000 by 750 at 1600 pixels is 1200 high.
  svg.number(std::round(pixelWidth * page.height() / page.width)) << "\" viewBox=\"0 0 ";
  svg.number(page.width) << ' ';
  svg.number(page.height()) << "\">\n";
}

//! The paths of `count` items formatted apart (see formatInOrder) and written in order;
//! `points` says how many points an item draws.
void writeItems(SvgText& svg, std::size_t count, const ItemSize& points,
                const std::function<void(std::size_t, SvgText&)>& item) {
  formatInOrder(
      count,
      [&](std::size_t i, std::string& text) {
        SvgText piece(text);
        // An item may write only to the SvgText it is handed; text sent to the outer one would
        // land outside the item order.
        item(i, piece);
      },
      [&](std::string_view text, std::size_t) { svg.piece(text); }, points, kPointsPerChunk);
}

void writeLeaves(SvgText& svg, const MapData& map, const MapFrame& frame, const MapColours& colours,
                 double stroke) {
  svg << "<g id=\"leaves\" stroke=\"#ffffff\" stroke-opacity=\"0.8\" stroke-linejoin=\"round\""
      << " stroke-width=\"";
  svg.number(stroke) << "\">\n";
  // Regions that are not drawn here count as no points, so the chunks reflect the real work.
  const auto points = [&](std::size_t i) {
    return map.regions[i].leaf ? map.regions[i].polygon.size() : 0;
  };
  writeItems(svg, map.regions.size(), points, [&](std::size_t i, SvgText& piece) {
    const MapRegion& region = map.regions[i];
    if (!region.leaf || !drawable(region.polygon, 3)) return;
    piece << "<path d=\"";
    writeRing(piece, frame, region.polygon.data(), region.polygon.size());
    piece << "\" fill=\"" << colours.regions[i].fill << "\"/>\n";
  });
  svg << "</g>\n";
}

void writeBands(SvgText& svg, const MapData& map, const MapFrame& frame,
                const MapColours& colours) {
  svg << "<g id=\"bands\" stroke=\"none\" fill-opacity=\"0.35\">\n";
  const auto points = [&](std::size_t i) {
    return map.regions[i].leaf ? 0 : map.regions[i].bandTriangles.size();
  };
  writeItems(svg, map.regions.size(), points, [&](std::size_t i, SvgText& piece) {
    const MapRegion& region = map.regions[i];
    const std::vector<MapPoint>& triangles = region.bandTriangles;
    if (region.leaf || !drawable(triangles, 3)) return;
    piece << "<path d=\"";
    // All triangles of a region go into one path, so the group's opacity applies once to the whole
    // shape instead of adding up where separate triangles overlap. An incomplete triple at the end
    // is dropped.
    for (std::size_t k = 0; k + 3 <= triangles.size(); k += 3) {
      writeRing(piece, frame, triangles.data() + k, 3);
    }
    piece << "\" fill=\"" << colours.regions[i].band << "\"/>\n";
  });
  svg << "</g>\n";
}

//! Inner outlines from the deepest up, so that the thick outlines of shallow regions lie on top.
void writeOutlines(SvgText& svg, const MapData& map, const MapFrame& frame, double stroke) {
  // Item k is a position in this order, not a region index, so both callbacks below must look the
  // region up through it. The stable sort keeps regions of equal depth in map order.
  std::vector<std::size_t> deepestFirst(map.regions.size());
  std::iota(deepestFirst.begin(), deepestFirst.end(), std::size_t{0});
  std::stable_sort(deepestFirst.begin(), deepestFirst.end(), [&](std::size_t a, std::size_t b) {
    return map.regions[a].depth > map.regions[b].depth;
  });
  svg << "<g id=\"outlines\" fill=\"none\" stroke=\"#2b2b2b\" stroke-linejoin=\"round\">\n";
  const auto points = [&](std::size_t k) {
    const MapRegion& region = map.regions[deepestFirst[k]];
    return region.leaf ? 0 : region.polygon.size();
  };
  writeItems(svg, deepestFirst.size(), points, [&](std::size_t k, SvgText& piece) {
    const MapRegion& region = map.regions[deepestFirst[k]];
    if (region.leaf || !drawable(region.polygon, 3)) return;
    piece << "<path d=\"";
    writeRing(piece, frame, region.polygon.data(), region.polygon.size());
    piece << "\" stroke-width=\"";
    piece.number(outlineWidth(region.depth, stroke)) << "\"/>\n";
  });
  svg << "</g>\n";
}

//! One straight label: centred on its box, turned along it, the baseline below the centre.
void writeLabel(SvgText& svg, const PlacedLabel& label, const std::string& fill) {
  // The box is in page coordinates already, as the plan was made with the frame, so nothing is
  // mapped here. An axis of (1, 1) gives 45 degrees, clockwise on the page because y points down.
  const double angle = std::atan2(label.box.axis.y, label.box.axis.x) * 180 / pi;
  svg << "<text transform=\"translate(";
  svg.number(label.box.centre.x) << ' ';
  svg.number(label.box.centre.y);
  // A smaller angle would be printed as 0. The bracket written after this block closes the
  // rotation, or the translation when there is none.
  if (std::abs(angle) >= 0.005) {
    svg << ") rotate(";
    svg.number(angle);
  }
  svg << ")\" y=\"";
  svg.number(label.baseline) << "\" font-size=\"";
  svg.number(label.fontSize) << "\" stroke-width=\"";
  // The halo grows with the font; the group's paint-order puts it behind the letters.
  svg.number((label.inner ? 0.15 : 0.1) * label.fontSize) << '"';
  // Without a fill of its own the label inherits the group's, as leaf labels do.
  if (!fill.empty()) svg << " fill=\"" << fill << '"';
  svg << '>';
  svg.escaped(label.text) << "</text>\n";
}

void writeLabels(SvgText& svg, const LabelPlan& plan, const MapColours& colours) {
  svg << "<g id=\"leaf-labels\" font-family=\"" << fontFamily << "\" text-anchor=\"middle\""
      << " fill=\"#1e1e1e\" paint-order=\"stroke\" stroke=\"#ffffff\" stroke-opacity=\"0.6\""
      << " stroke-linejoin=\"round\">\n";
  for (const PlacedLabel& label : plan.labels) {
    if (!label.inner) writeLabel(svg, label, "");
  }
  svg << "</g>\n";
  svg << "<g id=\"region-labels\" font-family=\"" << fontFamily << "\" font-weight=\"bold\""
      << " text-anchor=\"middle\" paint-order=\"stroke\" stroke=\"#ffffff\""
      << " stroke-opacity=\"0.75\" stroke-linejoin=\"round\">\n";
  // Backwards, so that labels earlier in the plan are painted later and lie on top.
  for (auto it = plan.labels.rbegin(); it != plan.labels.rend(); ++it) {
    if (it->inner) writeLabel(svg, *it, colours.regions[it->region].ink);
  }
  svg << "</g>\n";
}

void writeTitle(SvgText& svg, const Page& page) {
  if (page.title.empty()) return;
  svg << "<g id=\"title\" font-family=\"" << fontFamily << "\" font-weight=\"bold\""
      << " fill=\"#1e1e1e\">\n<text x=\"";
  svg.number(mapMargin) << "\" y=\"";
  svg.number(mapMargin + titleSize * 0.9) << "\" font-size=\"";
  svg.number(titleSize) << "\">";
  svg.escaped(page.title) << "</text>\n</g>\n";
}

void writeLegend(SvgText& svg, const Page& page, const MapColours& colours) {
  if (page.legendTexts.empty()) return;
  svg << "<g id=\"legend\" font-family=\"" << fontFamily << "\" font-size=\"";
  svg.number(legendSize) << "\" fill=\"#1e1e1e\">\n";
  double top = page.legendTop;
  if (!colours.legendTitle.empty()) {
    svg << "<text x=\"";
    svg.number(mapMargin) << "\" y=\"";
    svg.number(top + legendSize) << "\" font-weight=\"bold\">";
    svg.escaped(colours.legendTitle) << "</text>\n";
    top += legendRow;
  }
  for (std::size_t k = 0; k < page.legendTexts.size(); ++k) {
    // Fills row by row: with 5 columns, entry 7 stands in column 2 of row 1, both counted from 0.
    const double x = mapMargin + double(k % page.legendColumns) * page.legendColumnWidth;
    const double y = top + double(k / page.legendColumns) * legendRow;
    svg << "<rect x=\"";
    svg.number(x) << "\" y=\"";
    svg.number(y) << "\" width=\"";
    svg.number(legendSize) << "\" height=\"";
    svg.number(legendSize) << "\" fill=\"" << colours.legend[k].colour
                           << "\" stroke=\"#2b2b2b\" stroke-width=\"0.5\"/>\n<text x=\"";
    svg.number(x + 1.5 * legendSize) << "\" y=\"";
    svg.number(y + 0.85 * legendSize) << "\">";
    svg.escaped(page.legendTexts[k]) << "</text>\n";
  }
  svg << "</g>\n";
}

}  // namespace

LabelTally writeSvg(const MapData& map, std::ostream& out, const SvgOptions& options) {
  const TextMeasure measure;
  const MapColours colours = colourRegions(map, options.colourBy);
  MapFrame frame(map);
  const Page page = pageOf(map, frame, colours, options, measure);

  LabelPlacementOptions placement;
  const double pixelWidth = options.width > 0 ? options.width : 1600;
  // Turns pixels into page units: 10 pixels on a page 800 wide shown at 1600 are 5 units.
  // page.width may exceed the frame's because of the legend, so the page has to be final here.
  placement.minFontSize = options.minLabelPixels * page.width / pixelWidth;
  const LabelPlan plan = placeLabels(map, frame, measure, placement);

  const double stroke = leafStroke(map, frame);
  // Its destructor writes what is still buffered, so `out` has the end of the document only once
  // this function has returned.
  SvgText svg(out);
  writeHeader(svg, page, options);
  svg << "<rect width=\"";
  svg.number(page.width) << "\" height=\"";
  svg.number(page.height()) << "\" fill=\"#e6edf2\"/>\n";
  writeTitle(svg, page);
  writeLeaves(svg, map, frame, colours, stroke);
  writeBands(svg, map, frame, colours);
  writeOutlines(svg, map, frame, stroke);
  writeLabels(svg, plan, colours);
  writeLegend(svg, page, colours);
  svg << "</svg>\n";
  return plan.tally;
}

}  // namespace landweave
