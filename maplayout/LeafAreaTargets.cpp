#include "maplayout/LeafAreaTargets.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace landweave {

namespace {

//! Grid cells per mean leaf weight the heaviest leaf gets at least.
constexpr double kCellsPerLeaf = 2;
//! All but this share of the leaves, the lightest, start at most kMostShrink times their
//! area, where the cells allow.
constexpr double kLightShare = 0.05;
constexpr double kMostShrink = 4;
//! The cells the raise may give the whole map, about (the share rule gives every leaf one
//! cell more than its weight's): kBudgetPerLeaf per leaf, but at least kFewestCells and at
//! most kMostCells, so that a tree of thousands of leaves gets the finer grid and one of
//! some tens of thousands keeps kCellsPerLeaf.
constexpr double kBudgetPerLeaf = 12;
constexpr double kFewestCells = 16000;
constexpr double kMostCells = 64000;

}  // namespace

std::vector<double> leafAreaShares(const std::vector<double>& weights, double minimum) {
  const std::size_t n = weights.size();
  std::vector<double> shares(n, n ? 1.0 / static_cast<double>(n) : 0.0);
  std::vector<double> weight(n);
  double total = 0;
  for (std::size_t i = 0; i < n; ++i) {
    weight[i] = weights[i] > 0 && std::isfinite(weights[i]) ? weights[i] : 0.0;
    total += weight[i];
  }
  if (!(total > 0) || minimum >= 1) return shares;

  const double floor = minimum / static_cast<double>(n);
  std::vector<char> floored(n, 0);
  std::size_t flooredCount = 0;
  // Flooring a leaf leaves less for the others, which may put more of them under the
  // floor: repeat until no leaf joins the floored ones (at most n rounds; few in practice).
  for (bool changed = true; changed;) {
    changed = false;
    double free = 0;
    for (std::size_t i = 0; i < n; ++i)
      if (!floored[i]) free += weight[i];
    const double left = 1.0 - floor * static_cast<double>(flooredCount);
    for (std::size_t i = 0; i < n; ++i) {
      if (floored[i]) continue;
      shares[i] = free > 0 ? left * weight[i] / free : floor;
      if (shares[i] < floor) {
        floored[i] = 1;
        ++flooredCount;
        changed = true;
      }
    }
  }
  for (std::size_t i = 0; i < n; ++i)
    if (floored[i]) shares[i] = floor;
  return shares;
}

int exactAreaDiscretisation(const std::vector<double>& weights, int discretisation,
                            double minimum) {
  const auto counts = [](double w) { return w > 0 && std::isfinite(w); };
  double total = 0, heaviest = 0;
  for (double w : weights)
    if (counts(w)) {
      total += w;
      heaviest = std::max(heaviest, w);
    }
  if (!(total > 0)) return discretisation;
  const double leaves = static_cast<double>(weights.size());
  const double mean = total / leaves;
  // The share the light leaves are asked for, over the mean weight: their weight's, or
  // the floor's. Leaves of weight 0 are held at the floor.
  const double floor = std::max(minimum, 1e-6);
  std::vector<double> light;
  light.reserve(weights.size());
  for (double w : weights) light.push_back(counts(w) ? std::max(w / mean, floor) : floor);
  const auto at =
      light.begin() + static_cast<long>(kLightShare * static_cast<double>(light.size()));
  std::nth_element(light.begin(), at, light.end());
  const double wanted = std::max(kCellsPerLeaf, 1.0 / (kMostShrink * *at));
  const double budget = std::clamp(kBudgetPerLeaf * leaves, kFewestCells, kMostCells);
  const double affordable = std::max(kCellsPerLeaf, budget / leaves - 1);
  const double cells = std::min(wanted, affordable);
  const double raised = std::ceil(cells * heaviest / mean);
  const double bound = static_cast<double>(std::numeric_limits<int>::max());
  return std::max(discretisation, static_cast<int>(std::min(raised, bound)));
}

}  // namespace landweave
