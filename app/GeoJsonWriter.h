#pragma once
// The map as an RFC 7946 GeoJSON FeatureCollection.

#include <ostream>

#include "app/MapData.h"

namespace landweave {

//! Writes one Polygon feature per region, in region order (exterior ring counter-clockwise and
//! closed; regions with fewer than 3 distinct points or a non-finite coordinate are left out),
//! with the properties "id", "name", "ids" (only for a folded chain: the ids of its nodes),
//! "parent" (the parent's id or null), "depth", "weight", "leaf" and "area" (positive); then one LineString feature per label path of at least two
//! points, with "id", "name" and "size" (the first label size). Output is byte-identical for
//! equal input: fixed key order, coordinates with 9 significant digits, other numbers in their
//! shortest round-trip form, non-finite property numbers as null.
void writeGeoJson(const MapData& map, std::ostream& out);

}  // namespace landweave
