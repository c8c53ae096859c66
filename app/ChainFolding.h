#pragma once
// Folding chains: every inner node with a single child is merged with that child, as file
// managers show compact folders, so that `org / example / app` is one region with one label
// instead of three nested ones.

#include "app/TreeData.h"

namespace landweave {

//! The separator between the names of a folded chain.
inline constexpr const char* kChainSeparator = " / ";

//! The tree with each maximal chain n1 -> n2 -> ... -> nk, where n1 to n(k-1) have one child
//! each, folded into one record: the id, parent and line of n1, the names of n1 to nk joined
//! with " / " (a node without a name gives its id), the weight of nk, nk's children as its
//! children, and the ids of n1 to nk in the result's `foldedIds`. A record outside every chain is copied
//! as it is. Records keep the order of their first nodes in `tree`. `tree` must be valid.
TreeData foldChains(const TreeData& tree);

}  // namespace landweave
