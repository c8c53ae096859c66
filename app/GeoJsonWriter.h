#pragma once
// The map as an RFC 7946 GeoJSON FeatureCollection in longitude and latitude, for GIS tools.

#include <ostream>

#include "app/GeoFrame.h"
#include "app/MapData.h"
#include "app/StepProgress.h"

namespace landweave {

struct GeoJsonOptions {
  //! The map fits into +-this many degrees of longitude and latitude around (0, 0).
  double extentDegrees = 10;
  StepProgress progress;
};

//! Writes one Polygon feature per region, in region order (exterior ring counter-clockwise and
//! closed; regions with fewer than 3 distinct points or a non-finite coordinate are left out),
//! with the properties "id", "name", "ids" (only for a folded chain: the ids of its nodes),
//! "parent" (the parent's id or null), "depth", "weight",
//! "leaf", "area" (positive, in map units), "share" (the weight over the root's) and "path"
//! (the names from the root down, joined by " / ", an unnamed region by its id); then one
//! LineString feature per label path of at least two points, with "id", "name" and "size"
//! (the first label size). Coordinates are the map's through `fitGeoFrame` with the options'
//! extent, and the collection's "bbox" is the box of all features. Output is byte-identical
//! for equal input: fixed key order, coordinates with 9 significant digits, other numbers in
//! their shortest round-trip form, non-finite property numbers as null.
void writeGeoJson(const MapData& map, std::ostream& out, const GeoJsonOptions& options = {});

}  // namespace landweave
