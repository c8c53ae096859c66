#pragma once
// Output files that appear whole or not at all.

#include <filesystem>
#include <functional>
#include <iostream>
#include <ostream>

namespace landweave {

//! Calls `write` on a temporary file beside `path` and renames it to `path` once everything
//! is written, so a failed run never leaves a partial file or destroys the old one. The
//! temporary is removed when `write` throws or writing fails, and by an interrupt (see
//! Interruption.h). "-" writes to `standardOutput` instead. Throws std::runtime_error naming
//! the file when it cannot be written; exceptions from `write` pass through.
void writeAtomically(const std::filesystem::path& path,
                     const std::function<void(std::ostream&)>& write,
                     std::ostream& standardOutput = std::cout);

//! Creates and removes a temporary file beside `path`, as writeAtomically would: throws
//! std::runtime_error naming the file and the reason when its folder takes no new file.
void probeWritable(const std::filesystem::path& path);

}  // namespace landweave
