/*
 * Packs the map into one compact byte string: a header, then nine streams, each preceded by its
 * length. Coordinates are first snapped to an integer grid, whose extent must be known before
 * anything is written. One pass over the regions then fills all streams side by side. Outline
 * vertices, flags and label points carry state from region to region, so they decode only in
 * order. Bands start afresh in each region and can be read alone, using the byte counts in the
 * first stream.
 */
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

// Converts map points to whole grid steps from the top left corner, with y turned to point down.
// The longer side of the map spans kViewerQuanta steps. With unit 0.5, left 10 and top 20, the
// point (12, 19) becomes (4, 2).
struct Quantiser {
  double unit = 1, left = 0, top = 0;
  std::int64_t width = 0, height = 0;

  explicit Quantiser(const MapData& map) {
    double minX = std::numeric_limits<double>::infinity(), maxX = -minX;
    double minY = minX, maxY = -minX;
    for (const MapRegion& region : map.regions) {
      // One bad point excludes the whole outline, matching the encoder, which writes such a region
      // with no polygon points.
      if (!allFinite(region.polygon)) continue;
      for (const MapPoint& p : region.polygon) {
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
      }
    }
    // Without points the minimum stays at plus infinity and the maximum at minus infinity, so the
    // defaults remain.
    if (!(minX <= maxX)) return;  // nothing to draw
    const double side = std::max(maxX - minX, maxY - minY);
    // Unit 1 avoids dividing by zero when all points coincide.
    unit = side > 0 ? side / double(kViewerQuanta) : 1;
    left = minX;
    top = maxY;
    width = std::llround((maxX - minX) / unit);
    height = std::llround((maxY - minY) / unit);
  }

  std::int64_t x(const MapPoint& p) const { return std::llround((p.x - left) / unit); }
  std::int64_t y(const MapPoint& p) const { return std::llround((top - p.y) / unit); }
};

//! The list of the kRecentVertices items used last, most recent first.
class RecentList {
 public:
  //! The item's place in the list, -1 when it is not there.
  int find(std::uint32_t item) const {
    // The search stops at used_, so the zeros in unfilled places are not mistaken for item 0.
    const auto place = std::find(items_.begin(), items_.begin() + used_, item);
    return place == items_.begin() + used_ ? -1 : static_cast<int>(place - items_.begin());
  }

  // Moves an item to the front: touching 8 in [5, 3, 8] gives [8, 5, 3]. A new item takes a fresh
  // place, or that of the oldest item once the list is full.
  void touch(std::uint32_t item) {
    int place = find(item);
    if (place < 0) {
      if (used_ < kRecentVertices) ++used_;
      place = used_ - 1;
    }
    std::rotate(items_.begin(), items_.begin() + place, items_.begin() + place + 1);
    items_[0] = item;
  }

 private:
  std::array<std::uint32_t, kRecentVertices> items_{};
  int used_ = 0;
};

std::uint64_t positionKey(std::int64_t x, std::int64_t y) {
  // Puts x in the upper half and y in the lower. The mask keeps the sign bits of a negative y out
  // of the upper half.
  return (static_cast<std::uint64_t>(x) << 32) ^ (static_cast<std::uint64_t>(y) & 0xffffffffu);
}

//! Streams 4 and 5: every polygon point becomes a vertex number, sent as a recent-list place,
//! a back-reference or a new position.
class VertexCoder {
 public:
  VertexCoder(const Quantiser& quantiser, ByteWriter& codes, ByteWriter& positions)
      : quantiser_(quantiser), codes_(codes), positions_(positions) {}

  // Code 0 announces a new vertex, 1 to kRecentVertices name a place in the recent list, and
  // larger codes count back from the newest vertex. With 10 vertices known, vertex 3 outside the
  // list is sent as kRecentVertices + 7.
  void point(const MapPoint& p) {
    const std::int64_t x = quantiser_.x(p), y = quantiser_.y(p);
    const auto [found, isNew] = numbers_.try_emplace(positionKey(x, y), count_);
    const std::uint32_t vertex = found->second;
    if (isNew) {
      ++count_;
      codes_.unsignedVarint(0);
      // The difference is from the last new vertex, not from the last point sent; a decoder must
      // keep the same reference.
      positions_.signedVarint(x - lastX_);
      positions_.signedVarint(y - lastY_);
      lastX_ = x, lastY_ = y;
    } else if (const int place = recent_.find(vertex); place >= 0) {
      codes_.unsignedVarint(1 + static_cast<std::uint64_t>(place));
    } else {
      codes_.unsignedVarint(kRecentVertices + 1 + (count_ - 1 - vertex));
    }
    // Comes after the lookup, because the code must describe the list as the decoder has it before
    // this point.
    recent_.touch(vertex);
  }

 private:
  const Quantiser& quantiser_;
  ByteWriter& codes_;
  ByteWriter& positions_;
  std::unordered_map<std::uint64_t, std::uint32_t> numbers_;
  std::uint32_t count_ = 0;
  RecentList recent_;
  std::int64_t lastX_ = 0, lastY_ = 0;
};

//! Streams 6 and 7 for one region's band: its corners as points of the region's own polygon,
//! recent items or band points of its own, so that the page reads a band only when it draws it.
//! The region has a polygon.
void encodeBand(const MapRegion& region, std::size_t triangles, const Quantiser& quantiser,
                ByteWriter& codes, ByteWriter& positions) {
  std::unordered_map<std::uint64_t, std::uint32_t> own, local;
  const auto ownPoints = static_cast<std::uint32_t>(region.polygon.size());
  // When several polygon points snap to one position, the first index is kept.
  for (std::uint32_t k = 0; k < ownPoints; ++k)
    own.try_emplace(positionKey(quantiser.x(region.polygon[k]), quantiser.y(region.polygon[k])), k);
  RecentList recent;
  // Starting at the region's own first point keeps the band independent of other regions.
  std::int64_t lastX = quantiser.x(region.polygon.front());
  std::int64_t lastY = quantiser.y(region.polygon.front());
  std::int64_t lastOwn = 0;
  for (std::size_t c = 0; c < 3 * triangles; ++c) {
    const MapPoint& p = region.bandTriangles[c];
    const std::int64_t x = quantiser.x(p), y = quantiser.y(p);
    const std::uint64_t key = positionKey(x, y);
    std::uint32_t item = 0;
    if (const auto found = own.find(key); found != own.end()) {
      item = found->second;
      if (const int place = recent.find(item); place >= 0) {
        codes.unsignedVarint(1 + static_cast<std::uint64_t>(place));
      } else {
        const std::int64_t step = std::int64_t{item} - lastOwn;
        // Above the recent places, codes alternate: offsets 2, 4, 6 mean polygon points, and 1, 3,
        // 5 mean band points. The signed step is folded to unsigned (0, -1, 1 become 0, 1, 2).
        // Going from polygon point 5 to 7 is step 2, folded to 4, so the code is kRecentVertices +
        // 10.
        codes.unsignedVarint(
            kRecentVertices + 2 +
            2 * ((static_cast<std::uint64_t>(step) << 1) ^ static_cast<std::uint64_t>(step >> 63)));
      }
      // Also updated when the point went out as a recent place, so the next step starts from here.
      lastOwn = item;
    } else {
      const auto [at, isNew] = local.try_emplace(key, static_cast<std::uint32_t>(local.size()));
      // Band points are numbered after the polygon's, so both kinds share one recent list without
      // clashing: with 40 polygon points, the third band point is item 42.
      item = ownPoints + at->second;
      if (isNew) {
        codes.unsignedVarint(0);
        positions.signedVarint(x - lastX);
        positions.signedVarint(y - lastY);
      } else if (const int place = recent.find(item); place >= 0) {
        codes.unsignedVarint(1 + static_cast<std::uint64_t>(place));
      } else {
        codes.unsignedVarint(kRecentVertices + 1 + 2 * (local.size() - 1 - at->second));
      }
    }
    recent.touch(item);
    // Follows every corner, unlike VertexCoder, where only new vertices move the reference.
    lastX = x, lastY = y;
  }
}

//! The band's mean width in quanta: its area over the length of the outline.
std::uint64_t bandWidth(const MapRegion& region, std::size_t triangles, double unit) {
  // A band of area 50 along an outline of length 100 is 0.5 wide, which is 5 quanta at unit 0.1.
  // An outline of length zero gives 0.
  double area = 0;
  for (std::size_t t = 0; t < triangles; ++t) {
    const MapPoint& a = region.bandTriangles[3 * t];
    const MapPoint& b = region.bandTriangles[3 * t + 1];
    const MapPoint& c = region.bandTriangles[3 * t + 2];
    area += std::abs((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y)) / 2;
  }
  double length = 0;
  // j trails i and starts at the last point, so the closing edge is counted.
  for (std::size_t i = 0, j = region.polygon.size() - 1; i < region.polygon.size(); j = i++)
    length += std::hypot(region.polygon[i].x - region.polygon[j].x,
                         region.polygon[i].y - region.polygon[j].y);
  return length > 0 ? static_cast<std::uint64_t>(std::llround(area / length / unit)) : 0;
}

bool labelled(const MapRegion& region) {
  return region.labelPath.size() >= 2 && allFinite(region.labelPath) &&
         !region.labelSizes.empty() && std::isfinite(region.labelSizes.front());
}

}  // namespace

std::vector<std::uint8_t> encodeViewerPayload(const MapData& map) {
  const Quantiser quantiser(map);
  ByteWriter structure, names, weights, codes, positions, bandCodes, bandPositions, flags, labels;
  // One coder serves all regions, so a border point shared by neighbours has its position sent
  // once.
  VertexCoder vertices(quantiser, codes, positions);
  std::uint8_t flagByte = 0;
  int flagBits = 0;
  std::int64_t labelX = 0, labelY = 0;

  for (std::size_t i = 0; i < map.regions.size(); ++i) {
    const MapRegion& region = map.regions[i];
    const bool hasPolygon = allFinite(region.polygon);
    // Leaves split into shares have bands too; like the SVG map, the viewer draws inner ones.
    const std::size_t triangles = !region.leaf && hasPolygon && allFinite(region.bandTriangles)
                                      ? region.bandTriangles.size() / 3
                                      : 0;
    const bool hasLabel = labelled(region);
    // The growth of both band streams is recorded below, so a reader can step over a band without
    // decoding it.
    const std::size_t codesBefore = bandCodes.bytes().size();
    const std::size_t positionsBefore = bandPositions.bytes().size();
    if (triangles > 0) encodeBand(region, triangles, quantiser, bandCodes, bandPositions);
    // The parent is stored as a distance back: region 7 under region 5 writes 2, and 0 marks a
    // root. Parents must precede their children, or the unsigned difference would wrap.
    structure.unsignedVarint(region.parent < 0 ? 0 : i - static_cast<std::size_t>(region.parent));
    structure.unsignedVarint(region.leaf ? 1 : 0);
    structure.unsignedVarint(hasPolygon ? region.polygon.size() : 0);
    structure.unsignedVarint(triangles);
    structure.unsignedVarint(bandCodes.bytes().size() - codesBefore);
    structure.unsignedVarint(bandPositions.bytes().size() - positionsBefore);
    structure.unsignedVarint(
        triangles > 0 && hasPolygon ? bandWidth(region, triangles, quantiser.unit) : 0);
    structure.unsignedVarint(hasLabel ? region.labelPath.size() : 0);

    names.unsignedVarint(region.name.size());
    names.raw(region.name);
    weights.float64(region.weight);

    if (hasPolygon) {
      for (const MapPoint& p : region.polygon) vertices.point(p);
    }
    // Without six texture values per triangle, the triangles are still counted but their flags are
    // 0.
    const bool textured = region.bandTexCoords.size() == 6 * triangles;
    for (std::size_t t = 0; t < triangles; ++t) {
      // v of the second corner: 0 on the inner edge.
      const bool inner = textured && region.bandTexCoords[6 * t + 3] < 0.5;
      // Bits fill from the lowest up and run on across regions without padding. If only the first
      // and third of eight triangles are inner, the byte is 5.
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
        // Differences run on from the previous labelled region's last point, starting at (0, 0).
        labels.signedVarint(x - labelX);
        labels.signedVarint(y - labelY);
        labelX = x, labelY = y;
      }
    }
  }
  // Writes the last partly filled byte, its unused high bits zero.
  if (flagBits > 0) flags.byte(flagByte);

  ByteWriter payload;
  payload.raw("LWM1");
  payload.float64(quantiser.unit);
  payload.float64(quantiser.left);
  payload.float64(quantiser.top);
  payload.unsignedVarint(static_cast<std::uint64_t>(quantiser.width));
  payload.unsignedVarint(static_cast<std::uint64_t>(quantiser.height));
  payload.unsignedVarint(map.regions.size());
  // Their order is part of the format, since the streams carry no names, only lengths.
  for (const ByteWriter* stream : {&structure, &names, &weights, &codes, &positions, &bandCodes,
                                   &bandPositions, &flags, &labels}) {
    payload.unsignedVarint(stream->bytes().size());
    payload.raw(stream->bytes());
  }
  return payload.bytes();
}

}  // namespace landweave
