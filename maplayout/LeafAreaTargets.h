#pragma once
// The share of the map's leaf area each leaf is given when areas follow weights.

#include <vector>

namespace landweave {

//! Shares proportional to the weights, summing to 1, none below `minimum` / n (n leaves):
//! the leaves that the proportional share would put below that floor get the floor, and the
//! others share what is left in proportion to their weights. A weight that is negative or
//! not a number counts as 0; when no weight is positive every leaf gets 1 / n.
std::vector<double> leafAreaShares(const std::vector<double>& weights, double minimum);

}  // namespace landweave
