#include "app/GridEstimate.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>
#include <vector>

#include "app/InputError.h"
#include "app/MemoryLimit.h"
#include "app/TreeValidation.h"
#include "maplayout/LeafAreaTargets.h"
#include "maplayout/SubtreeWeights.h"

namespace landweave {

namespace {

// The grid of a run, fitted to the node counts of real runs: two leaves sharing 20000 sites,
// a star of 20000 leaves, and random trees of 100 to 100000 leaves up to 8 levels deep, all
// within 10% but the star, which it overestimates by a third. About 6.7 nodes per site and
// per filler (the site, its Voronoi corners and the bends on their sides), and for every
// tree node a border ring along its outline, which on the curve's fractal patches grows with
// the 0.63th power of the node's sites.
constexpr double kGridNodesPerSite = 6.7;
constexpr double kRingNodesPerOutline = 14;
constexpr double kOutlinePower = 0.63;
constexpr double kRingNodesPerTreeNode = 4;

// Peak memory of the optimised program on those runs: about 200 bytes per grid node on large
// trees and 250 on small ones, about 610 with the glyph data, the curve's points while it is
// built, and what any run takes. To be measured again (bench/run prints both peaks) whenever
// the layout's memory per node changes.
constexpr double kBytesPerGridNode = 250;
constexpr double kBytesPerGridNodeWithGlyphData = 650;
constexpr double kBytesPerCurvePoint = 100;
constexpr double kBytesPerRun = 64.0 * 1024 * 1024;

//! The smallest level l >= 1 with 7^l at least the number of sites, and at least 3: the
//! layout's choice, in 64 bits since the sites of an impossible tree may pass 2^32.
unsigned curveLevel(std::uint64_t sites) {
  unsigned level = 1;
  while (std::pow(7.0, static_cast<double>(level)) < static_cast<double>(sites)) ++level;
  return std::max(level, 3u);
}

//! Filler nodes of `level` rings around `sites` sites laid on a lattice patch: each ring
//! about the outline of a hexagon of that many cells, grown by one ring.
double fillerNodes(std::uint64_t sites, unsigned level) {
  const double radius = std::sqrt(static_cast<double>(sites) / 3.0);
  double fillers = 0;
  for (unsigned ring = 1; ring <= level; ++ring) fillers += 6 * (radius + ring);
  return fillers;
}

std::string count(double value) {
  char text[32];
  if (value < 1e6) {
    std::snprintf(text, sizeof text, "%.0f", value);
  } else {
    std::snprintf(text, sizeof text, "%.3g", value);
  }
  return text;
}

}  // namespace

GridEstimate estimateGrid(const TreeData& tree, int discretisation, bool glyphData,
                          std::optional<double> exactAreasMinimum) {
  const TreeOrder order = orderTree(tree);
  const std::size_t count = tree.records.size();
  std::vector<bool> inner(count, false);
  for (const std::size_t parent : order.parent)
    if (parent != TreeOrder::none) inner[parent] = true;

  // Leaf weights as the layout reads them: a leaf without one weighs 0.
  const auto weightOf = [&](std::size_t i) { return tree.records[i].weight.value_or(0.0); };
  double min = std::numeric_limits<double>::max();
  double max = -min;
  for (std::size_t i = 0; i < count; ++i) {
    if (inner[i]) continue;
    min = std::min(min, weightOf(i));
    max = std::max(max, weightOf(i));
  }

  GridEstimate estimate;
  if (exactAreasMinimum) {
    std::vector<double> weights;
    for (std::size_t i = 0; i < count; ++i)
      if (!inner[i]) weights.push_back(weightOf(i));
    const int raised = exactAreaDiscretisation(weights, discretisation, *exactAreasMinimum);
    estimate.raisedForExactAreas = raised > discretisation;
    discretisation = raised;
  }
  std::vector<double> sitesBelow(count, 0.0);
  for (std::size_t i = 0; i < count; ++i) {
    if (inner[i]) continue;
    ++estimate.leaves;
    // A leaf without share nodes is a site itself.
    const int shares = shareCount(weightOf(i), min, max, discretisation);
    sitesBelow[i] = shares > 0 ? shares : 1;
    estimate.sites += static_cast<std::uint64_t>(sitesBelow[i]);
  }
  double outlines = 0;
  for (auto at = order.order.rbegin(); at != order.order.rend(); ++at) {
    outlines += std::pow(sitesBelow[*at], kOutlinePower);
    if (order.parent[*at] != TreeOrder::none) sitesBelow[order.parent[*at]] += sitesBelow[*at];
  }

  estimate.level = curveLevel(estimate.sites);
  estimate.curvePoints = std::pow(7.0, estimate.level) + 1;
  const double sites = static_cast<double>(estimate.sites);
  estimate.gridNodes = kGridNodesPerSite * (sites + fillerNodes(estimate.sites, estimate.level)) +
                       kRingNodesPerOutline * outlines +
                       kRingNodesPerTreeNode * static_cast<double>(count);
  estimate.bytes = kBytesPerRun +
                   (glyphData ? kBytesPerGridNodeWithGlyphData : kBytesPerGridNode) *
                       estimate.gridNodes +
                   kBytesPerCurvePoint * estimate.curvePoints;
  return estimate;
}

void checkGridFits(const TreeData& tree, const GridEstimate& estimate, std::uint64_t memoryLimit) {
  const std::string grid = "the map would need a grid of about " + count(estimate.gridNodes) +
                           " nodes for " + count(static_cast<double>(estimate.sites)) + " sites";
  // The grid shrinks with the discretisation, unless exact areas have raised it.
  const std::string smaller =
      estimate.raisedForExactAreas ? "leave out --exact-areas" : "lower --discretisation";
  // Node ids are unsigned 32-bit numbers, one of them kept as the invalid id.
  if (estimate.gridNodes >= static_cast<double>(std::numeric_limits<std::uint32_t>::max())) {
    throw InputError(tree.source, 0, 0, grid + ", more than a graph can number; " + smaller);
  }
  if (estimate.bytes > static_cast<double>(memoryLimit)) {
    const std::string need = estimate.bytes >= 0x1p64
                                 ? "more than 16 EiB"
                                 : byteSizeText(static_cast<std::uint64_t>(estimate.bytes));
    throw InputError(tree.source, 0, 0,
                     grid + " and about " + need + " of memory, more than the " +
                         byteSizeText(memoryLimit) +
                         " it may take; " + smaller + " or raise --max-memory");
  }
}

}  // namespace landweave
