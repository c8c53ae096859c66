/*
 * Reads trees from files, streams and folders and compares the records or the error text with what
 * is expected. The two parameterised suites take their cases from the data folders: each tree file
 * there is a test of its own and needs a sidecar with the same stem. The remaining tests build
 * their input or options in code, for equality between formats, the choice of a format, standard
 * input, problems with a path, and directories.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <sstream>
#include <tuple>

#include "app/InputError.h"
#include "app/TreeReader.h"
#include "tests/app/TestSupport.h"

namespace landweave {
namespace {

namespace fs = std::filesystem;
using test::dataDir;
using test::fileText;

//! The tree files of one data folder: every file but the expectation sidecars.
std::vector<std::string> caseFiles(const std::string& folder, const std::string& sidecar) {
  std::vector<std::string> names;
  // This runs while the suites are registered, before any test body, and the iterator throws if
  // the folder does not exist.
  for (const auto& entry : fs::directory_iterator(dataDir() / folder)) {
    if (entry.path().extension() != sidecar) names.push_back(entry.path().filename().string());
  }
  // The order of a directory iteration is unspecified, so sorting keeps the order of the tests
  // stable.
  std::sort(names.begin(), names.end());
  return names;
}

// Only the last extension is replaced: roundtrip-flat.json leads to roundtrip-flat.expected. Files
// that share a stem also share a sidecar, so they must give the same text.
fs::path sidecarOf(const fs::path& file, const std::string& extension) {
  return file.parent_path() / (file.stem().string() + extension);
}

std::string caseName(const testing::TestParamInfo<std::string>& info) {
  std::string name = info.param;
  for (char& c : name) {
    // isalnum is undefined for negative values, which a plain char may hold for bytes above 127,
    // hence the cast.
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
}

// Each valid file is read with default options and must give the records its .expected lists.
class ValidTreeFile : public testing::TestWithParam<std::string> {};

TEST_P(ValidTreeFile, GivesTheExpectedRecords) {
  const fs::path file = dataDir() / "valid" / GetParam();
  const fs::path expected = sidecarOf(file, ".expected");
  ASSERT_TRUE(fs::exists(expected)) << expected;
  const TreeData tree = readTree(file.string(), {});
  EXPECT_EQ(tree.source, file.string());
  EXPECT_EQ(test::describe(tree), fileText(expected));
}

INSTANTIATE_TEST_SUITE_P(Files, ValidTreeFile, testing::ValuesIn(caseFiles("valid", ".expected")),
                         caseName);

// Each invalid file must fail with the message its .error holds after the file name: the line,
// the column where known, and the problem.
class InvalidTreeFile : public testing::TestWithParam<std::string> {};

TEST_P(InvalidTreeFile, FailsWithTheExpectedMessage) {
  const fs::path file = dataDir() / "invalid" / GetParam();
  const fs::path expected = sidecarOf(file, ".error");
  ASSERT_TRUE(fs::exists(expected)) << expected;
  // Newlines at the end of the sidecar are not part of the message and are dropped before
  // comparing.
  std::string message = fileText(expected);
  while (!message.empty() && message.back() == '\n') message.pop_back();
  try {
    readTree(file.string(), {});
    ADD_FAILURE() << "no error for " << file;
  } catch (const InputError& error) {
    // The path depends on where the sources lie, so it is joined on here, and the sidecar must
    // begin with the separator that follows the file name.
    EXPECT_EQ(error.what(), file.string() + message);
    EXPECT_EQ(error.file(), file.string());
  }
}

INSTANTIATE_TEST_SUITE_P(Files, InvalidTreeFile, testing::ValuesIn(caseFiles("invalid", ".error")),
                         caseName);

//! The structure of a tree regardless of ids and lines: per record its name, its parent's
//! name and its weight, in a sorted list.
std::vector<std::tuple<std::string, std::string, double>> structure(const TreeData& tree) {
  std::map<std::string, std::string> nameOf;
  // The names need a pass of their own, because a parent may be listed after its children and at()
  // below throws for an id not yet entered.
  for (const TreeRecord& record : tree.records) nameOf[record.id] = record.name;
  std::vector<std::tuple<std::string, std::string, double>> rows;
  for (const TreeRecord& record : tree.records) {
    // A root gets an empty parent name and an absent weight becomes -1. A record Asia below Land
    // with weight 30 gives the row (Asia, Land, 30), whatever the ids are.
    rows.emplace_back(record.name, record.parent ? nameOf.at(*record.parent) : "",
                      record.weight.value_or(-1));
  }
  std::sort(rows.begin(), rows.end());
  return rows;
}

TEST(ReadTree, SameTreeInCsvFlatJsonAndNestedJsonGivesEqualRecords) {
  const fs::path folder = dataDir() / "valid";
  // Takes its tree by value, so the originals keep their lines and source. Line, record order and
  // source may differ between the formats, while everything else in the trees must agree.
  const auto withoutLines = [](TreeData tree) {
    for (TreeRecord& record : tree.records) record.line = 0;
    std::sort(tree.records.begin(), tree.records.end(),
              [](const TreeRecord& a, const TreeRecord& b) { return a.id < b.id; });
    tree.source.clear();
    return tree;
  };
  const TreeData csv = readTree((folder / "roundtrip.csv").string(), {});
  const TreeData flat = readTree((folder / "roundtrip-flat.json").string(), {});
  const TreeData nested = readTree((folder / "roundtrip-nested.json").string(), {});
  // Fixing the count first keeps three equally empty results from passing as equal.
  ASSERT_EQ(csv.records.size(), 5u);
  EXPECT_EQ(withoutLines(csv), withoutLines(flat));
  EXPECT_EQ(withoutLines(csv), withoutLines(nested));

  // Without its ids the nested form gets generated ones, but the structure stays.
  std::istringstream anonymous(R"({"name": "Earth", "children": [
    {"name": "Land", "children": [{"name": "Asia", "size": 30}, {"name": "Africa", "size": 20.5}]},
    {"name": "Sea", "size": 71}]})");
  const TreeData generated = readTreeStream(anonymous, "nested", TreeFormat::Json, {});
  EXPECT_EQ(structure(generated), structure(csv));
}

TEST(FormatFromExtension, KnowsEveryTreeExtensionIgnoringCase) {
  // The last entry has no dot: a file merely called csv has no extension, so its name must not be
  // taken for a format.
  const std::vector<std::pair<std::string, std::optional<TreeFormat>>> cases = {
      {"a.csv", TreeFormat::Csv},
      {"a.TSV", TreeFormat::Tsv},
      {"x/y.json", TreeFormat::Json},
      {"t.nwk", TreeFormat::Newick},
      {"t.newick", TreeFormat::Newick},
      {"t.tre", TreeFormat::Newick},
      {"t.Tree", TreeFormat::Newick},
      {"notes.txt", std::nullopt},
      {"csv", std::nullopt},
  };
  for (const auto& [path, format] : cases) EXPECT_EQ(formatFromExtension(path), format) << path;
}

TEST(FormatFromName, AcceptsFormatNamesAndRefusesOthers) {
  EXPECT_EQ(formatFromName("CSV"), TreeFormat::Csv);
  EXPECT_EQ(formatFromName("nwk"), TreeFormat::Newick);
  EXPECT_EQ(formatFromName("newick"), TreeFormat::Newick);
  EXPECT_EQ(formatFromName("dir"), TreeFormat::Directory);
  EXPECT_EQ(formatFromName("xml"), std::nullopt);
}

TEST(ReadTree, ReadsStandardInputInTheGivenFormat) {
  std::istringstream in("(A,B)R;");
  ReadOptions options;
  options.format = "newick";
  // The path "-" selects the stream passed as third argument. It has no extension to judge by, so
  // the options must name the format.
  const TreeData tree = readTree("-", options, in);
  EXPECT_EQ(tree.source, "<stdin>");
  ASSERT_EQ(tree.records.size(), 3u);
  // The root comes first in the records although the text writes it after its children.
  EXPECT_EQ(tree.records[0].name, "R");
}

TEST(ReadTree, ValidatesWhatStandardInputGives) {
  // Both rows leave the parent empty, which makes two roots. Each row is well formed by itself, so
  // only a check of the tree as a whole can refuse it.
  std::istringstream in("id,parent\na,\nb,\n");
  ReadOptions options;
  options.format = "csv";
  EXPECT_THROW(readTree("-", options, in), InputError);
}

TEST(ReadTree, ReportsFileLevelProblemsNamingTheFile) {
  test::TemporaryDir folder;
  const std::string notes = (folder.path() / "notes.txt").string();
  // The content is valid CSV under an extension that names no format, so whether this file can be
  // read depends on the options alone.
  test::writeFile(notes, "id,parent\nr,\n");
  const std::string missing = (folder.path() / "missing.csv").string();
  ReadOptions csv;
  csv.format = "csv";
  ReadOptions unknown;
  unknown.format = "yaml";
  ReadOptions weighted;
  weighted.weightField = "size";

  struct Case {
    std::string path;
    ReadOptions options;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"-", {}, "<stdin>: reading standard input needs --format"},
      {missing, {}, missing + ": no such file or directory"},
      {notes, unknown, notes + ": unknown format 'yaml'"},
      {folder.path().string(), csv,
       folder.path().string() + ": is a directory, not a file of the format asked for"},
      {folder.path().string(), weighted,
       folder.path().string() +
           ": a directory has no weight field 'size': its files weigh their size"},
  };
  for (const Case& c : cases) {
    // Each case gets an empty stream, so an error cannot stem from input left by an earlier case.
    std::istringstream in;
    try {
      readTree(c.path, c.options, in);
      ADD_FAILURE() << "no error for " << c.path;
    } catch (const InputError& error) {
      EXPECT_EQ(error.what(), c.message);
    }
  }
  // An unknown extension names the file; with a format it reads.
  try {
    readTree(notes, {});
    ADD_FAILURE() << "no error for " << notes;
  } catch (const InputError& error) {
    EXPECT_EQ(error.file(), notes);
    EXPECT_NE(std::string(error.what()).find("unknown file extension"), std::string::npos);
  }
  EXPECT_EQ(readTree(notes, csv).records.size(), 1u);
}

TEST(ReadTree, ReadsADirectoryAsAFileTree) {
  test::TemporaryDir folder;
  fs::create_directory(folder.path() / "sub");
  test::writeFile(folder.path() / "sub" / "f.txt", "12345");
  std::istringstream in;
  std::ostringstream warnings;
  const TreeData tree = readTree(folder.path().string(), {}, in, warnings);
  // The folder itself, sub and f.txt make three records, parents before their content. The id is
  // the path relative to the folder, and the weight is the file's size, here 5 bytes.
  ASSERT_EQ(tree.records.size(), 3u);
  EXPECT_EQ(tree.records[2].id, "sub/f.txt");
  EXPECT_EQ(tree.records[2].weight, 5.0);
  EXPECT_EQ(warnings.str(), "");
}

}  // namespace
}  // namespace landweave
