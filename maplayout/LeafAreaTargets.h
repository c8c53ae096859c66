#pragma once
// What the exact-areas mode asks of the leaves: the share of the map's leaf area each one
// is given, and how finely their weights become grid cells to start from.

#include <vector>

namespace landweave {

//! Shares proportional to the weights, summing to 1, none below `minimum` / n (n leaves):
//! the leaves that the proportional share would put below that floor get the floor, and the
//! others share what is left in proportion to their weights. A weight that is negative or
//! not a number counts as 0; when no weight is positive every leaf gets 1 / n.
std::vector<double> leafAreaShares(const std::vector<double>& weights, double minimum);

//! The discretisation the exact-areas mode lays the map out with: the given one, raised
//! where the heaviest leaf would otherwise get too few cells for its weight. The share rule
//! gives the heaviest leaf discretisation + 1 cells and every leaf under a hundredth of it
//! one, so with weights spanning more than that its cells fall short of its share; the
//! equaliser would have to grow it many times over. Raised so that the heaviest leaf gets
//! about kCellsPerLeaf cells per mean leaf weight (the others then get theirs, at least
//! one), the cells start near the areas asked for; the grid grows by at most about
//! kCellsPerLeaf cells per leaf.
int exactAreaDiscretisation(const std::vector<double>& weights, int discretisation);

}  // namespace landweave
