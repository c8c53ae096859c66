#pragma once
// The map as one self-contained HTML page: an interactive viewer with the map inside it.

#include <ostream>

#include "app/MapData.h"

namespace landweave {

//! Writes the viewer page (its script and style built into the program) with the map's
//! payload (see ViewerPayload.h) embedded deflated and base64-coded. The page loads nothing else.
//! Deterministic.
void writeHtml(const MapData& map, std::ostream& out);

}  // namespace landweave
