#pragma once
// The map as a PNG picture: the SVG drawing rendered in-process.

#include <ostream>
#include <string_view>

#include "app/MapData.h"
#include "app/RasterImage.h"
#include "app/SvgWriter.h"

namespace landweave {

struct PngOptions {
  int width = 1600;  //!< in pixels; the height follows the map's proportions
  //! What the picture shows; its width is `width`.
  SvgOptions drawing;
};

//! Renders SVG text at `width` pixels (the height from its viewBox). Throws std::runtime_error
//! with the renderer's reason when the SVG cannot be rendered or the size is out of range.
RasterImage renderSvg(std::string_view svg, int width);

//! Draws `map` as writeSvg does and writes it as PNG. Returns how many labels were drawn and
//! dropped. Throws std::runtime_error on failure.
LabelTally writePng(const MapData& map, std::ostream& out, const PngOptions& options = {});

}  // namespace landweave
