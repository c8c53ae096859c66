#pragma once
// Trees from a folder on disk.

#include <filesystem>
#include <ostream>

#include "app/TreeData.h"

namespace landweave {

//! Every directory and regular file under `root`, `root` included, becomes a record: ids are
//! paths relative to `root` ("." for `root` itself, '/' between parts), names are entry names,
//! files weigh their size in bytes and directories have no weight of their own. Children come in
//! byte order of their names. Symbolic links are neither followed nor recorded; other kinds of
//! entry are left out. Entries that cannot be read are skipped and their number is written once
//! to `warnings` ("N entries could not be read"). Throws InputError when `root` is not a
//! readable directory. Iterative: any depth works.
TreeData readDirectory(const std::filesystem::path& root, std::ostream& warnings);

}  // namespace landweave
