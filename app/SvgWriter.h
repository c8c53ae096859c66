#pragma once
// The map as an SVG picture meant to be looked at.

#include <ostream>

#include "app/MapData.h"

namespace landweave {

struct SvgOptions {
  //! The picture's nominal width in pixels (the height follows the map's proportions).
  double width = 1600;
  //! Inner labels follow their label paths with <textPath>. Renderers without <textPath>
  //! (librsvg draws none) need false: each label is then set straight, turned along its path.
  bool labelsAlongPaths = true;
};

//! Draws the map: leaf regions filled (a hue per subtree of the root, lighter with depth), the
//! border bands of inner regions, inner outlines over the leaves (thicker for shallower
//! regions), labels of inner regions along their label paths (the root's excepted: the whole
//! map is its region) and leaf labels at their centroids where they fit. The viewBox holds the
//! map with a small margin, y pointing down as SVG wants it. Deterministic; streamed.
void writeSvg(const MapData& map, std::ostream& out, const SvgOptions& options = {});

}  // namespace landweave
