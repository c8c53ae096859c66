#pragma once
// The map as an SVG picture meant to be looked at.

#include <optional>
#include <ostream>
#include <string>

#include "app/LabelPlacement.h"
#include "app/MapData.h"
#include "app/RegionColours.h"

namespace landweave {

struct SvgOptions {
  //! The picture's width in pixels (the height follows the map's proportions). Labels are
  //! sized for it.
  double width = 1600;
  //! No label is drawn smaller than this many pixels at `width`.
  double minLabelPixels = 7;
  ColourBy colourBy = ColourBy::Top;
  //! The title above the map: the root's name when absent, none when empty.
  std::optional<std::string> title;
  //! A legend of the colours below the map.
  bool legend = true;
};

//! Draws the map: leaf regions filled (see colourRegions), the border bands of inner regions,
//! inner outlines over the leaves (thicker for shallower regions), then the labels that fit
//! without covering one another (see placeLabels), set straight along their label paths, inner
//! regions' labels bold above the leaves'. The root's name is the title; a legend of the colours
//! follows the map. The viewBox holds it all with a small margin, y pointing down as SVG wants
//! it. Deterministic; streamed. Returns how many labels were drawn and dropped.
LabelTally writeSvg(const MapData& map, std::ostream& out, const SvgOptions& options = {});

}  // namespace landweave
