#pragma once
// The tree as a reader produces it: one record per node, in the order of the source file.

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace landweave {

//! One node of an input tree, as written in the source.
struct TreeRecord {
  std::string id;
  std::optional<std::string> parent;  //!< absent for the root
  std::string name;
  bool hasName = false;          //!< whether the source gave a name (an empty one counts as none)
  std::optional<double> weight;  //!< absent when the source gives none
  std::size_t line = 0;          //!< 1-based source line of the record, 0 when there is none

  bool operator==(const TreeRecord&) const = default;
};

//! A whole input tree. Records keep file order: a parent may come after its children.
struct TreeData {
  std::string source;  //!< the file name used in messages
  std::vector<TreeRecord> records;
  //! Empty, or one entry per record: for a record that stands for a folded chain of nodes,
  //! their ids, top first; else nothing.
  std::vector<std::vector<std::string>> foldedIds;

  bool operator==(const TreeData&) const = default;
};

}  // namespace landweave
