#pragma once
// Trees from delimited text with a header row: CSV (RFC 4180 quoting) and TSV.

#include <istream>
#include <string>

#include "app/ReadOptions.h"
#include "app/TreeData.h"

namespace landweave {

//! Reads records with the columns named by `options` ("id" and "parent" required, "name" and
//! the weight column optional; an empty parent marks the root). Fields may be quoted with '"',
//! holding delimiters, doubled quotes and line breaks. Throws InputError with line and column.
TreeData readCsv(std::istream& in, const std::string& sourceName, const ReadOptions& options,
                 char delimiter = ',');

//! readCsv with a tab delimiter.
TreeData readTsv(std::istream& in, const std::string& sourceName, const ReadOptions& options);

}  // namespace landweave
