#include "app/ViewerPayload.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <unordered_map>

#include "app/ByteWriter.h"

namespace landweave {

namespace {

bool finite(const MapPoint& p) { return std::isfinite(p.x) && std::isfinite(p.y); }

bool allFinite(const std::vector<MapPoint>& points) {
  return std::all_of(points.begin(), points.end(), finite);
}

struct Quantiser {
  double unit = 1, left = 0, top = 0;
  std::int64_t width = 0, height = 0;

  explicit Quantiser(const MapData& map) {
    double minX = std::numeric_limits<double>::infinity(), maxX = -minX;
    double minY = minX, maxY = -minX;
    for (const MapRegion& region : map.regions) {
      if (!allFinite(region.polygon)) continue;
      for (const MapPoint& p : region.polygon) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
      }
    }
    if (!(minX <= maxX)) return;  // nothing to draw
    const double side = std::max(maxX - minX, maxY - minY);
    unit = side > 0 ? side / double(kViewerQuanta) : 1;
    left = minX;
    top = maxY;
    width = std::llround((maxX - minX) / unit);
    height = std::llround((maxY - minY) / unit);
  }

  std::int64_t x(const MapPoint& p) const { return std::llround((p.x - left) / unit); }
  std::int64_t y(const MapPoint& p) const { return std::llround((top - p.y) / unit); }
};

//! Streams 4 and 5: every point becomes a vertex number, sent as a recent-list place, a
//! back-reference or a new position.
class VertexCoder {
 public:
  VertexCoder(const Quantiser& quantiser, ByteWriter& codes, ByteWriter& positions)
      : quantiser_(quantiser), codes_(codes), positions_(positions) {}

  void point(const MapPoint& p) {
    const std::int64_t x = quantiser_.x(p), y = quantiser_.y(p);
    const std::uint64_t key =
        (static_cast<std::uint64_t>(x) << 32) ^ (static_cast<std::uint64_t>(y) & 0xffffffffu);
    const auto [found, isNew] = numbers_.try_emplace(key, count_);
    const std::uint32_t vertex = found->second;
    if (isNew) {
      ++count_;
      codes_.unsignedVarint(0);
      positions_.signedVarint(x - lastX_);
      positions_.signedVarint(y - lastY_);
      lastX_ = x, lastY_ = y;
    } else {
      const auto place = std::find(recent_.begin(), recent_.begin() + used_, vertex);
      if (place != recent_.begin() + used_) {
        codes_.unsignedVarint(1 + static_cast<std::uint64_t>(place - recent_.begin()));
      } else {
        codes_.unsignedVarint(kRecentVertices + 1 + (count_ - 1 - vertex));
      }
    }
    touch(vertex);
  }

 private:
  void touch(std::uint32_t vertex) {
    auto end = recent_.begin() + used_;
    auto place = std::find(recent_.begin(), end, vertex);
    if (place == end) {
      if (used_ < kRecentVertices) ++used_;
      place = recent_.begin() + used_ - 1;
    }
    std::rotate(recent_.begin(), place, place + 1);
    recent_[0] = vertex;
  }

  const Quantiser& quantiser_;
  ByteWriter& codes_;
  ByteWriter& positions_;
  std::unordered_map<std::uint64_t, std::uint32_t> numbers_;
  std::uint32_t count_ = 0;
  std::array<std::uint32_t, kRecentVertices> recent_{};
  int used_ = 0;
  std::int64_t lastX_ = 0, lastY_ = 0;
};

bool labelled(const MapRegion& region) {
  return region.labelPath.size() >= 2 && allFinite(region.labelPath) &&
         !region.labelSizes.empty() && std::isfinite(region.labelSizes.front());
}

}  // namespace

std::vector<std::uint8_t> encodeViewerPayload(const MapData& map) {
  const Quantiser quantiser(map);
  ByteWriter structure, names, weights, codes, positions, flags, labels;
  VertexCoder vertices(quantiser, codes, positions);
  std::uint8_t flagByte = 0;
  int flagBits = 0;
  std::int64_t labelX = 0, labelY = 0;

  for (std::size_t i = 0; i < map.regions.size(); ++i) {
    const MapRegion& region = map.regions[i];
    const bool hasPolygon = allFinite(region.polygon);
    // Leaves split into shares have bands too; like the SVG map, the viewer draws inner ones.
    const std::size_t triangles =
        !region.leaf && allFinite(region.bandTriangles) ? region.bandTriangles.size() / 3 : 0;
    const bool hasLabel = labelled(region);
    structure.unsignedVarint(region.parent < 0 ? 0 : i - static_cast<std::size_t>(region.parent));
    structure.unsignedVarint(region.leaf ? 1 : 0);
    structure.unsignedVarint(hasPolygon ? region.polygon.size() : 0);
    structure.unsignedVarint(triangles);
    structure.unsignedVarint(hasLabel ? region.labelPath.size() : 0);

    names.unsignedVarint(region.name.size());
    names.raw(region.name);
    weights.float64(region.weight);

    if (hasPolygon) {
      for (const MapPoint& p : region.polygon) vertices.point(p);
    }
    const bool textured = region.bandTexCoords.size() == 6 * triangles;
    for (std::size_t t = 0; t < triangles; ++t) {
      for (int corner = 0; corner < 3; ++corner)
        vertices.point(region.bandTriangles[3 * t + corner]);
      // v of the second corner: 0 on the inner edge.
      const bool inner = textured && region.bandTexCoords[6 * t + 3] < 0.5;
      flagByte |= static_cast<std::uint8_t>(inner ? 1u << flagBits : 0u);
      if (++flagBits == 8) {
        flags.byte(flagByte);
        flagByte = 0;
        flagBits = 0;
      }
    }
    if (hasLabel) {
      labels.signedVarint(std::llround(region.labelSizes.front() / quantiser.unit));
      for (const MapPoint& p : region.labelPath) {
        const std::int64_t x = quantiser.x(p), y = quantiser.y(p);
        labels.signedVarint(x - labelX);
        labels.signedVarint(y - labelY);
        labelX = x, labelY = y;
      }
    }
  }
  if (flagBits > 0) flags.byte(flagByte);

  ByteWriter payload;
  payload.raw("LWM1");
  payload.float64(quantiser.unit);
  payload.float64(quantiser.left);
  payload.float64(quantiser.top);
  payload.unsignedVarint(static_cast<std::uint64_t>(quantiser.width));
  payload.unsignedVarint(static_cast<std::uint64_t>(quantiser.height));
  payload.unsignedVarint(map.regions.size());
  for (const ByteWriter* stream :
       {&structure, &names, &weights, &codes, &positions, &flags, &labels}) {
    payload.unsignedVarint(stream->bytes().size());
    payload.raw(stream->bytes());
  }
  return payload.bytes();
}

}  // namespace landweave
