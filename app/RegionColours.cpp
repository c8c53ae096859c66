/*
 * Gives each region of a map a fill, band and ink by one of four schemes, and builds the matching
 * legend. colourRegions sizes the result to the map first, because the scheme functions write into
 * it by region index. The scheme by top region takes the first branching level, colours a graph of
 * neighbours found through shared polygon points, and hands each hue down to the descendants; the
 * others colour leaves by depth, weight class or extension and leave inner regions neutral. The
 * passes down the tree look only at parents with a lower index than their child, so they count on
 * parents coming first.
 */
#include "app/RegionColours.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

#include "app/DisplayText.h"

namespace landweave {

namespace {

// Hues of the palette in degrees, in the order they are handed out: each next one far from
// those before it.
constexpr std::array<double, paletteSize> paletteHues = {210, 30, 120, 340, 270, 60,
                                                         175, 0,  240, 90,  300, 150};
// Rows that addLegend leaves at most, the summed-up one included.
constexpr int legendEntries = 12;
constexpr int weightClasses = 7;
const std::string neutralFill = "#b8bcc0";
const std::string neutralInk = "#202020";

//! "#rrggbb" of a colour given as hue (degrees), saturation and lightness (0 to 1).
std::string hslColour(double hue, double saturation, double lightness) {
  // The hue picks which two channels carry the chroma, and m lifts all three to the lightness. Hue
  // 210, saturation 0.55, lightness 0.40: chroma 0.44, h 3.5, x 0.22, m 0.18, so the channels are
  // 0.18, 0.40 and 0.62, which gives "#2e669e".
  const double chroma = (1 - std::abs(2 * lightness - 1)) * saturation;
  const double h = std::fmod(hue, 360.0) / 60.0;
  const double x = chroma * (1 - std::abs(std::fmod(h, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  if (h < 1) {
    r = chroma, g = x;
  } else if (h < 2) {
    r = x, g = chroma;
  } else if (h < 3) {
    g = chroma, b = x;
  } else if (h < 4) {
    g = x, b = chroma;
  } else if (h < 5) {
    r = x, b = chroma;
  } else {
    r = chroma, b = x;
  }
  const double m = lightness - chroma / 2;
  const auto channel = [m](double v) {
    return static_cast<unsigned>(std::lround(std::clamp(v + m, 0.0, 1.0) * 255));
  };
  // Seven characters and the terminator: the clamp above holds each channel to 255, thus to two
  // hex digits.
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "#%02x%02x%02x", channel(r), channel(g), channel(b));
  return buffer;
}

// Negative, infinite and NaN weights count as 0. Besides spoiling the totals, a NaN would break
// the ordering that the sort in colourByWeight depends on.
double finiteWeight(const MapRegion& region) {
  return std::isfinite(region.weight) && region.weight > 0 ? region.weight : 0;
}

//! Position among its parent's children, per region.
std::vector<int> siblingRanks(const MapData& map) {
  std::vector<int> rank(map.regions.size(), 0), children(map.regions.size(), 0);
  for (std::size_t i = 0; i < map.regions.size(); ++i) {
    const int parent = map.regions[i].parent;
    // `children` counts the children met so far, so ranks start at 0 and follow region order. A
    // region without an earlier parent keeps rank 0.
    if (parent >= 0 && static_cast<std::size_t>(parent) < i) rank[i] = children[parent]++;
  }
  return rank;
}

//! A leaf's fill of `hue`: lighter with depth, siblings a shade apart.
std::string leafTone(double hue, int depth, int siblingRank) {
  // Each level adds 0.08 until the clamp holds at 0.80 from depth 6 on, and the rank modulo 3
  // shifts the result by -0.035, 0 or 0.035. Depth 3 with rank 2 gives 0.56 + 0.035 = 0.595.
  const double lightness =
      std::clamp(0.40 + 0.08 * (depth - 1), 0.40, 0.80) + 0.035 * (siblingRank % 3 - 1);
  return hslColour(hue, 0.55, lightness);
}

// `hue` indexes the palette unchecked, so it must lie in 0 to paletteSize - 1. A sibling rank of 1
// gives the middle shade, which is why legend swatches pass it.
RegionColour hueColour(int hue, int depth, int siblingRank) {
  const double degrees = paletteHues[static_cast<std::size_t>(hue)];
  return {leafTone(degrees, depth, siblingRank), hslColour(degrees, 0.45, 0.28),
          hslColour(degrees, 0.50, 0.20), hue};
}

RegionColour neutral(const MapRegion& region) {
  return {region.leaf ? neutralFill : std::string("#8a8f94"), "#202020", neutralInk, -1};
}

//! The ancestor of every region that lies at or below one of `level`, -1 for the others.
std::vector<int> levelAncestors(const MapData& map, const std::vector<std::size_t>& level) {
  std::vector<int> ancestor(map.regions.size(), -1);
  // The stored values are positions in `level`, not region indices, so that they can index the
  // hues that colourGraph returns. The loop below copies a parent's value, which is final by then
  // because the parent has the lower index.
  for (std::size_t k = 0; k < level.size(); ++k) ancestor[level[k]] = static_cast<int>(k);
  for (std::size_t i = 0; i < map.regions.size(); ++i) {
    const int parent = map.regions[i].parent;
    if (ancestor[i] < 0 && parent >= 0 && static_cast<std::size_t>(parent) < i) {
      ancestor[i] = ancestor[parent];
    }
  }
  return ancestor;
}

std::string nameOf(const MapRegion& region) {
  const std::string shown = displayText(region.name);
  return shown.empty() ? displayText(region.id) : shown;
}

//! The largest entries first; beyond a dozen, the rest summed up as one.
void addLegend(MapColours& colours, std::vector<LegendEntry> entries) {
  // Stable, so entries of equal share stay in the order they came in and the legend is the same
  // from run to run.
  std::stable_sort(entries.begin(), entries.end(),
                   [](const LegendEntry& a, const LegendEntry& b) { return a.share > b.share; });
  if (entries.size() > std::size_t(legendEntries)) {
    // With 15 entries the first 11 stay and the last row reads "4 more", the sum of entries 12 to
    // 15.
    LegendEntry rest{std::to_string(entries.size() - legendEntries + 1) + " more", neutralFill, 0};
    for (std::size_t k = legendEntries - 1; k < entries.size(); ++k) rest.share += entries[k].share;
    entries.resize(legendEntries - 1);
    entries.push_back(rest);
  }
  colours.legend = std::move(entries);
}

void colourByTop(const MapData& map, MapColours& colours) {
  const std::vector<std::size_t> level = branchingLevel(map);
  const std::vector<int> hues = colourGraph(level.size(), touchingRegions(map, level), paletteSize);
  // Regions above the branching level have no ancestor in it and turn neutral. When no region
  // branches, the level is empty, and so the whole map is neutral and the legend has no entries.
  const std::vector<int> ancestor = levelAncestors(map, level);
  const std::vector<int> ranks = siblingRanks(map);
  for (std::size_t i = 0; i < map.regions.size(); ++i) {
    const MapRegion& region = map.regions[i];
    colours.regions[i] =
        ancestor[i] < 0 ? neutral(region) : hueColour(hues[ancestor[i]], region.depth, ranks[i]);
  }
  double total = 0;
  for (const std::size_t r : level) total += finiteWeight(map.regions[r]);
  std::vector<LegendEntry> entries;
  for (std::size_t k = 0; k < level.size(); ++k) {
    const MapRegion& region = map.regions[level[k]];
    // The swatch is the middle shade of a leaf one level below the region; deeper leaves on the
    // map are lighter than it. This scheme sets no legend title.
    entries.push_back({nameOf(region), hueColour(hues[k], region.depth + 1, 1).fill,
                       total > 0 ? finiteWeight(region) / total : 0});
  }
  addLegend(colours, std::move(entries));
}

void colourByDepth(const MapData& map, MapColours& colours) {
  std::map<int, double> weightAt;
  double total = 0;
  for (std::size_t i = 0; i < map.regions.size(); ++i) {
    const MapRegion& region = map.regions[i];
    if (!region.leaf) {
      colours.regions[i] = neutral(region);
      continue;
    }
    // Depths 0 and 1 both take the first hue, and the palette starts over after twelve: depth 13
    // gives 12 % 12 = 0. The legend below must use the same formula to match the map.
    const int hue = std::max(region.depth - 1, 0) % paletteSize;
    colours.regions[i] = hueColour(hue, 1, 1);
    weightAt[region.depth] += finiteWeight(region);
    total += finiteWeight(region);
  }
  colours.legendTitle = "Depth";
  std::vector<LegendEntry> entries;
  for (const auto& [depth, weight] : weightAt) {
    entries.push_back({"depth " + std::to_string(depth),
                       hueColour(std::max(depth - 1, 0) % paletteSize, 1, 1).fill,
                       total > 0 ? weight / total : 0});
  }
  colours.legend = std::move(entries);  // in depth order, not by share
}

void colourByWeight(const MapData& map, MapColours& colours) {
  std::vector<std::size_t> leaves;
  double total = 0;
  for (std::size_t i = 0; i < map.regions.size(); ++i) {
    colours.regions[i] = neutral(map.regions[i]);
    if (map.regions[i].leaf) leaves.push_back(i), total += finiteWeight(map.regions[i]);
  }
  // Classes of equal leaf count from the lightest (smallest) to the darkest (largest).
  std::stable_sort(leaves.begin(), leaves.end(), [&](std::size_t a, std::size_t b) {
    return finiteWeight(map.regions[a]) < finiteWeight(map.regions[b]);
  });
  const auto tone = [](int k) {
    // Class 0 gets hue 55 at lightness 0.85 and class 6 gets hue 225 at 0.30. The condition avoids
    // a division by zero if there were a single class.
    const double t = weightClasses > 1 ? double(k) / (weightClasses - 1) : 0;
    return hslColour(55 + t * 170, 0.55, 0.85 - 0.55 * t);
  };
  std::vector<LegendEntry> entries;
  for (std::size_t n = 0; n < leaves.size(); ++n) {
    // Cuts by rank, not by weight: 14 leaves give two per class, and leaves of equal weight can
    // fall on both sides of a cut. With fewer leaves than classes some classes are skipped: 3
    // leaves get 0, 2 and 4.
    const int k = static_cast<int>(n * weightClasses / leaves.size());
    const MapRegion& leaf = map.regions[leaves[n]];
    // Only the fill changes; band, ink and the hue of -1 stay those of the neutral colour.
    colours.regions[leaves[n]].fill = tone(k);
    // True just for the first leaf of a class. Either each class has a leaf and k grows by one at
    // a time, or each leaf has a class of its own. That first leaf is the lightest of its class,
    // hence the "from" label.
    if (entries.size() <= std::size_t(k)) {
      char from[32];
      std::snprintf(from, sizeof from, "%.3g", finiteWeight(leaf));
      entries.push_back({std::string("from ") + from, tone(k), 0});
    }
    entries.back().share += total > 0 ? finiteWeight(leaf) / total : 0;
  }
  colours.legendTitle = "Weight";
  colours.legend = std::move(entries);  // lightest first
}

//! The lower-case text after the last dot of a file name, "" for none (a leading dot, as in
//! ".profile", starts no extension).
std::string extensionOf(const std::string& name) {
  const std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0 || dot + 1 == name.size()) return "";
  std::string extension = name.substr(dot + 1);
  // A long suffix or one with a space is taken as part of the name: "Dr. Smith" has no extension.
  if (extension.size() > 10 || extension.find(' ') != std::string::npos) return "";
  // The cast matters: std::tolower is undefined for negative values, which bytes above 127 have
  // where char is signed.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return extension;
}

void colourByExtension(const MapData& map, MapColours& colours) {
  std::map<std::string, double> weightOf;
  double total = 0;
  std::vector<std::string> extension(map.regions.size());
  for (std::size_t i = 0; i < map.regions.size(); ++i) {
    const MapRegion& region = map.regions[i];
    if (!region.leaf) continue;
    extension[i] = extensionOf(displayText(region.name));
    weightOf[extension[i]] += finiteWeight(region);
    total += finiteWeight(region);
  }
  // The heaviest types get the palette; the rest share the neutral fill.
  std::vector<std::pair<std::string, double>> ranked(weightOf.begin(), weightOf.end());
  std::stable_sort(ranked.begin(), ranked.end(),
                   [](const auto& a, const auto& b) { return a.second > b.second; });
  std::map<std::string, int> hueOf;
  for (const auto& [name, weight] : ranked) {
    // Stops at 11 hues, so that with the "other" row the legend has at most twelve. Names without
    // an extension never take a hue, however heavy they are.
    if (name.empty() || hueOf.size() + 1 >= std::size_t(paletteSize)) continue;
    hueOf.emplace(name, static_cast<int>(hueOf.size()));
  }
  std::vector<LegendEntry> entries;
  LegendEntry rest{"other", neutralFill, 0};
  for (const auto& [name, weight] : ranked) {
    const auto hue = hueOf.find(name);
    if (hue == hueOf.end()) {
      rest.share += total > 0 ? weight / total : 0;
    } else {
      entries.push_back(
          {"." + name, hueColour(hue->second, 1, 1).fill, total > 0 ? weight / total : 0});
    }
  }
  // Some type went without a hue, so the row is shown even if its share is 0. It comes last
  // whatever its share.
  if (ranked.size() > hueOf.size()) entries.push_back(rest);
  for (std::size_t i = 0; i < map.regions.size(); ++i) {
    const MapRegion& region = map.regions[i];
    const auto hue = region.leaf ? hueOf.find(extension[i]) : hueOf.end();
    colours.regions[i] = hue == hueOf.end() ? neutral(region) : hueColour(hue->second, 1, 1);
  }
  colours.legendTitle = "File types";
  colours.legend = std::move(entries);
}

}  // namespace

std::optional<ColourBy> colourByName(std::string_view name) {
  if (name == "top") return ColourBy::Top;
  if (name == "depth") return ColourBy::Depth;
  if (name == "weight") return ColourBy::Weight;
  if (name == "extension") return ColourBy::Extension;
  return std::nullopt;
}

std::vector<std::size_t> branchingLevel(const MapData& map) {
  std::vector<std::vector<std::size_t>> children(map.regions.size());
  std::size_t root = map.regions.size();
  for (std::size_t i = 0; i < map.regions.size(); ++i) {
    const int parent = map.regions[i].parent;
    if (parent < 0) {
      // The first region without a parent is the root; later ones are passed over.
      if (root == map.regions.size()) root = i;
    } else if (static_cast<std::size_t>(parent) < map.regions.size()) {
      children[parent].push_back(i);
    }
  }
  if (root == map.regions.size()) return {};
  // Goes down while there is just one child: root, A, then A's children B and C gives {B, C}. A
  // chain that ends in a leaf gives an empty level. The walk ends, as a region has one parent and
  // the root has none.
  std::size_t at = root;
  while (children[at].size() == 1) at = children[at].front();
  return children[at];
}

std::vector<std::pair<std::size_t, std::size_t>> touchingRegions(
    const MapData& map, const std::vector<std::size_t>& regions) {
  // Neighbours share the points of their common border exactly: both come from the same grid.
  struct PointHash {
    // The standard library has no hash for pairs. The shifts make the mix depend on the order, so
    // (1, 2) and (2, 1) need not collide as with a plain xor.
    std::size_t operator()(const std::pair<double, double>& p) const {
      const std::size_t a = std::hash<double>{}(p.first), b = std::hash<double>{}(p.second);
      return a ^ (b + 0x9e3779b97f4a7c15ull + (a << 6) + (a >> 2));
    }
  };
  std::unordered_map<std::pair<double, double>, std::size_t, PointHash> owner;
  // Neighbours tend to share many points; the set keeps a pair once and fixes the order, which the
  // hash map would not. The numbers are positions in `regions`, as colourGraph wants its nodes.
  std::set<std::pair<std::size_t, std::size_t>> pairs;
  for (std::size_t k = 0; k < regions.size(); ++k) {
    for (const MapPoint& p : map.regions[regions[k]].polygon) {
      const auto [at, fresh] = owner.emplace(std::pair{p.x, p.y}, k);
      // A point met again within one ring, such as a repeated closing point, has the same k and
      // makes no pair.
      if (!fresh && at->second != k)
        pairs.emplace(std::min(at->second, k), std::max(at->second, k));
    }
  }
  return {pairs.begin(), pairs.end()};
}

// Greedy colouring by saturation: the waiting node that sees the most distinct colours goes next,
// and its choice updates its uncoloured neighbours. `colours` must be at least 1. An edge should
// come only once, because a repeat counts as a further neighbour. A triangle with three colours
// gets 0, 1, 2.
std::vector<int> colourGraph(std::size_t count,
                             const std::vector<std::pair<std::size_t, std::size_t>>& edges,
                             int colours) {
  std::vector<std::vector<std::size_t>> neighbours(count);
  for (const auto& [a, b] : edges) {
    if (a == b || a >= count || b >= count) continue;
    neighbours[a].push_back(b);
    neighbours[b].push_back(a);
  }
  const auto width = static_cast<std::size_t>(colours);
  std::vector<int> colour(count, -1);
  std::vector<std::vector<int>> seen(count, std::vector<int>(width, 0));  // neighbours per colour
  std::vector<int> saturation(count, 0);
  std::vector<std::size_t> used(width, 0);
  // Most distinct neighbour colours first, then most neighbours, then the lowest index.
  using Key = std::tuple<int, std::size_t, std::size_t>;
  const auto key = [&](std::size_t n) {
    // The set yields its smallest key first, so the saturation is negated and the neighbour count
    // subtracted from `count`. The index makes keys unique and settles ties.
    return Key{-saturation[n], count - neighbours[n].size(), n};
  };
  std::set<Key> waiting;
  for (std::size_t n = 0; n < count; ++n) waiting.insert(key(n));
  while (!waiting.empty()) {
    const std::size_t n = std::get<2>(*waiting.begin());
    waiting.erase(waiting.begin());
    // A free colour, the least used one; with none free, the one fewest neighbours wear.
    int best = 0;
    for (int c = 1; c < colours; ++c) {
      // A free colour has 0 in `seen` and so beats a taken one before the use counts are compared.
      // Equal pairs keep the lower colour.
      const auto better = std::pair{seen[n][c], used[c]} < std::pair{seen[n][best], used[best]};
      if (better) best = c;
    }
    colour[n] = best;
    ++used[best];
    for (const std::size_t m : neighbours[n]) {
      if (colour[m] >= 0) continue;
      // Only the first neighbour of a colour raises the saturation. The node must leave the set
      // before that, since its old key could no longer be found afterwards.
      if (seen[m][best]++ == 0) {
        waiting.erase(key(m));
        ++saturation[m];
        waiting.insert(key(m));
      }
    }
  }
  return colour;
}

MapColours colourRegions(const MapData& map, ColourBy by) {
  MapColours colours;
  colours.regions.resize(map.regions.size());
  switch (by) {
    case ColourBy::Top:
      colourByTop(map, colours);
      break;
    case ColourBy::Depth:
      colourByDepth(map, colours);
      break;
    case ColourBy::Weight:
      colourByWeight(map, colours);
      break;
    case ColourBy::Extension:
      colourByExtension(map, colours);
      break;
  }
  return colours;
}

}  // namespace landweave
