/*
 * Checks how map regions get their colours, from the graph colouring underneath up to the finished
 * fills and legend. Some tests hand bare edge lists to the colouring; others build small maps of
 * squares and look at which regions touch, which level is coloured, and what hue, fill and legend
 * entry come out. The region index is the common key: colours are looked up at the index the
 * region has in the map, and index 0 is the root in these maps. Pairs of touching regions are the
 * exception, since they hold positions in the list of regions asked about.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <set>

#include "app/RegionColours.h"
#include "tests/app/SampleMap.h"

namespace landweave {
namespace {

using test::region;
using Edges = std::vector<std::pair<std::size_t, std::size_t>>;

// The corners run clockwise with y up, the same direction as the polygons of the sample map.
std::vector<MapPoint> square(double x, double y, double side) {
  return {{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}};
}

//! Edges whose two ends share a colour.
std::size_t clashes(const Edges& edges, const std::vector<int>& colours) {
  std::size_t count = 0;
  // The comparison adds 1 for a shared colour and 0 otherwise; the ends of an edge index straight
  // into the colours.
  for (const auto& [a, b] : edges) count += colours[a] == colours[b];
  return count;
}

// HSL lightness from 0 to 1: the mean of the largest and smallest channel, over 255, hence the
// division by 510. For example, #ff0000 gives 255 / 510 = 0.5.
double lightness(const std::string& colour) {
  unsigned r = 0, g = 0, b = 0;
  std::sscanf(colour.c_str(), "#%02x%02x%02x", &r, &g, &b);
  return (std::max({r, g, b}) + std::min({r, g, b})) / 510.0;
}

TEST(ColourByName, KnowsTheFourColourings) {
  EXPECT_EQ(colourByName("top"), ColourBy::Top);
  EXPECT_EQ(colourByName("depth"), ColourBy::Depth);
  EXPECT_EQ(colourByName("weight"), ColourBy::Weight);
  EXPECT_EQ(colourByName("extension"), ColourBy::Extension);
  // Names are matched with their case, so a capital letter makes the name unknown.
  EXPECT_EQ(colourByName("Top"), std::nullopt);
  EXPECT_EQ(colourByName(""), std::nullopt);
}

TEST(ColourGraph, GivesNeighboursDifferentColoursOnATriangulatedLattice) {
  // A 30 x 30 lattice with one diagonal per cell: six neighbours a node, like touching regions.
  const std::size_t side = 30;
  Edges edges;
  // Edges go only to nodes with a higher number, right, up and along one diagonal, so each pair is
  // entered once. The bounds checks keep the last column and row from linking outside the lattice.
  for (std::size_t y = 0; y < side; ++y) {
    for (std::size_t x = 0; x < side; ++x) {
      const std::size_t n = y * side + x;
      if (x + 1 < side) edges.emplace_back(n, n + 1);
      if (y + 1 < side) edges.emplace_back(n, n + side);
      if (x + 1 < side && y + 1 < side) edges.emplace_back(n, n + side + 1);
    }
  }
  const std::vector<int> colours = colourGraph(side * side, edges, paletteSize);
  EXPECT_EQ(clashes(edges, colours), 0u);
  // The least used colour first: all twelve are handed out, none hoarded.
  std::vector<int> used(paletteSize, 0);
  for (const int c : colours) {
    // These stop the test before a colour out of range could index past the end of the counts.
    ASSERT_GE(c, 0);
    ASSERT_LT(c, paletteSize);
    ++used[c];
  }
  // An even spread would give 900 / 12 = 75 nodes to a colour; more than 30 leaves room for an
  // uneven one.
  EXPECT_GT(*std::min_element(used.begin(), used.end()), 30);
}

TEST(ColourGraph, UsesEveryColourOnACompleteGraphAndTheFewestClashesBeyond) {
  // In a complete graph two nodes of one colour are one clash. Twelve nodes can all differ, giving
  // 0; the thirteenth must repeat a colour once, giving 1, which is count - 12 in both cases.
  for (const std::size_t count : {12u, 13u}) {
    Edges edges;
    for (std::size_t a = 0; a < count; ++a)
      for (std::size_t b = a + 1; b < count; ++b) edges.emplace_back(a, b);
    const std::vector<int> colours = colourGraph(count, edges, paletteSize);
    EXPECT_EQ(clashes(edges, colours), count - 12) << count << " nodes";
  }
}

TEST(TouchingRegions, FindsRegionsThatShareBorderPoints) {
  // The pairs hold positions in the list passed in, not region indices: for {1, 4} the pair {0, 1}
  // means regions 1 and 4.
  const MapData map = test::sampleMap();
  // Land (1) and East (4) share the side x = 50; North (2) and East share two of its points.
  EXPECT_EQ(touchingRegions(map, {1, 4}), Edges({{0, 1}}));
  EXPECT_EQ(touchingRegions(map, {2, 3, 4}), Edges({{0, 1}, {0, 2}, {1, 2}}));
  MapData apart = map;
  // East now starts at x = 60, ten units away from Land's side at x = 50, so no border point is
  // shared.
  apart.regions[4].polygon = square(60, 0, 30);
  EXPECT_EQ(touchingRegions(apart, {1, 4}), Edges());
}

// A root with one child would give the whole map one colour, so the level moves down until there
// are several regions: here past "r" and "only" to x and y. The sample map's root already has two
// children, so its level is directly below it.
TEST(BranchingLevel, StartsBelowARootWithASingleChild) {
  MapData map;
  map.regions.push_back(region("r", "r", -1, 0, false, square(0, 0, 10)));
  map.regions.push_back(region("only", "only", 0, 1, false, square(0, 0, 10)));
  map.regions.push_back(region("x", "x", 1, 2, true, square(0, 0, 5)));
  map.regions.push_back(region("y", "y", 1, 2, true, square(5, 0, 5)));
  EXPECT_EQ(branchingLevel(map), std::vector<std::size_t>({2, 3}));
  EXPECT_EQ(branchingLevel(test::sampleMap()), std::vector<std::size_t>({1, 4}));
}

TEST(ColourRegions, KeepsAThousandTopRegionsToADozenHuesNeighboursApart) {
  // A root over 40 x 25 square leaves, as a directory of a thousand packages maps.
  MapData map;
  map.regions.push_back(region("root", "doc", -1, 0, false, square(0, 0, 40)));
  for (int y = 0; y < 25; ++y) {
    for (int x = 0; x < 40; ++x) {
      MapRegion leaf = region(std::to_string(map.regions.size()), "p", 0, 1, true, square(x, y, 1));
      leaf.weight = 1 + (x * 7 + y * 3) % 5;
      map.regions.push_back(leaf);
    }
  }
  const MapColours colours = colourRegions(map, ColourBy::Top);
  std::vector<std::size_t> level(map.regions.size() - 1);
  // The leaves follow the root in the list, so position k of the level is region k + 1.
  for (std::size_t k = 0; k < level.size(); ++k) level[k] = k + 1;
  const Edges touching = touchingRegions(map, level);
  // Only 39 * 25 + 40 * 24 = 1935 pairs share a side, so passing 2000 means that squares meeting
  // at a corner count as touching too.
  ASSERT_GT(touching.size(), 2000u);
  std::set<std::string> fills;
  for (const auto& [a, b] : touching) {
    // The ends are positions in the level and have to go through it to reach the region's colour.
    EXPECT_NE(colours.regions[level[a]].hue, colours.regions[level[b]].hue);
  }
  std::set<int> hues;
  for (std::size_t k = 1; k < map.regions.size(); ++k) hues.insert(colours.regions[k].hue);
  EXPECT_LE(hues.size(), std::size_t(paletteSize));
  // Four squares around a common corner all touch one another, so fewer than four hues could not
  // keep them apart.
  EXPECT_GE(hues.size(), 4u);
  // The legend stays short: eleven regions and the rest in one entry, shares adding up.
  ASSERT_EQ(colours.legend.size(), 12u);
  // 1000 regions less the 11 listed by name leaves 989.
  EXPECT_EQ(colours.legend.back().label, "989 more");
  double total = 0;
  for (const LegendEntry& entry : colours.legend) total += entry.share;
  EXPECT_NEAR(total, 1, 1e-9);
}

// A root over five files whose weights add up to 12. Regions 1 to 5 follow the order of the list,
// and the tests below rely on those indices.
MapData filesMap() {
  MapData map;
  map.regions.push_back(region("root", "home", -1, 0, false, square(0, 0, 10)));
  const std::vector<std::pair<std::string, double>> files{
      {"a.txt", 5}, {"b.TXT", 3}, {"c.png", 2}, {"README", 1}, {".profile", 1}};
  double x = 0;
  for (const auto& [name, weight] : files) {
    MapRegion leaf = region(name, name, 0, 1, true, square(x++, 0, 1));
    leaf.weight = weight;
    map.regions.push_back(leaf);
  }
  return map;
}

TEST(ColourRegions, ColoursFilesByTheirTypeWithTheTypesInTheLegend) {
  const MapColours colours = colourRegions(filesMap(), ColourBy::Extension);
  ASSERT_EQ(colours.legend.size(), 3u);
  EXPECT_EQ(colours.legend[0].label, ".txt");
  // The type ignores case, so a.txt and b.TXT are counted together: 5 + 3 = 8 of 12.
  EXPECT_NEAR(colours.legend[0].share, 8.0 / 12, 1e-12);
  EXPECT_EQ(colours.legend[1].label, ".png");
  EXPECT_EQ(colours.legend[2].label, "other");
  // README has no dot and .profile has nothing before its dot; neither has a type, so together
  // they make 2 of 12. The entry comes after .png although both have the same share.
  EXPECT_NEAR(colours.legend[2].share, 2.0 / 12, 1e-12);
  EXPECT_EQ(colours.regions[1].fill, colours.regions[2].fill);  // .txt and .TXT
  EXPECT_NE(colours.regions[1].fill, colours.regions[3].fill);
  EXPECT_EQ(colours.regions[4].fill, colours.regions[5].fill);  // no type, both
  // A hue of -1 marks a region that takes no colour from the palette.
  EXPECT_EQ(colours.regions[4].hue, -1);
  EXPECT_EQ(colours.legend[0].colour, colours.regions[1].fill);
}

TEST(ColourRegions, DarkensLeavesWithTheirWeight) {
  const MapData map = filesMap();
  const MapColours colours = colourRegions(map, ColourBy::Weight);
  // Weights 5, 3, 2, 1, 1: the heaviest darkest.
  EXPECT_LT(lightness(colours.regions[1].fill), lightness(colours.regions[2].fill));
  EXPECT_LT(lightness(colours.regions[2].fill), lightness(colours.regions[3].fill));
  // The two lightest weights, 2 and 1, may end up with the same shade, so only the order is
  // required here.
  EXPECT_LE(lightness(colours.regions[3].fill), lightness(colours.regions[4].fill));
  double total = 0;
  for (const LegendEntry& entry : colours.legend) total += entry.share;
  EXPECT_NEAR(total, 1, 1e-9);
}

TEST(ColourRegions, GivesEachDepthItsHue) {
  MapData map = test::sampleMap();
  const MapColours colours = colourRegions(map, ColourBy::Depth);
  // North and South lie at depth 2, East at depth 1.
  EXPECT_EQ(colours.regions[2].hue, colours.regions[3].hue);
  EXPECT_NE(colours.regions[2].hue, colours.regions[4].hue);
  // The root's depth 0 gets no entry, which leaves depths 1 and 2.
  ASSERT_EQ(colours.legend.size(), 2u);
  EXPECT_EQ(colours.legend[0].label, "depth 1");
  EXPECT_EQ(colours.legend[1].label, "depth 2");
}

}  // namespace
}  // namespace landweave
