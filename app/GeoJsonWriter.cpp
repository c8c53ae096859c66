#include "app/GeoJsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace landweave {

namespace {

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
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++) {
    sum += (ring[j].x - ring[i].x) * (ring[j].y + ring[i].y);
  }
  return sum;
}

//! The polygon as an open counter-clockwise ring without repeated neighbours; empty when it
//! cannot make a GeoJSON polygon.
std::vector<MapPoint> exteriorRing(const std::vector<MapPoint>& polygon) {
  std::vector<MapPoint> ring;
  ring.reserve(polygon.size());
  for (const MapPoint& p : polygon) {
    if (!finite(p)) return {};
    if (ring.empty() || !samePoint(ring.back(), p)) ring.push_back(p);
  }
  while (ring.size() > 1 && samePoint(ring.front(), ring.back())) ring.pop_back();
  std::vector<MapPoint> distinct = ring;
  std::sort(distinct.begin(), distinct.end(), [](const MapPoint& a, const MapPoint& b) {
    return a.x < b.x || (a.x == b.x && a.y < b.y);
  });
  const auto last = std::unique(distinct.begin(), distinct.end(), samePoint);
  if (last - distinct.begin() < 3) return {};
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

class FeatureList {
 public:
  explicit FeatureList(std::ostream& out) : out_(out) {}

  std::string& begin() {
    text_ += count_++ == 0 ? "\n" : ",\n";
    return text_;
  }

  void end() {
    if (text_.size() > (1u << 16)) flush();
  }

  void flush() {
    out_.write(text_.data(), static_cast<std::streamsize>(text_.size()));
    text_.clear();
  }

 private:
  std::ostream& out_;
  std::string text_;
  std::size_t count_ = 0;
};

void writePolygonFeature(std::string& out, const MapData& map, const MapRegion& region,
                         const std::vector<MapPoint>& ring) {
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
  writeValue(out, std::abs(region.area));
  out += R"(},"geometry":{"type":"Polygon","coordinates":[[)";
  for (const MapPoint& p : ring) {
    writePosition(out, p);
    out += ',';
  }
  writePosition(out, ring.front());
  out += "]]}}";
}

void writeLabelFeature(std::string& out, const MapRegion& region) {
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
    writePosition(out, region.labelPath[i]);
  }
  out += "]}}";
}

}  // namespace

void writeGeoJson(const MapData& map, std::ostream& out) {
  out << R"({"type":"FeatureCollection","features":[)";
  FeatureList features(out);
  for (const MapRegion& region : map.regions) {
    const std::vector<MapPoint> ring = exteriorRing(region.polygon);
    if (ring.empty()) continue;
    writePolygonFeature(features.begin(), map, region, ring);
    features.end();
  }
  for (const MapRegion& region : map.regions) {
    const std::vector<MapPoint>& path = region.labelPath;
    if (path.size() < 2 || !std::all_of(path.begin(), path.end(), finite)) continue;
    writeLabelFeature(features.begin(), region);
    features.end();
  }
  features.flush();
  out << "\n]}\n";
}

}  // namespace landweave
