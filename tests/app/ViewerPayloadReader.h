/*
 * Decodes the payload's bytes into a DecodedPayload that tests can compare with what they encoded.
 * readPayload reads the header, cuts the rest into nine length-prefixed streams and walks the
 * regions twice: first for counts, names and weights, then for the polygons, bands and labels
 * those counts describe. The triangle flags come last, as they are packed across all regions. A
 * stream that ends early, has bytes left over or holds a reference out of range raises
 * std::runtime_error.
 */
#pragma once
// Reads the viewer's payload back in the tests, written from the layout in
// app/ViewerPayload.h without the encoder's code.

#include <bit>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace landweave::test {

struct DecodedPoint {
  std::int64_t x = 0, y = 0;
  bool operator==(const DecodedPoint&) const = default;
};

struct DecodedRegion {
  std::size_t parentDistance = 0;
  bool leaf = false;
  std::string name;
  double weight = 0;
  std::vector<DecodedPoint> polygon;
  std::vector<DecodedPoint> band;  // three corners per triangle
  std::vector<bool> bandInner;     // per triangle
  std::uint64_t bandWidth = 0;     // quanta
  std::size_t bandPoints = 0;      // band corners that are not polygon points
  double labelSize = 0;            // quanta
  std::vector<DecodedPoint> label;
};

struct DecodedPayload {
  double unit = 0, left = 0, top = 0;
  std::uint64_t width = 0, height = 0;
  std::vector<DecodedRegion> regions;
  std::size_t newVertices = 0;  // of the polygons
  // Whole lengths of three streams, for tests that look at the encoded size.
  std::size_t codeBytes = 0, positionBytes = 0, bandPointBytes = 0;
};

// A read position within bytes it does not own, so the vector must outlive the cursor. Each read
// moves the position, so functions that share a stream must take the cursor by reference.
class PayloadCursor {
 public:
  PayloadCursor(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t end)
      : bytes_(bytes), at_(at), end_(end) {}

  // Seven bits per byte, lowest group first, with the top bit set on all but the last byte: 0xAC
  // 0x02 gives 44 + (2 << 7) = 300.
  std::uint64_t unsignedVarint() {
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
      if (at_ >= end_) throw std::runtime_error("payload truncated");
      const std::uint8_t b = bytes_[at_++];
      value |= std::uint64_t{b & 0x7fu} << shift;
      if (b < 0x80) return value;
    }
  }

  // Undoes the zigzag mapping, which keeps small negative numbers short: 0, 1, 2, 3 stand for 0,
  // -1, 1, -2.
  std::int64_t signedVarint() {
    const std::uint64_t z = unsignedVarint();
    return static_cast<std::int64_t>(z >> 1) ^ -static_cast<std::int64_t>(z & 1);
  }

  double float64() {
    if (at_ + 8 > end_) throw std::runtime_error("payload truncated");
    std::uint64_t bits = 0;
    // Assembles the bits lowest byte first, so the result does not depend on the byte order of the
    // machine.
    for (int k = 0; k < 8; ++k) bits |= std::uint64_t{bytes_[at_++]} << (8 * k);
    return std::bit_cast<double>(bits);
  }

  std::uint8_t byte() {
    if (at_ >= end_) throw std::runtime_error("payload truncated");
    return bytes_[at_++];
  }

  std::string text(std::size_t length) {
    if (at_ + length > end_) throw std::runtime_error("payload truncated");
    std::string value(bytes_.begin() + at_, bytes_.begin() + at_ + length);
    at_ += length;
    return value;
  }

  // Hands out a cursor limited to the next length-prefixed block and steps over that block at
  // once. The streams can then be read side by side, and none can run into its neighbour.
  PayloadCursor stream() {
    const std::size_t length = unsignedVarint();
    if (at_ + length > end_) throw std::runtime_error("stream overruns the payload");
    PayloadCursor inner(bytes_, at_, at_ + length);
    at_ += length;
    return inner;
  }

  bool atEnd() const { return at_ == end_; }
  std::size_t size() const { return end_ - at_; }

 private:
  const std::vector<std::uint8_t>& bytes_;
  std::size_t at_, end_;
};

//! One region's band corners from streams 6 and 7, over the items of the region: its polygon
//! points, then its own band points.
inline void readBand(DecodedRegion& region, std::size_t corners, PayloadCursor& codes,
                     PayloadCursor& points) {
  // A region without triangles may lack a polygon, so this comes before the check for one.
  if (corners == 0) return;
  if (region.polygon.empty()) throw std::runtime_error("a band without a polygon");
  const std::size_t own = region.polygon.size();
  std::vector<DecodedPoint> local;
  // Items are numbered per region, polygon points first and band points from own upwards, so this
  // list starts empty for each region.
  std::vector<std::size_t> recent;
  DecodedPoint last = region.polygon.front();
  std::int64_t lastOwn = 0;
  for (std::size_t k = 0; k < corners; ++k) {
    const std::uint64_t code = codes.unsignedVarint();
    std::size_t item = 0;
    // A new band point is stored as its offset from the previous corner, whichever kind that was;
    // the first corner starts from the polygon's first point.
    if (code == 0) {
      last.x += points.signedVarint();
      last.y += points.signedVarint();
      item = own + local.size();
      local.push_back(last);
    } else if (code <= 16) {
      if (code > recent.size()) throw std::runtime_error("band: recent place out of range");
      item = recent[code - 1];
    } else if (const std::uint64_t m = code - 17; m % 2 == 0) {
      if (m / 2 >= local.size()) throw std::runtime_error("band: back-reference out of range");
      // An even m counts back from the newest band point: code 17 is the newest, 19 the one before
      // it.
      item = own + local.size() - 1 - m / 2;
    } else {
      // An odd m is a zigzag step from the polygon point used last: code 18 repeats that point, 20
      // goes one back and 22 one forward.
      const std::uint64_t z = (m - 1) / 2;
      const std::int64_t step =
          static_cast<std::int64_t>(z >> 1) ^ -static_cast<std::int64_t>(z & 1);
      if (lastOwn + step < 0 || lastOwn + step >= std::int64_t(own))
        throw std::runtime_error("band: polygon point out of range");
      item = static_cast<std::size_t>(lastOwn + step);
    }
    if (item < own) lastOwn = static_cast<std::int64_t>(item);
    last = item < own ? region.polygon[item] : local[item - own];
    // Moves the item to the front without leaving a second copy, so the 16 places hold distinct
    // items. The encoder's list must change in the same way, or codes 1 to 16 would name other
    // points.
    std::erase(recent, item);
    recent.insert(recent.begin(), item);
    if (recent.size() > 16) recent.pop_back();
    region.band.push_back(last);
  }
  region.bandPoints = local.size();
}

inline DecodedPayload readPayload(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 4 || std::string(bytes.begin(), bytes.begin() + 4) != "LWM1")
    throw std::runtime_error("no magic");
  PayloadCursor head(bytes, 4, bytes.size());
  DecodedPayload payload;
  payload.unit = head.float64();
  payload.left = head.float64();
  payload.top = head.float64();
  payload.width = head.unsignedVarint();
  payload.height = head.unsignedVarint();
  const std::size_t count = head.unsignedVarint();
  // The declarators are initialised from left to right, so their order is the order of the streams
  // in the payload.
  PayloadCursor structure = head.stream(), names = head.stream(), weights = head.stream(),
                codes = head.stream(), positions = head.stream(), bandCodes = head.stream(),
                bandPoints = head.stream(), flags = head.stream(), labels = head.stream();
  if (!head.atEnd()) throw std::runtime_error("bytes after the last stream");
  // size() tells what is still unread, so the lengths must be taken before the first read.
  payload.codeBytes = codes.size();
  payload.positionBytes = positions.size();
  payload.bandPointBytes = bandPoints.size();

  std::vector<std::size_t> polygonPoints(count), triangles(count), labelPoints(count),
      bandCodeBytes(count), bandPointBytes(count);
  payload.regions.resize(count);
  for (std::size_t r = 0; r < count; ++r) {
    DecodedRegion& region = payload.regions[r];
    region.parentDistance = structure.unsignedVarint();
    // Only the lowest bit is looked at.
    region.leaf = (structure.unsignedVarint() & 1) != 0;
    polygonPoints[r] = structure.unsignedVarint();
    triangles[r] = structure.unsignedVarint();
    bandCodeBytes[r] = structure.unsignedVarint();
    bandPointBytes[r] = structure.unsignedVarint();
    region.bandWidth = structure.unsignedVarint();
    labelPoints[r] = structure.unsignedVarint();
    region.name = names.text(names.unsignedVarint());
    region.weight = weights.float64();
  }

  std::vector<DecodedPoint> vertices;
  std::vector<std::size_t> recent;  // most recent first
  // Unlike in readBand, the vertices, the recent list and this point carry on across regions, so a
  // border shared by two regions can refer back to the same vertices. This point moves only when a
  // new vertex is read, not on a reference.
  DecodedPoint last;
  const auto next = [&]() {
    const std::uint64_t code = codes.unsignedVarint();
    std::size_t vertex = 0;
    if (code == 0) {
      last.x += positions.signedVarint();
      last.y += positions.signedVarint();
      vertex = vertices.size();
      vertices.push_back(last);
    } else if (code <= 16) {
      if (code > recent.size()) throw std::runtime_error("recent place out of range");
      vertex = recent[code - 1];
    } else {
      const std::uint64_t back = code - 17;
      if (back >= vertices.size()) throw std::runtime_error("back-reference out of range");
      vertex = vertices.size() - 1 - back;
    }
    std::erase(recent, vertex);
    recent.insert(recent.begin(), vertex);
    if (recent.size() > 16) recent.pop_back();
    return vertices[vertex];
  };
  std::size_t triangle = 0;
  DecodedPoint label;
  for (std::size_t r = 0; r < count; ++r) {
    DecodedRegion& region = payload.regions[r];
    for (std::size_t k = 0; k < polygonPoints[r]; ++k) region.polygon.push_back(next());
    // The sizes before and after the band show how many bytes it used, which must match the counts
    // from the structure stream.
    const std::size_t codesLeft = bandCodes.size(), pointsLeft = bandPoints.size();
    readBand(region, 3 * triangles[r], bandCodes, bandPoints);
    if (codesLeft - bandCodes.size() != bandCodeBytes[r] ||
        pointsLeft - bandPoints.size() != bandPointBytes[r]) {
      throw std::runtime_error("a band's byte counts do not match");
    }
    // Only sets the size; the values follow once the triangles of all regions are counted.
    region.bandInner.assign(triangles[r], false);
    triangle += triangles[r];
    if (labelPoints[r] > 0) {
      region.labelSize = double(labels.signedVarint());
      for (std::size_t k = 0; k < labelPoints[r]; ++k) {
        // Label points are offsets from the previous one, continuing from the last label of an
        // earlier region.
        label.x += labels.signedVarint();
        label.y += labels.signedVarint();
        region.label.push_back(label);
      }
    }
  }
  // Band flags, one bit per triangle over the whole map.
  std::vector<std::uint8_t> flagBytes;
  while (!flags.atEnd()) flagBytes.push_back(flags.byte());
  // Rounded up to whole bytes: 10 triangles need 2.
  if (flagBytes.size() != (triangle + 7) / 8) throw std::runtime_error("flag count");
  std::size_t t = 0;
  for (DecodedRegion& region : payload.regions) {
    // t runs on across regions: triangle 10 of the map is bit 2 of byte 1, counted from the lowest
    // bit.
    for (std::size_t k = 0; k < region.bandInner.size(); ++k, ++t)
      region.bandInner[k] = ((flagBytes[t / 8] >> (t % 8)) & 1) != 0;
  }
  // Leftover bytes mean that counts and content disagree. The flags are absent here because the
  // loop above drains them.
  if (!structure.atEnd() || !names.atEnd() || !weights.atEnd() || !codes.atEnd() ||
      !positions.atEnd() || !bandCodes.atEnd() || !bandPoints.atEnd() || !labels.atEnd()) {
    throw std::runtime_error("a stream has bytes left");
  }
  payload.newVertices = vertices.size();
  return payload;
}

}  // namespace landweave::test
