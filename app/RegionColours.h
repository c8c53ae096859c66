#pragma once
// The colours of a map's regions and the legend that explains them.
//
// Hues come from a palette of a dozen, so that a map of a thousand subtrees still reads as a
// few colours. By default the regions of the map's first branching level (the root's children,
// or deeper when the root has a single child) each get one of them, neighbours never the same:
// the palette colours the graph of which of these regions touch. Leaves take the hue of the
// region above them, lighter the deeper they lie.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/MapData.h"

namespace landweave {

enum class ColourBy {
  Top,        //!< the region of the first branching level above a leaf
  Depth,      //!< the leaf's depth
  Weight,     //!< the leaf's weight, in classes of equal count from light to dark
  Extension,  //!< the file type of the leaf's name (what follows its last dot)
};

//! "top", "depth", "weight" or "extension"; nothing for other names.
std::optional<ColourBy> colourByName(std::string_view name);

//! The number of hues in the palette.
inline constexpr int paletteSize = 12;

struct RegionColour {
  std::string fill;  //!< a leaf's fill ("#rrggbb"); the tone of an inner region otherwise
  std::string band;  //!< an inner region's border band
  std::string ink;   //!< the region's label
  int hue = -1;      //!< palette index, -1 for the neutral colour and the weight classes
};

struct LegendEntry {
  std::string label;
  std::string colour;
  double share = 0;  //!< of the whole map's weight, 0 to 1
};

struct MapColours {
  std::vector<RegionColour> regions;  //!< one per region of the map
  std::string legendTitle;
  std::vector<LegendEntry> legend;  //!< at most about a dozen entries, largest first
};

//! Colours for every region of `map`. Deterministic.
MapColours colourRegions(const MapData& map, ColourBy by);

//! The first branching level of `map`: the children of the shallowest region with more than
//! one child, in region order (empty for a map of one region).
std::vector<std::size_t> branchingLevel(const MapData& map);

//! Pairs (a, b), a < b, of the regions among `regions` whose polygons share a point.
std::vector<std::pair<std::size_t, std::size_t>> touchingRegions(
    const MapData& map, const std::vector<std::size_t>& regions);

//! A colour index per node of the graph (nodes 0 to count - 1) with no edge joining two equal
//! ones when `colours` suffice (they always do for fewer than `colours` neighbours a node),
//! most-constrained node first, each taking the least used colour free at it.
std::vector<int> colourGraph(std::size_t count,
                             const std::vector<std::pair<std::size_t, std::size_t>>& edges,
                             int colours);

}  // namespace landweave
