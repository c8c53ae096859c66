#pragma once
// Checks that the records of a TreeData form one rooted tree, and orders them top-down.

#include <cstddef>
#include <limits>
#include <vector>

#include "app/TreeData.h"

namespace landweave {

//! Throws InputError for the first problem in file order: "empty tree", "duplicate id 'X'",
//! "unknown parent 'X'", "several roots: 'A' and 'B'", "cycle through 'X'" (also when no record
//! is a root), "weight 'W' is negative", "weight 'W' is not a number" or "... is infinite", and
//! "leaf weights add up to more than the largest number (...)" at the leaf where the sum in
//! file order overflows. Linear in the number of records.
void validateTree(const TreeData& tree);

//! A valid tree's records arranged top-down. Indices refer to `TreeData::records`.
struct TreeOrder {
  static constexpr std::size_t none = std::numeric_limits<std::size_t>::max();

  std::vector<std::size_t> order;   //!< depth-first preorder; children keep file order
  std::vector<std::size_t> parent;  //!< per record: its parent's index, `none` for the root
  std::vector<std::size_t> depth;   //!< per record: 0 for the root
};

//! Validates `tree` as validateTree does and returns its order. Iterative: any depth works.
TreeOrder orderTree(const TreeData& tree);

}  // namespace landweave
