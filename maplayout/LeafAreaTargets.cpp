#include "maplayout/LeafAreaTargets.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace landweave {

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

int exactAreaDiscretisation(const std::vector<double>& weights, int discretisation) {
  constexpr double kCellsPerLeaf = 2;
  double total = 0, heaviest = 0;
  for (double w : weights)
    if (w > 0 && std::isfinite(w)) {
      total += w;
      heaviest = std::max(heaviest, w);
    }
  if (!(total > 0)) return discretisation;
  const double wanted =
      std::ceil(kCellsPerLeaf * static_cast<double>(weights.size()) * heaviest / total);
  const double bound = static_cast<double>(std::numeric_limits<int>::max());
  return std::max(discretisation, static_cast<int>(std::min(wanted, bound)));
}

}  // namespace landweave
