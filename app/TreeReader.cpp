/*
 * Turns a path and options into a validated tree. The format comes from the option if given, else
 * from the file's extension, and a directory is recognised by its file status. Files and standard
 * input go through one dispatch to the parser of their format, while directories have their own
 * reader. Whichever way the records came, they pass the same validation before they are returned.
 */
#include "app/TreeReader.h"

#include <cctype>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <system_error>

#include "app/CsvReader.h"
#include "app/DirectoryReader.h"
#include "app/InputError.h"
#include "app/JsonTreeReader.h"
#include "app/MessageText.h"
#include "app/NewickReader.h"
#include "app/TreeValidation.h"

namespace landweave {

namespace fs = std::filesystem;

namespace {

std::string lowered(std::string_view text) {
  std::string result(text);
  // The cast to unsigned char matters: std::tolower is undefined for negative char values, which
  // non-ASCII bytes can give.
  for (char& c : result) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return result;
}

const char* const standardInputName = "<stdin>";

}  // namespace

std::optional<TreeFormat> formatFromName(std::string_view name) {
  const std::string key = lowered(name);
  if (key == "csv") return TreeFormat::Csv;
  if (key == "tsv") return TreeFormat::Tsv;
  if (key == "json") return TreeFormat::Json;
  if (key == "newick" || key == "nwk") return TreeFormat::Newick;
  if (key == "directory" || key == "dir") return TreeFormat::Directory;
  return std::nullopt;
}

std::optional<TreeFormat> formatFromExtension(const fs::path& path) {
  // Only the last suffix counts: "a.csv.json" is JSON, and a file named just ".csv" has no
  // extension.
  const std::string extension = lowered(path.extension().string());
  if (extension == ".csv") return TreeFormat::Csv;
  if (extension == ".tsv") return TreeFormat::Tsv;
  if (extension == ".json") return TreeFormat::Json;
  if (extension == ".nwk" || extension == ".newick" || extension == ".tre" ||
      extension == ".tree") {
    return TreeFormat::Newick;
  }
  return std::nullopt;
}

TreeData readTreeStream(std::istream& in, const std::string& sourceName, TreeFormat format,
                        const ReadOptions& options) {
  switch (format) {
    case TreeFormat::Csv:
      return readCsv(in, sourceName, options);
    case TreeFormat::Tsv:
      return readTsv(in, sourceName, options);
    case TreeFormat::Json:
      return readJsonTree(in, sourceName, options);
    case TreeFormat::Newick:
      return readNewick(in, sourceName, options);
    case TreeFormat::Directory:
      // Leaves the switch for the throw below, since a directory has no stream to parse.
      break;
  }
  throw InputError(sourceName, 0, 0, "a directory cannot be read from a stream");
}

TreeData readTree(const std::string& path, const ReadOptions& options, std::istream& standardInput,
                  std::ostream& warnings) {
  std::optional<TreeFormat> format;
  // The name is checked before the path is touched, so an unknown format is reported even when the
  // file does not exist.
  if (!options.format.empty()) {
    format = formatFromName(options.format);
    if (!format) throw InputError(path, 0, 0, "unknown format '" + options.format + "'");
  }

  TreeData tree;
  if (path == "-") {
    // Standard input has no extension to fall back on.
    if (!format) throw InputError(standardInputName, 0, 0, "reading standard input needs --format");
    tree = readTreeStream(standardInput, standardInputName, *format, options);
  } else {
    // With an error code, status does not throw. The two errors that mean a missing path are let
    // through, so that the exists test below reports them in plainer words.
    std::error_code error;
    const fs::file_status status = fs::status(path, error);
    if (error && error != std::errc::no_such_file_or_directory &&
        error != std::errc::not_a_directory)
      throw InputError(path, 0, 0, "cannot open: " + error.message());
    if (!fs::exists(status)) throw InputError(path, 0, 0, "no such file or directory");
    if (fs::is_directory(status)) {
      if (format && *format != TreeFormat::Directory) {
        throw InputError(path, 0, 0, "is a directory, not a file of the format asked for");
      }
      if (!options.weightField.empty()) {
        throw InputError(path, 0, 0,
                         "a directory has no weight field " + inQuotes(options.weightField) +
                             ": its files weigh their size");
      }
      tree = readDirectory(path, warnings);
    } else {
      // An empty optional compares unequal to Directory, so a file without a requested format
      // passes on to the extension test.
      if (format == TreeFormat::Directory) throw InputError(path, 0, 0, "not a directory");
      if (!format) format = formatFromExtension(path);
      if (!format) {
        throw InputError(path, 0, 0,
                         "unknown file extension: use .csv, .tsv, .json, .nwk, .newick, .tre or "
                         ".tree, or give --format");
      }
      // Binary mode hands the parsers the bytes as stored, with no line-end translation.
      std::ifstream file(path, std::ios::binary);
      if (!file) throw InputError(path, 0, 0, std::string("cannot open: ") + std::strerror(errno));
      tree = readTreeStream(file, path, *format, options);
    }
  }
  // Throws on a malformed tree, so a caller gets either a valid tree or an exception.
  validateTree(tree);
  return tree;
}

}  // namespace landweave
