/*
 * Rejects bad option values and output paths with messages that name the text at fault. The two
 * validators return an empty string to accept a value and a message to refuse it, while
 * checkOutputPaths throws at the first path that fails. Paths are compared by a resolved key, so
 * two spellings of one file count as the same output.
 */
#include "app/OptionChecks.h"

#include <cctype>
#include <charconv>
#include <filesystem>
#include <set>
#include <system_error>

#include "app/AtomicFile.h"
#include "app/MemoryLimit.h"
#include "app/MessageText.h"
#include "app/UsageError.h"

namespace landweave {

namespace fs = std::filesystem;

namespace {

//! One name for one file however it is written: the absolute path with "." and ".." and the
//! links of its existing part resolved.
std::string fileKey(const std::string& path) {
  // Standard output keeps its own key, so a file called "-" and given as "./-" does not clash with
  // it.
  if (path == "-") return path;
  std::error_code error;
  const fs::path resolved = fs::weakly_canonical(fs::absolute(path), error);
  // When the links cannot be resolved, the path is still tidied by its text alone.
  return error ? fs::absolute(path).lexically_normal().string() : resolved.string();
}

std::string lowered(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

}  // namespace

CLI::Validator integerIn(long long low, long long high) {
  const std::string range = std::to_string(low) + " to " + std::to_string(high);
  return CLI::Validator(
      [low, high, range](std::string& text) -> std::string {
        std::string_view digits = text;
        // from_chars accepts no leading '+'.
        if (digits.starts_with('+')) digits.remove_prefix(1);
        long long value = 0;
        const char* const end = digits.data() + digits.size();
        const auto [stop, error] = std::from_chars(digits.data(), end, value);
        if (digits.empty() || stop != end || error == std::errc::invalid_argument)
          return inQuotes(text) + " is not a number";
        // Digits too many for a long long still stop at the end of the text, so they get the range
        // message and not the one for a non-number.
        if (error == std::errc::result_out_of_range || value < low || value > high)
          return inQuotes(text) + " is not in the range " + range;
        return {};
      },
      "INT " + range);
}

CLI::Validator byteSize() {
  return CLI::Validator(
      [](std::string& text) -> std::string {
        if (parseByteSize(text)) return {};
        return inQuotes(text) + " is not a size: give bytes, or a number with K, M, G or T";
      },
      "SIZE");
}

void checkOutputPaths(const std::vector<std::string>& outputs, const std::string& gridSvg) {
  std::vector<std::string> all = outputs;
  if (!gridSvg.empty()) {
    // The extension is compared in lower case, so "grid.SVG" passes.
    if (lowered(fs::path(gridSvg).extension().string()) != ".svg")
      throw UsageError("--dump-grid " + inQuotes(gridSvg) + ": the grid drawing is an .svg file");
    all.push_back(gridSvg);
  }
  std::set<std::string> seen;
  for (const std::string& path : all) {
    // The key is inserted and tested in one step; "a.svg" and "./a.svg" give the same key, so the
    // second is refused.
    if (!seen.insert(fileKey(path)).second) {
      throw UsageError(path == "-" ? std::string("standard output (-o -) given twice")
                                   : "output " + inQuotes(path) + " given twice");
    }
    if (path == "-") continue;
    // Made absolute first, because a bare "map.svg" has an empty parent path, while its real
    // folder is the current one.
    const fs::path folder = fs::absolute(path).parent_path();
    if (!fs::is_directory(folder))
      throw UsageError("cannot write '" + path + "': no folder " + folder.string());
    if (fs::is_directory(path)) throw UsageError("cannot write '" + path + "': it is a folder");
    // A failed probe is rethrown as UsageError, so callers see one type for these path faults.
    try {
      probeWritable(path);
    } catch (const std::runtime_error& error) {
      throw UsageError(error.what());
    }
  }
}

}  // namespace landweave
