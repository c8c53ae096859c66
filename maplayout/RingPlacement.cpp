// Ring nodes after the relaxation.
//
// The relaxation moves every grid node to the mean of its neighbours. The rings that nested
// regions put on one grid edge form a ladder that this pulls together: each ring ends up a
// fixed share closer to the region's middle than the one outside it, so a dozen rings in
// one cell shrink below the precision of the positions and the deepest regions lose their
// polygons. So every ring node goes back to its fraction of the edge it split, now between
// the final positions of that edge's ends, where nested rings stay evenly spaced however
// deep they go. Of the relaxed position it keeps a share that smooths the rings' course:
// half of it on an edge that carries a few rings, less on an edge that carries many, where
// the relaxed positions are the pulled-together ones.

#include <algorithm>
#include <cstdint>
#include <vector>

#include "maplayout/MapLayout.h"

namespace landweave {

namespace {

//! The share of its relaxed position a ring node keeps on an edge of few rings.
constexpr double kRelaxedShare = 0.5;
//! Up to this many rings on one edge keep kRelaxedShare; beyond, the share falls with
//! the number of rings.
constexpr double kFewRings = 5;

//! The number of rings on the edge that each split lies on. A split whose far end is a
//! ring node made from the same corner cut the edge between the corner and that node.
std::vector<std::uint32_t> ringsOnEdge(const std::vector<RingSplit>& splits) {
  std::vector<std::uint32_t> edgeOf(splits.size());
  std::vector<std::uint32_t> ringsPerEdge;
  for (std::size_t i = 0; i < splits.size(); ++i) {
    const RingSplit& split = splits[i];
    if (split.farSplit != RingSplit::kNoSplit && splits[split.farSplit].corner == split.corner) {
      edgeOf[i] = edgeOf[split.farSplit];
      ++ringsPerEdge[edgeOf[i]];
    } else {
      edgeOf[i] = static_cast<std::uint32_t>(ringsPerEdge.size());
      ringsPerEdge.push_back(1);
    }
  }
  for (std::uint32_t& e : edgeOf) e = ringsPerEdge[e];
  return edgeOf;
}

}  // namespace

void MapLayout::placeRingNodes() {
  const std::vector<std::uint32_t> rings = ringsOnEdge(ringSplits);
  const std::vector<ExactPoint> onEdges = ringPositions(
      ringSplits, [&](syb::node n) -> const syb::Coord& { return layout->getNodeValue(n); });
  for (std::size_t i = 0; i < ringSplits.size(); ++i) {
    const ExactPoint relaxed = exact(layout->getNodeValue(ringSplits[i].ring));
    const double share = kRelaxedShare * std::min(1.0, kFewRings / rings[i]);
    ExactPoint p = onEdges[i];
    p.x += share * (relaxed.x - p.x);
    p.y += share * (relaxed.y - p.y);
    p.z += share * (relaxed.z - p.z);
    layout->setNodeValue(ringSplits[i].ring, rounded(p));
  }
}

}  // namespace landweave
