/*
 * Walks a folder into records whose ids are paths relative to the root, with file sizes as
 * weights. Each folder is listed and sorted, its entries go on a stack, and popping a folder adds
 * its record before its own entries are pushed. Failures below the root do not stop the walk: they
 * are counted across all listings and reported in one warning at the end.
 */
#include "app/DirectoryReader.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <system_error>
#include <vector>

#include "app/InputError.h"

namespace landweave {

namespace fs = std::filesystem;

namespace {

//! The name shown for the root: the last part of its absolute path, or the path itself for "/".
std::string rootName(const fs::path& root) {
  std::error_code error;
  fs::path path = fs::absolute(root, error).lexically_normal();
  if (error) path = root.lexically_normal();
  // A trailing slash leaves an empty last part, so "/data/maps/" steps up to "/data/maps" and
  // gives "maps". The root "/" is its own parent and is left alone.
  if (!path.has_filename() && path.has_parent_path() && path.parent_path() != path) {
    path = path.parent_path();
  }
  const std::string name = path.filename().string();
  return name.empty() ? path.string() : name;
}

struct Entry {
  std::string name;
  fs::path path;
  bool directory = false;
  std::uintmax_t size = 0;
};

//! The directories and regular files in `directory`, sorted by name; counts what fails.
std::vector<Entry> listDirectory(const fs::path& directory, std::size_t& unreadable) {
  std::vector<Entry> entries;
  std::error_code error;
  fs::directory_iterator it(directory, error);
  if (error) {
    // The folder keeps its own record and simply has no children.
    ++unreadable;
    return entries;
  }
  for (const fs::directory_iterator end; it != end; it.increment(error)) {
    if (error) break;
    // Not following links keeps a link to an outer folder from making the walk endless.
    const fs::file_status status = it->symlink_status(error);
    if (error) {
      ++unreadable;
      error.clear();
      continue;
    }
    Entry entry;
    if (fs::is_directory(status)) {
      entry.directory = true;
    } else if (fs::is_regular_file(status)) {
      entry.size = it->file_size(error);
      if (error) {
        ++unreadable;
        error.clear();
        continue;
      }
    } else {
      continue;  // links, sockets, devices: not part of the tree
    }
    entry.path = it->path();
    entry.name = entry.path.filename().string();
    entries.push_back(std::move(entry));
  }
  // A failed increment turns the iterator into the end iterator, so the loop is left with `error`
  // still set; entries found before that are kept.
  if (error) ++unreadable;  // the listing stopped early
  // Directory iteration has no defined order; sorting makes the result repeatable.
  std::sort(entries.begin(), entries.end(),
            [](const Entry& a, const Entry& b) { return a.name < b.name; });
  return entries;
}

}  // namespace

TreeData readDirectory(const fs::path& root, std::ostream& warnings) {
  TreeData tree;
  tree.source = root.string();
  std::error_code error;
  if (!fs::is_directory(fs::status(root, error))) {
    throw InputError(tree.source, 0, 0, "not a directory");
  }

  std::size_t unreadable = 0;
  TreeRecord top;
  // No entry can collide with this id, since directory iteration skips "." and "..".
  top.id = ".";
  top.name = rootName(root);
  top.hasName = true;
  tree.records.push_back(std::move(top));

  // Depth-first with an explicit stack, so records come parent first and siblings sorted.
  struct Pending {
    Entry entry;
    std::string id;
    std::string parent;
  };
  std::vector<Pending> stack;
  const auto pushChildren = [&](const fs::path& directory, const std::string& id) {
    std::vector<Entry> entries = listDirectory(directory, unreadable);
    // Children of the root get "src" rather than "./src"; deeper ones get "src/main".
    const std::string prefix = id == "." ? std::string() : id + '/';
    // Pushed in reverse because the stack gives back the last one first, so siblings come out in
    // ascending order.
    for (auto entry = entries.rbegin(); entry != entries.rend(); ++entry) {
      // Must be built before the entry, and its name with it, is moved away.
      std::string childId = prefix + entry->name;
      stack.push_back({std::move(*entry), std::move(childId), id});
    }
  };
  pushChildren(root, ".");
  while (!stack.empty()) {
    Pending at = std::move(stack.back());
    stack.pop_back();
    TreeRecord record;
    record.id = at.id;
    record.parent = std::move(at.parent);
    record.name = at.entry.name;
    record.hasName = true;
    // Folders are left without a weight, while an empty file has weight 0.
    if (!at.entry.directory) record.weight = static_cast<double>(at.entry.size);
    tree.records.push_back(std::move(record));
    if (at.entry.directory) pushChildren(at.entry.path, at.id);
  }

  if (unreadable > 0)
    warnings << tree.source << ": " << unreadable << " entries could not be read\n";
  return tree;
}

}  // namespace landweave
