/*
 * Checks `writeAtomically` against real temporary folders: what the target holds after success and
 * after failure, and how errors are reported. Counting the folder's entries shows whether anything
 * besides the target remains.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "app/AtomicFile.h"
#include "tests/app/TestSupport.h"

namespace landweave {
namespace {

namespace fs = std::filesystem;

std::size_t entryCount(const fs::path& folder) {
  std::size_t count = 0;
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder)) ++count;
  return count;
}

TEST(WriteAtomically, ReplacesTheFileOnlyWhenWritingSucceeds) {
  test::TemporaryDir folder;
  const fs::path target = folder.path() / "map.svg";
  writeAtomically(target, [](std::ostream& out) { out << "first"; });
  EXPECT_EQ(test::fileText(target), "first");

  EXPECT_THROW(writeAtomically(target,
                               [](std::ostream& out) {
                                 // Output is produced before the throw, so the test covers a write
                                 // that breaks off midway, not one that never began.
                                 out << "half of a second";
                                 throw std::runtime_error("layout failed");
                               }),
               std::runtime_error);
  EXPECT_EQ(test::fileText(target), "first");
  EXPECT_EQ(entryCount(folder.path()), 1u) << "a temporary file was left behind";

  writeAtomically(target, [](std::ostream& out) { out << "second"; });
  EXPECT_EQ(test::fileText(target), "second");
  EXPECT_EQ(entryCount(folder.path()), 1u);
}

// The third argument stands in for the process's standard output, which lets the test read what
// was written.
TEST(WriteAtomically, WritesStandardOutputForDash) {
  std::ostringstream standardOutput;
  writeAtomically(
      "-", [](std::ostream& out) { out << "to the terminal"; }, standardOutput);
  EXPECT_EQ(standardOutput.str(), "to the terminal");
}

TEST(WriteAtomically, NamesTheFileItCannotWrite) {
  test::TemporaryDir folder;
  const fs::path inMissingFolder = folder.path() / "no" / "map.png";
  try {
    writeAtomically(inMissingFolder, [](std::ostream& out) { out << "x"; });
    ADD_FAILURE() << "no error";
  } catch (const std::runtime_error& error) {
    // `rfind` with position 0 can match only at the start, so this checks the message's beginning
    // and leaves its ending open.
    EXPECT_EQ(std::string(error.what()).rfind("cannot write '" + inMissingFolder.string() + "'", 0),
              0u)
        << error.what();
  }
  // Here the target is an existing folder, which a file cannot replace.
  EXPECT_THROW(writeAtomically(folder.path(), [](std::ostream& out) { out << "x"; }),
               std::runtime_error);
  EXPECT_EQ(entryCount(folder.path()), 0u);
}

}  // namespace
}  // namespace landweave
