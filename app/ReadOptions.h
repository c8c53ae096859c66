#pragma once
// What the user may say about how to read a tree file.

#include <string>

namespace landweave {

struct ReadOptions {
  //! "csv", "tsv", "json", "newick" or "directory"; empty: from the file's extension.
  std::string format;
  //! The weight field of JSON and CSV ("size", then "value" when empty), or "branch-length"
  //! for Newick leaves weighted by their branch length.
  std::string weightField;
  std::string idColumn = "id";
  std::string parentColumn = "parent";
  std::string nameColumn = "name";
  //! The CSV weight column; empty: `weightField`, then "size", then "value".
  std::string weightColumn;
};

}  // namespace landweave
