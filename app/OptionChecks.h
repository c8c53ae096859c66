#pragma once
// Checks of the command line that need more than CLI11's own: numbers with their valid range
// in the message, and output paths that are checked before the tree is read, so that a run
// that could not write its maps stops before any work and writes nothing.

#include <CLI/CLI.hpp>
#include <string>
#include <vector>

namespace landweave {

//! An option value that must be a decimal integer from `low` to `high`; the message says
//! "'TEXT' is not a number" or "'TEXT' is not in the range LOW to HIGH".
CLI::Validator integerIn(long long low, long long high);

//! An option value that must be a byte size as parseByteSize reads it ("16G", "512MiB").
CLI::Validator byteSize();

//! Throws UsageError unless every output can be written: no path given twice (standard
//! output "-" included, the grid drawing counted too), the grid drawing an .svg file, and
//! every other path a new or existing file in a folder that takes new files. Writes nothing.
void checkOutputPaths(const std::vector<std::string>& outputs, const std::string& gridSvg);

}  // namespace landweave
