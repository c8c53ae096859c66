#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maplayout/RingFixture.h"

namespace landweave {
namespace {

using syb::Coord;
using syb::node;
using test::RingFixture;

//! The distances from corner k to the ring nodes on its spoke, root's ring first.
std::vector<float> distancesOnSpoke(const RingFixture& f, std::size_t k) {
  std::vector<float> distances;
  for (node n : f.inner) {
    // Ring node j lies on the spoke of corner j + 1.
    const std::vector<node>& ring = f.ring(n);
    distances.push_back(f.pos(ring[(k + ring.size() - 1) % ring.size()]).dist(f.pos(f.corners[k])));
  }
  return distances;
}

TEST(PlaceRingNodes, RingsWhereTheyWereMadeStayThere) {
  RingFixture f(6, 3);
  f.expand();
  std::vector<Coord> before;
  for (const auto& split : f.layout->ringSplits) before.push_back(f.pos(split.ring));
  ASSERT_EQ(before.size(), 18u);

  f.layout->placeRingNodes();
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_NEAR(f.pos(f.layout->ringSplits[i].ring).x, before[i].x, 1e-6) << i;
    EXPECT_NEAR(f.pos(f.layout->ringSplits[i].ring).y, before[i].y, 1e-6) << i;
  }
}

TEST(PlaceRingNodes, RingsPulledTogetherAreSpreadAlongTheirSpokesAgain) {
  // Thirteen nested regions in one cell; the relaxation pulls their rings towards the
  // middle. Here they are pulled all the way, onto the site.
  constexpr int kRegions = 13;
  RingFixture f(6, kRegions);
  f.expand();
  for (const auto& split : f.layout->ringSplits) f.layout->layout->setNodeValue(split.ring, f.pos(f.leaf));

  f.layout->placeRingNodes();
  const float spoke = f.pos(f.corners[0]).dist(f.pos(f.leaf));
  // Evenly spaced, the rings would cut the spoke into kRegions + 1 equal parts; every part
  // keeps at least half of that.
  const float leastGap = 0.5f * spoke / (kRegions + 1);
  for (std::size_t k = 0; k < 6; ++k) {
    const std::vector<float> distances = distancesOnSpoke(f, k);
    float previous = 0;
    for (std::size_t level = 0; level < distances.size(); ++level) {
      EXPECT_GT(distances[level] - previous, leastGap) << "corner " << k << " level " << level;
      previous = distances[level];
    }
    EXPECT_GT(spoke - previous, 0.0f) << "corner " << k;
  }
}

}  // namespace
}  // namespace landweave
