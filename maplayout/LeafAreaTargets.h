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
//! where the leaves' cells would start far from the areas asked for. The share rule gives
//! the heaviest leaf discretisation + 1 cells and every leaf under 1 / discretisation of it
//! one, so with weights spanning more than that the heaviest leaf's cells fall short of
//! its share, and a light leaf's one cell can be many times the area it is asked for (its
//! weight's share, or the floor of `minimum` times the mean leaf area): the equaliser
//! would have to grow the one many times over and shrink the other into a sliver. Raised
//! so that the heaviest leaf gets at least two cells per mean leaf weight, and so that all
//! but the lightest twentieth of the leaves start at most four times the area asked for,
//! as far as a budget of cells for the whole map allows: about 12 per leaf, but at least
//! 16,000 and at most 64,000 (a tree of more than about 20,000 leaves gets the two cells
//! per mean weight only; the grid then grows by at most about two cells per leaf).
int exactAreaDiscretisation(const std::vector<double>& weights, int discretisation, double minimum);

}  // namespace landweave
