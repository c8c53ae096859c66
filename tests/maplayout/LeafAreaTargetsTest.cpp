#include "maplayout/LeafAreaTargets.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>

#include "maplayout/SubtreeWeights.h"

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

//! The cells the share rule gives each leaf at the discretisation, against the cells its
//! floored share of all of them asks for.
std::vector<double> startOverAsked(const std::vector<double>& weights, int discretisation,
                                   double minimum) {
  const double lightest = *std::min_element(weights.begin(), weights.end());
  const double heaviest = *std::max_element(weights.begin(), weights.end());
  std::vector<double> cells;
  for (double w : weights) cells.push_back(shareCount(w, lightest, heaviest, discretisation));
  const double total = std::accumulate(cells.begin(), cells.end(), 0.0);
  const std::vector<double> shares = leafAreaShares(weights, minimum);
  std::vector<double> ratios;
  for (std::size_t i = 0; i < weights.size(); ++i) ratios.push_back(cells[i] / (shares[i] * total));
  return ratios;
}

//! Weights spanning `span` times, spread evenly on a log scale (a heavy tail when the span is
//! large: most leaves lie far below the mean).
std::vector<double> logSpread(std::size_t count, double span) {
  std::vector<double> weights;
  for (std::size_t i = 0; i < count; ++i)
    weights.push_back(std::pow(span, static_cast<double>(i) / static_cast<double>(count - 1)));
  return weights;
}

TEST(ExactAreaDiscretisation, SmallHeavyTailedTreesStartNearTheirShares) {
  // At the default discretisation most leaves get one cell, many times their share;
  // raised, all but the lightest twentieth start within four times it.
  const auto over = [](const std::vector<double>& ratios) {
    return std::count_if(ratios.begin(), ratios.end(), [](double r) { return r > 4; });
  };
  for (const std::size_t count : {200u, 600u}) {
    SCOPED_TRACE(count);
    const std::vector<double> weights = logSpread(count, 1e5);
    EXPECT_GT(over(startOverAsked(weights, 100, 0.01)), static_cast<long>(count / 3));
    const int raised = exactAreaDiscretisation(weights, 100, 0.01);
    EXPECT_GT(raised, 100);
    EXPECT_LE(over(startOverAsked(weights, raised, 0.01)), static_cast<long>(count / 20 + 1));
  }
}

TEST(ExactAreaDiscretisation, TheRaiseStaysWithinTheCellBudget) {
  // These leaves would need more cells than the budget gives to start within four times
  // their shares: the grid gets about the budget's cells, not more (16,000 at the least,
  // 12 per leaf beyond).
  for (const auto& [count, budget] : {std::pair{1000u, 16000.0}, std::pair{3000u, 36000.0}}) {
    SCOPED_TRACE(count);
    const std::vector<double> weights = logSpread(count, 1e5);
    const int raised = exactAreaDiscretisation(weights, 100, 0.01);
    EXPECT_GT(raised, 100);
    double cells = 0;
    for (double w : weights) cells += shareCount(w, 1, 1e5, raised);
    EXPECT_GT(cells, 0.8 * budget);
    EXPECT_LT(cells, 1.1 * budget);
  }
}

TEST(ExactAreaDiscretisation, LargeTreesOnlyGiveTheHeaviestLeafTwoCellsPerMeanWeight) {
  // Beyond the most cells the budget gives, the raise is the one that gives the heaviest
  // leaf two cells per mean leaf weight: here ten leaves hold almost all the weight. Equal weights and narrow
  // spreads keep the discretisation.
  std::vector<double> weights(40000, 1.0);
  for (std::size_t i = 0; i < 10; ++i) weights[i] = 1e5;
  const double total = std::accumulate(weights.begin(), weights.end(), 0.0);
  EXPECT_EQ(exactAreaDiscretisation(weights, 100, 0.01),
            static_cast<int>(std::ceil(2 * 40000 * 1e5 / total)));
  EXPECT_EQ(exactAreaDiscretisation(std::vector<double>(500, 3.0), 100, 0.01), 100);
  EXPECT_EQ(exactAreaDiscretisation(logSpread(500, 4), 100, 0.01), 100);
  EXPECT_EQ(exactAreaDiscretisation(std::vector<double>(10, 0.0), 100, 0.01), 100);
}

}  // namespace
}  // namespace landweave
