#pragma once
// The map packed for the HTML viewer: quantised, delta-coded, shared corners sent once.
//
// Layout of the payload. Integers are LEB128 varints ("signed" ones zigzag-coded first); f64 is
// IEEE 754 binary64, little-endian. Coordinates are integers in quanta: x to the right and y
// downwards from the map's top-left corner, the longer side of the map being kViewerQuanta.
//
//   "LWM1"                                  magic and version
//   f64 unit; f64 left; f64 top             map units per quantum; map position of quantum (0, 0)
//   varint width, height                    the map's extent in quanta
//   varint regions                          parents before children
//   then nine streams, each as varint byte length + bytes:
//   1 structure   per region: varint index minus parent index (0 for the root), varint flags
//                 (bit 0: leaf), varint polygon points, varint band triangles, varint bytes of
//                 the region's band in stream 6, and in stream 7, varint the band's mean width
//                 in quanta (its area over the outline's length), varint label points
//   2 names       per region: varint byte length + UTF-8
//   3 weights     per region: f64
//   4 corners     per polygon point, region by region: varint code. 0: a new vertex, its
//                 position next in stream 5; 1 to 16: the vertex in that place of the list of
//                 the vertices used last (most recent first); k > 16: the vertex numbered
//                 (newest vertex number) - (k - 17). Every vertex used moves to the front of
//                 the recent list.
//   5 vertices    per new vertex: signed dx, dy from the previous new vertex (the first from
//                 0, 0)
//   6 band        per band corner (three per triangle), region by region, each region on its
//                 own so that a reader decodes a band only when it draws it: varint code over
//                 items, an item being a point of the region's own polygon or a band point
//                 of the region's. 0: a new band point, its position next in stream 7; 1 to
//                 16: the item in that place of the region's recent list (empty at the start
//                 of the band); 17 + 2m: the band point numbered (newest) - m; 18 + 2m: the
//                 polygon point whose number differs by zigzag(m) from the polygon point used
//                 last (0 at the start).
//   7 band points per new band point: signed dx, dy from the previous corner of the band (the
//                 first from the region's first polygon point; regions without a polygon have
//                 no band)
//   8 band flags  one bit per band triangle, low bit first: set when the triangle's second
//                 corner lies on the inner edge (texture v of the corners 0, 0, 1), clear when
//                 it lies on the outline (v 0, 1, 1)
//   9 labels      per region with label points: signed varint half-height in quanta, then the
//                 points as signed dx, dy from the previous label point of the stream
//
// The page carries the payload deflated (zlib format) and base64-coded.
//
// Positions equal after quantisation are one vertex, which is why neighbouring regions and
// the band's fans cost a byte per corner rather than a point.

#include <cstdint>
#include <vector>

#include "app/MapData.h"

namespace landweave {

//! Quanta along the longer side of the map.
constexpr std::int64_t kViewerQuanta = std::int64_t{1} << 18;
//! Length of the list of recently used vertices.
constexpr int kRecentVertices = 16;

std::vector<std::uint8_t> encodeViewerPayload(const MapData& map);

}  // namespace landweave
