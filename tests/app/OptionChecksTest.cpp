/*
 * Checks option validators and output paths by the message each gives. A CLI11 validator returns
 * an empty string for what it accepts, and the helper for checkOutputPaths does the same when
 * nothing is thrown, so "" means accepted throughout. The path cases share one temporary folder,
 * whose entries are counted at the end.
 */
#include <gtest/gtest.h>

#include <string>

#include "app/OptionChecks.h"
#include "app/UsageError.h"
#include "tests/app/TestSupport.h"

namespace landweave {
namespace {

namespace fs = std::filesystem;

//! The validator's message for `text`, empty when it passes.
std::string check(const CLI::Validator& validator, std::string text) { return validator(text); }

TEST(IntegerIn, SaysNotANumberApartFromOutOfRange) {
  const CLI::Validator discretisation = integerIn(1, 2147483647);
  EXPECT_EQ(check(discretisation, "100"), "");
  EXPECT_EQ(check(discretisation, "+7"), "");
  EXPECT_EQ(check(discretisation, "2147483647"), "");
  EXPECT_EQ(check(discretisation, "0"), "'0' is not in the range 1 to 2147483647");
  EXPECT_EQ(check(discretisation, "-5"), "'-5' is not in the range 1 to 2147483647");
  EXPECT_EQ(check(discretisation, "2147483648"),
            "'2147483648' is not in the range 1 to 2147483647");
  // Too large even for 64 bits, but still a number, so the range message is due.
  EXPECT_EQ(check(discretisation, "99999999999999999999"),
            "'99999999999999999999' is not in the range 1 to 2147483647");
  for (const char* text : {"abc", "", "1.5", "12px", " 3", "0x10"})
    EXPECT_EQ(check(discretisation, text), "'" + std::string(text) + "' is not a number") << text;
}

TEST(ByteSize, RefusesWhatIsNoSize) {
  EXPECT_EQ(check(byteSize(), "8G"), "");
  // Only the refusal is checked here, not its wording.
  EXPECT_NE(check(byteSize(), "lots"), "");
}

//! The message of the UsageError that checkOutputPaths throws, or "" when it passes.
std::string outputProblem(const std::vector<std::string>& outputs, const std::string& grid = "") {
  try {
    checkOutputPaths(outputs, grid);
  } catch (const UsageError& error) {
    return error.what();
  }
  return "";
}

TEST(CheckOutputPaths, RefusesEveryOutputThatCouldNotBeWrittenAndWritesNothing) {
  test::TemporaryDir folder;
  const std::string dir = folder.path().string();
  // A folder despite its name: the .svg ending gets it past the grid's extension check, so the
  // folder check has to refuse it.
  fs::create_directory(folder.path() / "sub.svg");
  const std::string map = dir + "/map.svg";
  EXPECT_EQ(outputProblem({map, dir + "/map.json", "-"}, dir + "/grid.svg"), "");
  EXPECT_EQ(outputProblem({"-", "-"}), "standard output (-o -) given twice");
  // Both spellings lead to the same file, so comparing the raw strings would miss the repeat. The
  // message keeps the spelling of the second.
  EXPECT_EQ(outputProblem({map, dir + "/./sub.svg/../map.svg"}),
            "output '" + dir + "/./sub.svg/../map.svg' given twice");
  // The grid drawing counts as an output when repeats are sought.
  EXPECT_EQ(outputProblem({map}, map), "output '" + map + "' given twice");
  EXPECT_EQ(outputProblem({map}, dir + "/grid.png"),
            "--dump-grid '" + dir + "/grid.png': the grid drawing is an .svg file");
  EXPECT_EQ(outputProblem({dir + "/none/map.svg"}),
            "cannot write '" + dir + "/none/map.svg': no folder " + dir + "/none");
  EXPECT_EQ(outputProblem({dir + "/sub.svg"}),
            "cannot write '" + dir + "/sub.svg': it is a folder");
  EXPECT_EQ(outputProblem({map}, dir + "/sub.svg"),
            "cannot write '" + dir + "/sub.svg': it is a folder");
  // The checks leave the folder as they found it.
  std::size_t entries = 0;
  // The one entry is sub.svg; even the accepted call must not leave a map or grid file behind.
  for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.path())) ++entries;
  EXPECT_EQ(entries, 1u);
}

}  // namespace
}  // namespace landweave
