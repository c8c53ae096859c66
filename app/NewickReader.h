#pragma once
// Trees from Newick text.

#include <istream>
#include <string>

#include "app/ReadOptions.h"
#include "app/TreeData.h"

namespace landweave {

//! Reads one Newick tree: nested parentheses, labels (unquoted, with '_' read as a blank, or
//! quoted in '...' with '' for a quote), branch lengths ":1.5", comments "[...]" and the
//! closing ';'. Labels become names; ids are "0", "1", ... in order of appearance. Leaves weigh
//! 1, or their branch length when `options.weightField` is "branch-length". Throws InputError
//! with line and column. Iterative: nesting depth is not limited by the stack.
TreeData readNewick(std::istream& in, const std::string& sourceName, const ReadOptions& options);

}  // namespace landweave
