/*
 * Writes a map as GeoJSON text in two passes over its regions, polygons first and label lines
 * second. The box of all drawable shapes is measured before anything is written, because the frame
 * derived from it places every coordinate. formatInOrder is given one callback that formats a
 * region into a string and one that hands finished text to a shared FeatureList, which settles the
 * commas across both passes. Shapes that cannot be drawn are filtered by the same tests when
 * measuring and when writing, so the bounding box matches the features.
 */
#include "app/GeoJsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "app/OrderedText.h"

namespace landweave {

namespace {

constexpr const char* kPathSeparator = " / ";

// A precision above 0 gives that many significant digits; 0 selects the shortest text that reads
// back as the same double. JSON has no NaN or infinity, hence null.
void writeNumber(std::string& out, double value, int precision) {
  if (!std::isfinite(value)) {
    out += "null";
    return;
  }
  if (value == 0) value = 0;  // no "-0"
  char buffer[40];
  const auto result = precision > 0 ? std::to_chars(buffer, buffer + sizeof buffer, value,
                                                    std::chars_format::general, precision)
                                    : std::to_chars(buffer, buffer + sizeof buffer, value);
  out.append(buffer, result.ptr);
}

void writeCoordinate(std::string& out, double value) { writeNumber(out, value, 9); }
void writeValue(std::string& out, double value) { writeNumber(out, value, 0); }

void writeString(std::string& out, std::string_view text) {
  out += '"';
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        // The cast keeps bytes of 0x80 and above, negative where char is signed, out of this
        // branch, so UTF-8 passes through unchanged. The escape takes six characters and a
        // terminator, which fits the buffer.
        if (static_cast<unsigned char>(c) < 0x20) {
          char buffer[8];
          std::snprintf(buffer, sizeof buffer, "\\u%04x", static_cast<unsigned>(c));
          out += buffer;
        } else {
          out += c;
        }
    }
  }
  out += '"';
}

bool finite(const MapPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }
bool samePoint(const MapPoint& a, const MapPoint& b) { return a.x == b.x && a.y == b.y; }

//! The shoelace sum: twice the signed area, positive when counter-clockwise.
double twiceSignedArea(const std::vector<MapPoint>& ring) {
  double sum = 0;
  // j trails i by one and starts at the last point, so the closing side is counted too. For (0,0),
  // (1,0), (1,1) the terms are 1, 0 and 0: twice the area of 0.5, and positive. An empty ring
  // never enters the loop.
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    sum += (ring[j].x - ring[i].x) * (ring[j].y + ring[i].y);
  }
  return sum;
}

//! Whether `ring` holds at least three distinct points: the least a polygon needs.
bool threeDistinct(const std::vector<MapPoint>& ring) {
  if (ring.empty()) return false;
  const MapPoint& first = ring.front();
  const auto second = std::find_if(ring.begin(), ring.end(),
                                   [&](const MapPoint& p) { return !samePoint(p, first); });
  if (second == ring.end()) return false;
  // Points before second all equal first, so the search for a third can start at second.
  return std::any_of(second, ring.end(), [&](const MapPoint& p) {
    return !samePoint(p, first) && !samePoint(p, *second);
  });
}

//! Whether the polygon makes a GeoJSON polygon: finite, with at least three distinct points.
bool makesPolygon(const std::vector<MapPoint>& polygon) {
  return std::all_of(polygon.begin(), polygon.end(), finite) && threeDistinct(polygon);
}

//! The polygon as an open counter-clockwise ring without repeated neighbours; empty when it
//! cannot make a GeoJSON polygon.
std::vector<MapPoint> exteriorRing(const std::vector<MapPoint>& polygon) {
  // Checked before the clean-up, so the ring below has at least three points left and its front
  // and back can be read.
  if (!makesPolygon(polygon)) return {};
  std::vector<MapPoint> ring;
  ring.reserve(polygon.size());
  for (const MapPoint& p : polygon) {
    if (ring.empty() || !samePoint(ring.back(), p)) ring.push_back(p);
  }
  while (ring.size() > 1 && samePoint(ring.front(), ring.back())) ring.pop_back();
  // The caller applies the frame afterwards; one scale for both axes and a shift do not change the
  // direction of the ring.
  if (twiceSignedArea(ring) < 0) std::reverse(ring.begin(), ring.end());
  return ring;
}

void writePosition(std::string& out, const MapPoint& p) {
  out += '[';
  writeCoordinate(out, p.x);
  out += ',';
  writeCoordinate(out, p.y);
  out += ']';
}

//! The features' text as it comes, a line each, separated by commas.
class FeatureList {
 public:
  explicit FeatureList(std::ostream& out) : out_(out) {}

  //! Passes on `text`, features each starting with ",\n": the first feature of all starts
  //! with "\n" only.
  void write(std::string_view text) {
    // Empty text must not use up the first-feature state, or the first real feature would keep its
    // comma.
    if (text.empty()) return;
    if (first_) {
      text.remove_prefix(1);
      first_ = false;
    }
    out_.write(text.data(), static_cast<std::streamsize>(text.size()));
  }

 private:
  std::ostream& out_;
  bool first_ = true;
};

// Expects ring to be open, not empty and already in longitude and latitude, unlike
// writeLabelFeature, which applies the frame itself.
void writePolygonFeature(std::string& out, const MapData& map, const MapRegion& region,
                         double share, const std::string& path, const std::vector<MapPoint>& ring) {
  out += R"({"type":"Feature","properties":{"id":)";
  writeString(out, region.id);
  out += R"(,"name":)";
  writeString(out, region.name);
  if (!region.foldedIds.empty()) {
    out += R"(,"ids":[)";
    for (std::size_t k = 0; k < region.foldedIds.size(); ++k) {
      if (k > 0) out += ',';
      writeString(out, region.foldedIds[k]);
    }
    out += ']';
  }
  out += R"(,"parent":)";
  // A parent index outside the regions, such as a negative one for a root, is written as null.
  if (region.parent >= 0 && static_cast<std::size_t>(region.parent) < map.regions.size()) {
    writeString(out, map.regions[static_cast<std::size_t>(region.parent)].id);
  } else {
    out += "null";
  }
  out += R"(,"depth":)";
  out += std::to_string(region.depth);
  out += R"(,"weight":)";
  writeValue(out, region.weight);
  out += R"(,"leaf":)";
  out += region.leaf ? "true" : "false";
  out += R"(,"area":)";
  // The stored area may be negative; only its size is written.
  writeValue(out, std::abs(region.area));
  out += R"(,"share":)";
  writeValue(out, share);
  out += R"(,"path":)";
  writeString(out, path);
  out += R"(},"geometry":{"type":"Polygon","coordinates":[[)";
  for (const MapPoint& p : ring) {
    writePosition(out, p);
    out += ',';
  }
  // GeoJSON wants the first position repeated at the end, and exteriorRing has removed any such
  // repeat, so it is added exactly once here.
  writePosition(out, ring.front());
  out += "]]}}";
}

void writeLabelFeature(std::string& out, const MapRegion& region, const GeoFrame& frame) {
  out += R"({"type":"Feature","properties":{"id":)";
  writeString(out, region.id);
  out += R"(,"name":)";
  writeString(out, region.name);
  out += R"(,"size":)";
  if (region.labelSizes.empty()) {
    out += "null";
  } else {
    writeValue(out, region.labelSizes.front());
  }
  out += R"(},"geometry":{"type":"LineString","coordinates":[)";
  for (std::size_t i = 0; i < region.labelPath.size(); ++i) {
    if (i > 0) out += ',';
    writePosition(out, frame.apply(region.labelPath[i]));
  }
  out += "]}}";
}

bool hasLabelLine(const MapRegion& region) {
  const std::vector<MapPoint>& path = region.labelPath;
  return path.size() >= 2 && std::all_of(path.begin(), path.end(), finite);
}

//! The box of everything the document draws: the regions that make polygons, and the label
//! lines.
MapBox drawnBox(const MapData& map) {
  // Non-finite points are kept out by both tests below; one of them could spoil the scale and
  // shift for the whole map.
  MapBox box;
  for (const MapRegion& region : map.regions) {
    // The ring keeps every point of the polygon but repeats: the same box.
    if (makesPolygon(region.polygon))
      for (const MapPoint& p : region.polygon) box.add(p);
    if (hasLabelLine(region))
      for (const MapPoint& p : region.labelPath) box.add(p);
  }
  return box;
}

//! Each region's names from the root down, an unnamed region standing for itself by its id.
std::vector<std::string> regionPaths(const MapData& map) {
  std::vector<std::string> paths(map.regions.size());
  for (std::size_t i = 0; i < map.regions.size(); ++i) {
    const MapRegion& region = map.regions[i];
    const std::string& own = region.name.empty() ? region.id : region.name;
    // Only a parent with a lower index has its path ready. Otherwise the region starts a path of
    // its own. Under a root named "a", an unnamed region with id "7" gets "a / 7".
    const bool hasParent = region.parent >= 0 && static_cast<std::size_t>(region.parent) < i;
    paths[i] =
        hasParent ? paths[static_cast<std::size_t>(region.parent)] + kPathSeparator + own : own;
  }
  return paths;
}

// The corners go out as west, south, east, north, the order GeoJSON gives a two-dimensional bbox.
void writeBox(std::string& out, const MapBox& box, const GeoFrame& frame) {
  const MapPoint southWest = frame.apply({box.minX, box.minY});
  const MapPoint northEast = frame.apply({box.maxX, box.maxY});
  out += R"("bbox":[)";
  writeCoordinate(out, southWest.x);
  out += ',';
  writeCoordinate(out, southWest.y);
  out += ',';
  writeCoordinate(out, northEast.x);
  out += ',';
  writeCoordinate(out, northEast.y);
  out += "],";
}

}  // namespace

void writeGeoJson(const MapData& map, std::ostream& out, const GeoJsonOptions& options) {
  const MapBox box = drawnBox(map);
  const GeoFrame frame = fitGeoFrame(box, options.extentDegrees);
  const std::vector<std::string> paths = regionPaths(map);
  // The first region serves as the root. If its weight is 0 the shares become NaN or infinite, and
  // writeNumber turns them into null.
  const double whole = map.regions.empty() ? 0.0 : map.regions.front().weight;
  // Each region counts twice, once for its polygon and once for its label, even if it yields no
  // feature.
  const std::size_t steps = 2 * map.regions.size();

  std::string head = R"({"type":"FeatureCollection",)";
  // With nothing to draw there are no corners to give, so the bbox member is left out.
  if (!box.empty) writeBox(head, box, frame);
  head += R"("features":[)";
  out << head;
  FeatureList features(out);
  const std::size_t count = map.regions.size();
  // Every step reported, as the text before it is written.
  std::size_t reported = 0;
  const auto report = [&](std::size_t done) {
    if (!options.progress) return;
    // Resumes where the previous call stopped: a first call with done = 3 reports steps 0, 1 and
    // 2, and a next one with done = 5 reports 3 and 4.
    for (; reported < done; ++reported) options.progress(reported, steps);
  };
  formatInOrder(
      count,
      [&](std::size_t i, std::string& text) {
        const MapRegion& region = map.regions[i];
        std::vector<MapPoint> ring = exteriorRing(region.polygon);
        // Returning without adding text leaves the region out and leaves no stray comma.
        if (ring.empty()) return;
        for (MapPoint& p : ring) p = frame.apply(p);
        // FeatureList relies on this start: it cuts the comma off the very first feature.
        text += ",\n";
        writePolygonFeature(text, map, region, region.weight / whole, paths[i], ring);
      },
      [&](std::string_view text, std::size_t done) {
        features.write(text);
        report(done);
      },
      [&](std::size_t i) { return map.regions[i].polygon.size(); }, kPointsPerChunk);
  // Uses the same FeatureList, so the first label gets a comma exactly when a polygon came before
  // it.
  formatInOrder(
      count,
      [&](std::size_t i, std::string& text) {
        const MapRegion& region = map.regions[i];
        if (!hasLabelLine(region)) return;
        text += ",\n";
        writeLabelFeature(text, region, frame);
      },
      [&](std::string_view text, std::size_t done) {
        features.write(text);
        // Offset by count, as the polygon pass owns the first half of the steps.
        report(count + done);
      },
      [&](std::size_t i) { return map.regions[i].labelPath.size(); }, kPointsPerChunk);
  out << "\n]}\n";
  // The loop in report stops below its target, so the final step is reported here.
  if (options.progress) options.progress(steps, steps);
}

}  // namespace landweave
