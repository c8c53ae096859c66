// Ring nodes after the relaxation.
//
// The relaxation moves every grid node to the mean of its neighbours. The rings that nested
// regions put on one grid edge form a ladder that this pulls together: each ring ends up a
// fixed share closer to the region's middle than the one outside it, so a dozen rings in
// one cell shrink below the precision of the positions and the deepest regions lose their
// polygons. Where the relaxation has pulled an edge's rings that far together, they go back
// to their fractions of the edge between its relaxed ends, where nested rings stay evenly
// spaced however deep they go, and keep a share of their relaxed positions that smooths the
// rings' course. Everywhere else the relaxed positions stand: they are what keeps the map's
// regions simple and nested.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

#include "maplayout/MapLayout.h"

namespace landweave {

namespace {

//! An edge counts as pulled together when one of its rings lies closer than this share of
//! their distance on the straight edge to the ring inside it (or to the edge's far end).
constexpr double kPulledTogether = 0.05;
//! The share of its relaxed position a ring node on a pulled edge keeps, where the edge
//! carries a few rings.
constexpr double kRelaxedShare = 0.5;
//! Up to this many rings on one edge keep kRelaxedShare; beyond, the share falls with the
//! number of rings, since the relaxed positions are the pulled-together ones.
constexpr double kFewRings = 5;

//! The index of the edge that each split lies on. A split whose far end is a ring node made
//! from the same corner cut the edge between the corner and that node: the same edge.
std::vector<std::uint32_t> edgeOfSplits(const RingSplits& splits) {
  std::vector<std::uint32_t> edgeOf(splits.size());
  std::uint32_t edges = 0;
  for (std::size_t i = 0; i < splits.size(); ++i) {
    const RingSplit split = splits[i];
    const bool sameEdge =
        split.farSplit != RingSplit::kNoSplit && splits[split.farSplit].corner == split.corner;
    edgeOf[i] = sameEdge ? edgeOf[split.farSplit] : edges++;
  }
  return edgeOf;
}

double distance(const ExactPoint& a, const ExactPoint& b) {
  return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) +
                   (a.z - b.z) * (a.z - b.z));
}

}  // namespace

void MapLayout::placeRingNodes() {
  const std::size_t count = ringSplits.size();
  const std::vector<std::uint32_t> edgeOf = edgeOfSplits(ringSplits);
  std::vector<std::uint32_t> ringsOnEdge;
  for (std::uint32_t e : edgeOf) {
    if (e >= ringsOnEdge.size()) ringsOnEdge.resize(e + 1, 0);
    ++ringsOnEdge[e];
  }
  auto position = [&](syb::node n) { return exact(layout->getNodeValue(n)); };
  std::vector<bool> pulled(ringsOnEdge.size(), false);
  {
    // The straight places are only needed to find the pulled edges: they go before the two
    // tables of the placement, each as large, are made.
    const std::vector<ExactPoint> straight = ringPositions(
        ringSplits, [&](syb::node n) -> const syb::Coord& { return layout->getNodeValue(n); });
    for (std::size_t i = 0; i < count; ++i) {
      const RingSplit split = ringSplits[i];
      const ExactPoint relaxedFar = position(split.far);
      const ExactPoint straightFar =
          split.farSplit != RingSplit::kNoSplit ? straight[split.farSplit] : relaxedFar;
      if (distance(position(split.ring), relaxedFar) <
          kPulledTogether * distance(straight[i], straightFar))
        pulled[edgeOf[i]] = true;
    }
  }

  // In creation order, so that a far end that is a ring node is placed first. On its own
  // edge a ring is spaced from the straight place of the ring inside it; a far end on
  // another edge is taken where it ends up.
  std::vector<ExactPoint> onEdge(count), placed(count);
  for (std::size_t i = 0; i < count; ++i) {
    const RingSplit split = ringSplits[i];
    const ExactPoint relaxed = position(split.ring);
    ExactPoint far = position(split.far);
    if (split.farSplit != RingSplit::kNoSplit)
      far = edgeOf[split.farSplit] == edgeOf[i] ? onEdge[split.farSplit] : placed[split.farSplit];
    onEdge[i] = splitPoint(layout->getNodeValue(split.corner), far, split.fraction());
    if (!pulled[edgeOf[i]]) {
      placed[i] = relaxed;
      continue;
    }
    ExactPoint p = onEdge[i];
    const double share = kRelaxedShare * std::min(1.0, kFewRings / ringsOnEdge[edgeOf[i]]);
    p.x += share * (relaxed.x - p.x);
    p.y += share * (relaxed.y - p.y);
    p.z += share * (relaxed.z - p.z);
    placed[i] = p;
  }
  for (std::size_t i = 0; i < count; ++i)
    if (pulled[edgeOf[i]]) layout->setNodeValue(ringSplits[i].ring, rounded(placed[i]));
}

}  // namespace landweave
