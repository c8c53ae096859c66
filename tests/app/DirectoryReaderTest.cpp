/*
 * Builds real folder trees in a temporary directory and checks the records and warnings
 * readDirectory makes of them. The tests cover the order and content of the records, a root that
 * is not a directory, and a folder chain too deep to be read by path, where the walk must go on
 * and report a count.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "app/DirectoryReader.h"
#include "app/InputError.h"
#include "tests/app/TestSupport.h"

namespace landweave {
namespace {

namespace fs = std::filesystem;

TEST(ReadDirectory, RecordsFoldersAndFilesSortedWithSizes) {
  test::TemporaryDir root;
  fs::create_directories(root.path() / "b" / "empty");
  fs::create_directory(root.path() / "a");
  test::writeFile(root.path() / "b" / "z.txt", "12");
  test::writeFile(root.path() / "b" / "Y.txt", "");
  test::writeFile(root.path() / "a" / "one", "abc");
  test::writeFile(root.path() / "top", "1234567");
  // Links are not followed and not recorded, whatever they point to.
  fs::create_symlink(root.path() / "b", root.path() / "a" / "loop");
  fs::create_symlink(root.path() / "top", root.path() / "link-to-file");

  std::ostringstream warnings;
  const TreeData tree = readDirectory(root.path(), warnings);
  EXPECT_EQ(warnings.str(), "");
  EXPECT_EQ(tree.source, root.path().string());

  struct Expected {
    std::string id;
    std::optional<std::string> parent;
    std::string name;
    std::optional<double> weight;
  };
  // A folder comes before its contents, and siblings are sorted by name. Ids are paths relative to
  // the root, which itself is "." and has no parent. Folders carry no weight, while an empty file
  // has weight 0.
  const std::vector<Expected> expected = {
      {".", std::nullopt, root.path().filename().string(), std::nullopt},
      {"a", ".", "a", std::nullopt},
      {"a/one", "a", "one", 3.0},
      {"b", ".", "b", std::nullopt},
      {"b/Y.txt", "b", "Y.txt", 0.0},  // byte order: capitals first
      {"b/empty", "b", "empty", std::nullopt},
      {"b/z.txt", "b", "z.txt", 2.0},
      {"top", ".", "top", 7.0},
  };
  // Stops the test on a size mismatch, because the loop indexes both lists.
  ASSERT_EQ(tree.records.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    const TreeRecord& record = tree.records[i];
    EXPECT_EQ(record.id, expected[i].id);
    EXPECT_EQ(record.parent, expected[i].parent) << record.id;
    EXPECT_EQ(record.name, expected[i].name) << record.id;
    EXPECT_TRUE(record.hasName) << record.id;
    EXPECT_EQ(record.weight, expected[i].weight) << record.id;
    // Directory entries come from no text line, so the line number stays 0.
    EXPECT_EQ(record.line, 0u);
  }
}

TEST(ReadDirectory, RefusesWhatIsNotADirectory) {
  test::TemporaryDir root;
  test::writeFile(root.path() / "file", "x");
  std::ostringstream warnings;
  EXPECT_THROW(readDirectory(root.path() / "file", warnings), InputError);
  EXPECT_THROW(readDirectory(root.path() / "missing", warnings), InputError);
}

TEST(ReadDirectory, CountsUnreadableEntriesAndGoesOn) {
  test::TemporaryDir root;
  test::writeFile(root.path() / "readable", "ok");
  constexpr int levels = 25;  // 25 * 201 bytes: well beyond PATH_MAX
  const test::LongPathChain chain(root.path(), levels);
  // A chain cut short might stay within the path limit, and then nothing would be unreadable.
  ASSERT_EQ(chain.levels(), static_cast<std::size_t>(levels));

  std::ostringstream warnings;
  const TreeData tree = readDirectory(root.path(), warnings);
  EXPECT_EQ(warnings.str(), root.path().string() + ": 1 entries could not be read\n");
  // The file sorts after the chain, so finding it last shows that the walk continued past the
  // failure.
  EXPECT_EQ(tree.records.back().id, "readable");
  // Everything up to the limit is there, each folder a child of the one before.
  ASSERT_GT(tree.records.size(), 3u);
  // Record 0 is the root and record 1 the first folder of the chain, so comparing with the
  // predecessor starts at 2. The bound leaves out the last record, "readable", whose parent is the
  // root.
  for (std::size_t i = 2; i + 1 < tree.records.size(); ++i) {
    EXPECT_EQ(tree.records[i].parent, tree.records[i - 1].id);
  }
}

}  // namespace
}  // namespace landweave
