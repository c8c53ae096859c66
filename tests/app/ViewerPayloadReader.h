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
  double labelSize = 0;            // quanta
  std::vector<DecodedPoint> label;
};

struct DecodedPayload {
  double unit = 0, left = 0, top = 0;
  std::uint64_t width = 0, height = 0;
  std::vector<DecodedRegion> regions;
  std::size_t newVertices = 0;
  std::size_t codeBytes = 0, positionBytes = 0;
};

class PayloadCursor {
 public:
  PayloadCursor(const std::vector<std::uint8_t>& bytes, std::size_t at, std::size_t end)
      : bytes_(bytes), at_(at), end_(end) {}

  std::uint64_t unsignedVarint() {
    std::uint64_t value = 0;
    for (int shift = 0;; shift += 7) {
      if (at_ >= end_) throw std::runtime_error("payload truncated");
      const std::uint8_t b = bytes_[at_++];
      value |= std::uint64_t{b & 0x7fu} << shift;
      if (b < 0x80) return value;
    }
  }

  std::int64_t signedVarint() {
    const std::uint64_t z = unsignedVarint();
    return static_cast<std::int64_t>(z >> 1) ^ -static_cast<std::int64_t>(z & 1);
  }

  double float64() {
    if (at_ + 8 > end_) throw std::runtime_error("payload truncated");
    std::uint64_t bits = 0;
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
  PayloadCursor structure = head.stream(), names = head.stream(), weights = head.stream(),
                codes = head.stream(), positions = head.stream(), flags = head.stream(),
                labels = head.stream();
  if (!head.atEnd()) throw std::runtime_error("bytes after the last stream");
  payload.codeBytes = codes.size();
  payload.positionBytes = positions.size();

  std::vector<std::size_t> polygonPoints(count), triangles(count), labelPoints(count);
  payload.regions.resize(count);
  for (std::size_t r = 0; r < count; ++r) {
    DecodedRegion& region = payload.regions[r];
    region.parentDistance = structure.unsignedVarint();
    region.leaf = (structure.unsignedVarint() & 1) != 0;
    polygonPoints[r] = structure.unsignedVarint();
    triangles[r] = structure.unsignedVarint();
    labelPoints[r] = structure.unsignedVarint();
    region.name = names.text(names.unsignedVarint());
    region.weight = weights.float64();
  }

  std::vector<DecodedPoint> vertices;
  std::vector<std::size_t> recent;  // most recent first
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
    for (std::size_t k = 0; k < 3 * triangles[r]; ++k) region.band.push_back(next());
    region.bandInner.assign(triangles[r], false);
    triangle += triangles[r];
    if (labelPoints[r] > 0) {
      region.labelSize = double(labels.signedVarint());
      for (std::size_t k = 0; k < labelPoints[r]; ++k) {
        label.x += labels.signedVarint();
        label.y += labels.signedVarint();
        region.label.push_back(label);
      }
    }
  }
  // Band flags, one bit per triangle over the whole map.
  std::vector<std::uint8_t> flagBytes;
  while (!flags.atEnd()) flagBytes.push_back(flags.byte());
  if (flagBytes.size() != (triangle + 7) / 8) throw std::runtime_error("flag count");
  std::size_t t = 0;
  for (DecodedRegion& region : payload.regions) {
    for (std::size_t k = 0; k < region.bandInner.size(); ++k, ++t)
      region.bandInner[k] = ((flagBytes[t / 8] >> (t % 8)) & 1) != 0;
  }
  if (!structure.atEnd() || !names.atEnd() || !weights.atEnd() || !codes.atEnd() ||
      !positions.atEnd() || !labels.atEnd()) {
    throw std::runtime_error("a stream has bytes left");
  }
  payload.newVertices = vertices.size();
  return payload;
}

}  // namespace landweave::test
