#pragma once
// Reading a tree file of any supported format, chosen by extension or by name.

#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/ReadOptions.h"
#include "app/TreeData.h"

namespace landweave {

enum class TreeFormat { Csv, Tsv, Json, Newick, Directory };

//! "csv", "tsv", "json", "newick" (or "nwk"), "directory" (or "dir"); nothing otherwise.
std::optional<TreeFormat> formatFromName(std::string_view name);

//! From the extension, ignoring case: .csv, .tsv, .json, .nwk .newick .tre .tree.
std::optional<TreeFormat> formatFromExtension(const std::filesystem::path& path);

//! Parses `in` in `format` (not Directory) without validating the tree.
TreeData readTreeStream(std::istream& in, const std::string& sourceName, TreeFormat format,
                        const ReadOptions& options);

//! Reads and validates the tree at `path`: a file, a directory, or "-" for `standardInput`
//! (then `options.format` is required). Directory warnings go to `warnings`. Throws InputError
//! naming the file for every problem.
TreeData readTree(const std::string& path, const ReadOptions& options,
                  std::istream& standardInput = std::cin, std::ostream& warnings = std::cerr);

}  // namespace landweave
