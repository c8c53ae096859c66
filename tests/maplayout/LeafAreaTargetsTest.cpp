#include "maplayout/LeafAreaTargets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numeric>

namespace landweave {
namespace {

constexpr double kClose = 1e-12;

TEST(LeafAreaShares, FollowTheWeightsWhenNoneIsUnderTheFloor) {
  const std::vector<double> shares = leafAreaShares({1, 2, 4, 8}, 0.01);
  ASSERT_EQ(shares.size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(shares[i], std::pow(2.0, i) / 15, kClose);
}

TEST(LeafAreaShares, LightLeavesGetTheFloorAndTheOthersShareTheRest) {
  // Four leaves, floor 0.2 of the mean share (0.05): 1 / 1001 is under it.
  const std::vector<double> shares = leafAreaShares({1, 1000, 500, 500}, 0.2);
  EXPECT_NEAR(shares[0], 0.05, kClose);
  EXPECT_NEAR(shares[1], 0.95 * 0.5, kClose);
  EXPECT_NEAR(shares[2], 0.95 * 0.25, kClose);
  EXPECT_NEAR(std::accumulate(shares.begin(), shares.end(), 0.0), 1.0, kClose);
}

TEST(LeafAreaShares, FlooringOneLeafCanPushAnotherUnderTheFloor) {
  // Proportional shares 0.0099.., 0.0495.., 0.94..; the floor of 0.3 / 3 = 0.1 takes the
  // first, and what is left for the second, 0.9 * 5 / 95, is under it too.
  const std::vector<double> shares = leafAreaShares({1, 5, 95}, 0.3);
  EXPECT_NEAR(shares[0], 0.1, kClose);
  EXPECT_NEAR(shares[1], 0.1, kClose);
  EXPECT_NEAR(shares[2], 0.8, kClose);
}

TEST(LeafAreaShares, WeightsThatAreNotPositiveCountAsZero) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::vector<std::pair<std::vector<double>, std::vector<double>>> cases = {
      {{0, 0, 0}, {1.0 / 3, 1.0 / 3, 1.0 / 3}},
      {{-1, nan, 2}, {0.1, 0.1, 0.8}},
      {{0, 3}, {0.15, 0.85}},
  };
  for (const auto& [weights, expected] : cases) {
    const std::vector<double> shares = leafAreaShares(weights, 0.3);
    ASSERT_EQ(shares.size(), expected.size());
    for (std::size_t i = 0; i < shares.size(); ++i) EXPECT_NEAR(shares[i], expected[i], kClose) << i;
  }
}

}  // namespace
}  // namespace landweave
