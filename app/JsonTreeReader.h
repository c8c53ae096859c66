#pragma once
// Trees from JSON, nested or flat.

#include <cstddef>
#include <istream>
#include <string>

#include "app/ReadOptions.h"
#include "app/TreeData.h"

namespace landweave {

//! Nesting depth beyond which a JSON tree file is refused.
inline constexpr std::size_t maxJsonNesting = 10000;

//! Reads either form:
//! - nested: an object {"name": ..., "children": [...]} whose nodes may carry an "id" (string or
//!   number) and a weight ("size", else "value", or `options.weightField`); nodes without an id
//!   get the path of child indices from the root: "0", "0.1", "0.1.3";
//! - flat: an array of objects with "id", "parent" (null or absent for the root), and an
//!   optional "name" and weight.
//! Records carry the line of their object's opening brace. Throws InputError for malformed
//! JSON (with line and column), nesting deeper than maxJsonNesting, and bad fields.
TreeData readJsonTree(std::istream& in, const std::string& sourceName, const ReadOptions& options);

}  // namespace landweave
