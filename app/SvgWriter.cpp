#include "app/SvgWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <numeric>
#include <string>
#include <string_view>
#include <vector>

namespace landweave {

namespace {

// Drawing units: the longer side of the map becomes this many units, so that stroke widths
// and font sizes below mean the same on every map.
constexpr double extent = 1000;
constexpr double margin = 20;
constexpr double minFontSize = 2;
constexpr double maxFontSize = 60;
// Leaf names stay below the region names that are set over them.
constexpr double maxLeafFontSize = 30;
constexpr double charWidth = 0.6;  // estimated advance per character, in font sizes
constexpr double pi = 3.14159265358979323846;

//! Buffered text output with the number format of the picture: at most two decimals.
class SvgText {
 public:
  explicit SvgText(std::ostream& out) : out_(out) {}
  ~SvgText() { flush(); }
  SvgText(const SvgText&) = delete;
  SvgText& operator=(const SvgText&) = delete;

  SvgText& operator<<(std::string_view text) {
    text_ += text;
    if (text_.size() > (1u << 16)) flush();
    return *this;
  }

  SvgText& operator<<(char c) {
    text_ += c;
    return *this;
  }

  SvgText& number(double value) {
    if (!std::isfinite(value)) value = 0;
    char buffer[48];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 2);
    char* end = result.ptr;
    while (end > buffer && end[-1] == '0') --end;
    if (end > buffer && end[-1] == '.') --end;
    std::string_view digits(buffer, static_cast<std::size_t>(end - buffer));
    if (digits == "-0" || digits.empty()) digits = "0";
    text_ += digits;
    return *this;
  }

  //! `text` with the XML specials escaped, characters XML forbids and invalid UTF-8 replaced.
  SvgText& escaped(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
      const auto c = static_cast<unsigned char>(text[i]);
      if (c < 0x80) {
        switch (c) {
          case '&':
            text_ += "&amp;";
            break;
          case '<':
            text_ += "&lt;";
            break;
          case '>':
            text_ += "&gt;";
            break;
          case '"':
            text_ += "&quot;";
            break;
          case '\'':
            text_ += "&apos;";
            break;
          default:
            text_ += (c < 0x20 && c != '\t' && c != '\n' && c != '\r') ? ' ' : char(c);
        }
        ++i;
        continue;
      }
      const std::size_t length = utf8Length(text, i);
      if (length == 0) {
        text_ += "\xEF\xBF\xBD";  // U+FFFD
        ++i;
      } else {
        text_.append(text.substr(i, length));
        i += length;
      }
    }
    return *this;
  }

  void flush() {
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
  }

 private:
  //! The length of the valid UTF-8 sequence starting at `i`, 0 when it is not one.
  static std::size_t utf8Length(std::string_view text, std::size_t i) {
    const auto c = static_cast<unsigned char>(text[i]);
    std::size_t length = 0;
    std::uint32_t code = 0;
    if (c >= 0xC2 && c <= 0xDF) {
      length = 2;
      code = c & 0x1Fu;
    } else if (c >= 0xE0 && c <= 0xEF) {
      length = 3;
      code = c & 0x0Fu;
    } else if (c >= 0xF0 && c <= 0xF4) {
      length = 4;
      code = c & 0x07u;
    } else {
      return 0;
    }
    if (i + length > text.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
      const auto next = static_cast<unsigned char>(text[i + k]);
      if ((next & 0xC0u) != 0x80u) return 0;
      code = (code << 6) | (next & 0x3Fu);
    }
    const bool overlong = (length == 3 && code < 0x800) || (length == 4 && code < 0x10000);
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    const bool nonCharacter = code == 0xFFFE || code == 0xFFFF || code > 0x10FFFF;
    return overlong || surrogate || nonCharacter ? 0 : length;
  }

  std::ostream& out_;
  std::string text_;
};

std::size_t characterCount(std::string_view text) {
  std::size_t count = 0;
  for (const char c : text) {
    if ((static_cast<unsigned char>(c) & 0xC0u) != 0x80u) ++count;
  }
  return count;
}

//! "#rrggbb" of a colour given as hue (degrees), saturation and lightness (0 to 1).
std::string hslColour(double hue, double saturation, double lightness) {
  const double chroma = (1 - std::abs(2 * lightness - 1)) * saturation;
  const double h = std::fmod(hue, 360.0) / 60.0;
  const double x = chroma * (1 - std::abs(std::fmod(h, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  if (h < 1) {
    r = chroma, g = x;
  } else if (h < 2) {
    r = x, g = chroma;
  } else if (h < 3) {
    g = chroma, b = x;
  } else if (h < 4) {
    g = x, b = chroma;
  } else if (h < 5) {
    r = x, b = chroma;
  } else {
    r = chroma, b = x;
  }
  const double m = lightness - chroma / 2;
  const auto channel = [m](double v) {
    return static_cast<unsigned>(std::lround(std::clamp(v + m, 0.0, 1.0) * 255));
  };
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", channel(r), channel(g), channel(b));
  return buffer;
}

bool finite(const MapPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool drawable(const std::vector<MapPoint>& points, std::size_t minimum) {
  return points.size() >= minimum && std::all_of(points.begin(), points.end(), finite);
}

//! Map coordinates to drawing units: scaled to `extent`, shifted into the margin, y flipped.
struct Frame {
  double minX = 0, maxY = 0, scale = 1, width = 2 * margin, height = 2 * margin;

  explicit Frame(const MapData& map) {
    double minx = std::numeric_limits<double>::infinity(), maxx = -minx;
    double miny = minx, maxy = -minx;
    for (const MapRegion& region : map.regions) {
      for (const MapPoint& p : region.polygon) {
        if (!finite(p)) continue;
        minx = std::min(minx, p.x), maxx = std::max(maxx, p.x);
        miny = std::min(miny, p.y), maxy = std::max(maxy, p.y);
      }
    }
    if (!(minx <= maxx)) return;  // nothing to draw
    const double side = std::max(maxx - minx, maxy - miny);
    scale = side > 0 ? extent / side : 1;
    minX = minx;
    maxY = maxy;
    width = (maxx - minx) * scale + 2 * margin;
    height = (maxy - miny) * scale + 2 * margin;
  }

  MapPoint operator()(const MapPoint& p) const {
    return {(p.x - minX) * scale + margin, (maxY - p.y) * scale + margin};
  }
};

//! Colours and widths that depend on a region's place in the tree.
struct TreeStyle {
  std::vector<int> topLevel;     // ordinal of the root's child above a region, -1 for the root
  std::vector<int> siblingRank;  // position among its parent's children
  double leafStroke = 0.5;

  TreeStyle(const MapData& map, const Frame& frame) {
    const std::size_t count = map.regions.size();
    topLevel.assign(count, -1);
    siblingRank.assign(count, 0);
    std::vector<int> childCount(count, 0);
    int nextTop = 0;
    std::size_t leaves = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const MapRegion& region = map.regions[i];
      if (region.leaf) ++leaves;
      const int parent = region.parent;
      // Regions come parent first; anything else is drawn without a subtree hue.
      if (parent < 0 || static_cast<std::size_t>(parent) >= i) continue;
      const auto p = static_cast<std::size_t>(parent);
      siblingRank[i] = childCount[p]++;
      topLevel[i] = map.regions[p].parent < 0 ? nextTop++ : topLevel[p];
    }
    // Leaf outlines thin enough to leave the typical leaf visible.
    const double typicalSide =
        std::sqrt(frame.width * frame.height / double(std::max<std::size_t>(leaves, 1)));
    leafStroke = std::clamp(0.06 * typicalSide, 0.05, 0.5);
  }

  double hue(std::size_t i) const {
    // The golden angle keeps neighbouring subtrees far apart on the colour wheel.
    return topLevel[i] < 0 ? 210.0 : std::fmod(topLevel[i] * 137.508, 360.0);
  }

  std::string leafFill(const MapRegion& region, std::size_t i) const {
    const double lightness =
        std::clamp(0.40 + 0.08 * (region.depth - 1), 0.40, 0.80) + 0.035 * (siblingRank[i] % 3 - 1);
    return hslColour(hue(i), topLevel[i] < 0 ? 0.25 : 0.55, lightness);
  }

  std::string bandFill(std::size_t i) const {
    return topLevel[i] < 0 ? std::string("#202020") : hslColour(hue(i), 0.45, 0.28);
  }

  std::string labelFill(std::size_t i) const {
    return topLevel[i] < 0 ? std::string("#202020") : hslColour(hue(i), 0.50, 0.20);
  }

  double outlineWidth(int depth) const {
    return std::max(1.5 * leafStroke, 2.5 * std::pow(0.6, std::max(depth, 0)));
  }
};

void writeRing(SvgText& svg, const Frame& frame, const MapPoint* points, std::size_t count) {
  for (std::size_t k = 0; k < count; ++k) {
    const MapPoint p = frame(points[k]);
    svg << (k == 0 ? 'M' : ' ');
    svg.number(p.x) << ',';
    svg.number(p.y);
  }
  svg << 'Z';
}

double pathLength(const std::vector<MapPoint>& points) {
  double length = 0;
  for (std::size_t k = 1; k < points.size(); ++k) {
    length += std::hypot(points[k].x - points[k - 1].x, points[k].y - points[k - 1].y);
  }
  return length;
}

//! The label path in drawing units, turned to run left to right so the text stands upright.
std::vector<MapPoint> readablePath(const Frame& frame, const std::vector<MapPoint>& path) {
  std::vector<MapPoint> points;
  points.reserve(path.size());
  for (const MapPoint& p : path) points.push_back(frame(p));
  if (points.back().x < points.front().x) std::reverse(points.begin(), points.end());
  return points;
}

//! The font size of an inner region's label, 0 when it gets none.
double regionFontSize(const MapRegion& region, const Frame& frame,
                      const std::vector<MapPoint>& path) {
  if (region.leaf || region.parent < 0 || region.name.empty() || region.labelSizes.empty()) {
    return 0;
  }
  const double size = region.labelSizes.front();
  if (!std::isfinite(size) || size <= 0) return 0;
  // Sizes are half-heights: the text is twice as tall. It must also fit along the path.
  double fontSize = std::min(2 * size * frame.scale, maxFontSize);
  fontSize = std::min(fontSize, pathLength(path) / (charWidth * characterCount(region.name)));
  return fontSize >= minFontSize ? fontSize : 0;
}

struct Centroid {
  MapPoint at;
  double width = 0, height = 0;  // of the bounding box
};

//! The area centroid (the vertex mean for a degenerate polygon) and box, in drawing units.
Centroid leafCentroid(const Frame& frame, const std::vector<MapPoint>& polygon) {
  double twiceArea = 0, cx = 0, cy = 0, mx = 0, my = 0;
  double minx = std::numeric_limits<double>::infinity(), maxx = -minx, miny = minx, maxy = -minx;
  for (std::size_t i = 0, j = polygon.size() - 1; i < polygon.size(); j = i++) {
    const MapPoint a = frame(polygon[j]);
    const MapPoint b = frame(polygon[i]);
    const double cross = a.x * b.y - b.x * a.y;
    twiceArea += cross;
    cx += (a.x + b.x) * cross;
    cy += (a.y + b.y) * cross;
    mx += b.x, my += b.y;
    minx = std::min(minx, b.x), maxx = std::max(maxx, b.x);
    miny = std::min(miny, b.y), maxy = std::max(maxy, b.y);
  }
  Centroid result;
  const double n = double(polygon.size());
  if (std::abs(twiceArea) > 1e-12) {
    result.at = {cx / (3 * twiceArea), cy / (3 * twiceArea)};
  } else {
    result.at = {mx / n, my / n};
  }
  result.width = maxx - minx;
  result.height = maxy - miny;
  return result;
}

void writeHeader(SvgText& svg, const Frame& frame, const SvgOptions& options) {
  const double pixelWidth = options.width > 0 ? options.width : 1600;
  svg << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
      << "<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\""
      << " width=\"";
  svg.number(pixelWidth) << "\" height=\"";
  svg.number(std::round(pixelWidth * frame.height / frame.width)) << "\" viewBox=\"0 0 ";
  svg.number(frame.width) << ' ';
  svg.number(frame.height) << "\">\n";
}

void writeLabelDefinitions(SvgText& svg, const MapData& map, const Frame& frame,
                           const std::vector<double>& fontSizes) {
  svg << "<defs>\n";
  for (std::size_t i = 0; i < map.regions.size(); ++i) {
    if (fontSizes[i] <= 0) continue;
    const std::vector<MapPoint> path = readablePath(frame, map.regions[i].labelPath);
    svg << "<path id=\"label-" << std::to_string(i) << "\" d=\"";
    for (std::size_t k = 0; k < path.size(); ++k) {
      svg << (k == 0 ? 'M' : ' ');
      svg.number(path[k].x) << ',';
      svg.number(path[k].y);
    }
    svg << "\"/>\n";
  }
  svg << "</defs>\n";
}

void writeLeaves(SvgText& svg, const MapData& map, const Frame& frame, const TreeStyle& style) {
  svg << "<g id=\"leaves\" stroke=\"#ffffff\" stroke-opacity=\"0.8\" stroke-linejoin=\"round\""
      << " stroke-width=\"";
  svg.number(style.leafStroke) << "\">\n";
  for (std::size_t i = 0; i < map.regions.size(); ++i) {
    const MapRegion& region = map.regions[i];
    if (!region.leaf || !drawable(region.polygon, 3)) continue;
    svg << "<path d=\"";
    writeRing(svg, frame, region.polygon.data(), region.polygon.size());
    svg << "\" fill=\"" << style.leafFill(region, i) << "\"/>\n";
  }
  svg << "</g>\n";
}

void writeBands(SvgText& svg, const MapData& map, const Frame& frame, const TreeStyle& style) {
  svg << "<g id=\"bands\" stroke=\"none\" fill-opacity=\"0.35\">\n";
  for (std::size_t i = 0; i < map.regions.size(); ++i) {
    const MapRegion& region = map.regions[i];
    const std::vector<MapPoint>& triangles = region.bandTriangles;
    if (region.leaf || !drawable(triangles, 3)) continue;
    svg << "<path d=\"";
    for (std::size_t k = 0; k + 3 <= triangles.size(); k += 3) {
      writeRing(svg, frame, triangles.data() + k, 3);
    }
    svg << "\" fill=\"" << style.bandFill(i) << "\"/>\n";
  }
  svg << "</g>\n";
}

//! Inner outlines from the deepest up, so that the thick outlines of shallow regions lie on top.
void writeOutlines(SvgText& svg, const MapData& map, const Frame& frame, const TreeStyle& style,
                   const std::vector<std::size_t>& deepestFirst) {
  svg << "<g id=\"outlines\" fill=\"none\" stroke=\"#2b2b2b\" stroke-linejoin=\"round\">\n";
  for (const std::size_t i : deepestFirst) {
    const MapRegion& region = map.regions[i];
    if (region.leaf || !drawable(region.polygon, 3)) continue;
    svg << "<path d=\"";
    writeRing(svg, frame, region.polygon.data(), region.polygon.size());
    svg << "\" stroke-width=\"";
    svg.number(style.outlineWidth(region.depth)) << "\"/>\n";
  }
  svg << "</g>\n";
}

void writeLeafLabels(SvgText& svg, const MapData& map, const Frame& frame) {
  svg << "<g id=\"leaf-labels\" font-family=\"DejaVu Sans, Arial, sans-serif\""
      << " text-anchor=\"middle\" fill=\"#1e1e1e\">\n";
  for (const MapRegion& region : map.regions) {
    if (!region.leaf || region.name.empty() || !drawable(region.polygon, 3)) continue;
    const Centroid centre = leafCentroid(frame, region.polygon);
    const double characters = double(characterCount(region.name));
    double fontSize = maxLeafFontSize;
    if (!region.labelSizes.empty() && std::isfinite(region.labelSizes.front()) &&
        region.labelSizes.front() > 0) {
      fontSize = std::min(fontSize, 2 * region.labelSizes.front() * frame.scale);
    }
    // Shrink to the box: as tall as 0.8 of it at most, and 0.6 em per character wide.
    fontSize =
        std::min({fontSize, 0.8 * centre.height, 0.9 * centre.width / (charWidth * characters)});
    if (fontSize < minFontSize) continue;
    svg << "<text x=\"";
    svg.number(centre.at.x) << "\" y=\"";
    svg.number(centre.at.y) << "\" dy=\"0.35em\" font-size=\"";
    svg.number(fontSize) << "\">";
    svg.escaped(region.name) << "</text>\n";
  }
  svg << "</g>\n";
}

void writeRegionLabels(SvgText& svg, const MapData& map, const Frame& frame, const TreeStyle& style,
                       const std::vector<std::size_t>& deepestFirst,
                       const std::vector<double>& fontSizes, const SvgOptions& options) {
  svg << "<g id=\"region-labels\" font-family=\"DejaVu Sans, Arial, sans-serif\""
      << " font-weight=\"bold\" text-anchor=\"middle\" paint-order=\"stroke\" stroke=\"#ffffff\""
      << " stroke-opacity=\"0.75\" stroke-linejoin=\"round\">\n";
  for (const std::size_t i : deepestFirst) {
    const double fontSize = fontSizes[i];
    if (fontSize <= 0) continue;
    svg << "<text font-size=\"";
    svg.number(fontSize) << "\" stroke-width=\"";
    svg.number(0.15 * fontSize) << "\" fill=\"" << style.labelFill(i) << '"';
    if (options.labelsAlongPaths) {
      svg << "><textPath xlink:href=\"#label-" << std::to_string(i) << "\" startOffset=\"50%\">";
      svg.escaped(map.regions[i].name) << "</textPath></text>\n";
      continue;
    }
    // Straight text at the middle of the path, turned along the line from its start to its end.
    const std::vector<MapPoint> path = readablePath(frame, map.regions[i].labelPath);
    const double half = pathLength(path) / 2;
    MapPoint middle = path.front();
    double walked = 0;
    for (std::size_t k = 1; k < path.size(); ++k) {
      const double step = std::hypot(path[k].x - path[k - 1].x, path[k].y - path[k - 1].y);
      if (walked + step >= half && step > 0) {
        const double t = (half - walked) / step;
        middle = {path[k - 1].x + t * (path[k].x - path[k - 1].x),
                  path[k - 1].y + t * (path[k].y - path[k - 1].y)};
        break;
      }
      walked += step;
    }
    const double angle =
        std::atan2(path.back().y - path.front().y, path.back().x - path.front().x) * 180 / pi;
    svg << " dy=\"0.35em\" transform=\"translate(";
    svg.number(middle.x) << ' ';
    svg.number(middle.y) << ") rotate(";
    svg.number(angle) << ")\">";
    svg.escaped(map.regions[i].name) << "</text>\n";
  }
  svg << "</g>\n";
}

}  // namespace

void writeSvg(const MapData& map, std::ostream& out, const SvgOptions& options) {
  const Frame frame(map);
  const TreeStyle style(map, frame);
  const std::size_t count = map.regions.size();

  std::vector<std::size_t> deepestFirst(count);
  std::iota(deepestFirst.begin(), deepestFirst.end(), std::size_t{0});
  std::stable_sort(deepestFirst.begin(), deepestFirst.end(), [&](std::size_t a, std::size_t b) {
    return map.regions[a].depth > map.regions[b].depth;
  });

  std::vector<double> fontSizes(count, 0);
  for (std::size_t i = 0; i < count; ++i) {
    const MapRegion& region = map.regions[i];
    if (!drawable(region.labelPath, 2)) continue;
    fontSizes[i] = regionFontSize(region, frame, readablePath(frame, region.labelPath));
  }

  SvgText svg(out);
  writeHeader(svg, frame, options);
  if (options.labelsAlongPaths) writeLabelDefinitions(svg, map, frame, fontSizes);
  svg << "<rect width=\"";
  svg.number(frame.width) << "\" height=\"";
  svg.number(frame.height) << "\" fill=\"#e6edf2\"/>\n";
  writeLeaves(svg, map, frame, style);
  writeBands(svg, map, frame, style);
  writeOutlines(svg, map, frame, style, deepestFirst);
  writeLeafLabels(svg, map, frame);
  writeRegionLabels(svg, map, frame, style, deepestFirst, fontSizes, options);
  svg << "</svg>\n";
}

}  // namespace landweave
