#pragma once
// The data the host's glyphs draw a region from: its geometry normalised to its bounding
// box, its border band as textured triangles and the band's smoothed centre line with widths.

#include "host/Graph.h"

namespace landweave {

//! For every node of `tree` whose region polygon ("viewPolygonCoords") and inner border
//! polygon ("viewPolygonCoords2") both hold at least 3 points, writes on the super-graph of
//! `tree`, in this order: "viewPolygonCoordsNormalized", "viewPolygonCoords2Normalized",
//! "viewBorderPolygon", "viewBorderPolygonNormalized", "viewBorderPolygonTexCoords",
//! "viewBorderPolygonCenterLine", "viewBorderPolygonCenterLineSizes",
//! "viewBorderPolygonCenterLineNormalized", "viewBorderPolygonCenterLineSizesNormalized",
//! "viewLabelPathsNormalized" and "viewLabelPathsSizeNormalized". Other nodes are left alone.
//!
//! Normalising maps the polygon's bounding box onto the square [-0.5, 0.5]^2, each axis on
//! its own, z set to 0; an axis along which the box has no extent is only shifted, not
//! scaled. Label sizes are divided by max(xmax, ymax) - min(xmin, ymin) (1 when that is 0).
//! A property of one of these names of another type on the super-graph stops the run.
void prepareGlyphData(syb::Graph* tree);

}  // namespace landweave
