// End-to-end tests of the landweave program: the real binary runs as a child process on small
// trees, and its exit status, standard output, standard error and output files are checked.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "app/RasterImage.h"
#include "tests/app/ChildProcess.h"
#include "tests/app/TestSupport.h"
#include "tests/support/CaptureStream.h"

namespace landweave {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;
using test::ChildOptions;
using test::ChildRun;
using test::describeRun;
using test::landweave;
using test::runChild;
using test::landweaveOnTerminal;

// ---------------------------------------------------------------------------------------------
// Helpers on files

//! The names in `folder`, sorted.
std::set<std::string> entriesOf(const fs::path& folder) {
  std::set<std::string> names;
  for (const fs::directory_entry& entry : fs::directory_iterator(folder))
    names.insert(entry.path().filename().string());
  return names;
}

std::size_t lineCount(const std::string& text) {
  return static_cast<std::size_t>(std::count(text.begin(), text.end(), '\n'));
}

RasterImage decodePng(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return readPngImage(in);
}

std::size_t distinctColours(const RasterImage& image) {
  return std::set<std::uint32_t>(image.pixels.begin(), image.pixels.end()).size();
}

//! Runs `script` with `args` in python3: its exit status, -1 when python3 cannot be started.
int python(const std::string& script, const std::vector<std::string>& args) {
  std::vector<std::string> all{"-c", script};
  all.insert(all.end(), args.begin(), args.end());
  return runChild("python3", all, {}, true).status;
}

bool pythonImports(const std::string& module) { return python("import " + module, {}) == 0; }

//! Validates `document` with python3-jsonschema against the RFC 7946 FeatureCollection schema
//! of the test data; the validator's exit status, 0 when it conforms.
int geoJsonSchemaCheck(const fs::path& document) {
  const std::string script =
      "import json, sys, jsonschema\n"
      "schema = json.load(open(sys.argv[1]))\n"
      "jsonschema.Draft7Validator.check_schema(schema)\n"
      "jsonschema.validate(json.load(open(sys.argv[2])), schema)\n";
  return python(script, {(test::dataDir() / "geojson.schema.json").string(), document.string()});
}

//! Parses `document` as XML: exit status 0 when it is well-formed, has an SVG root with a
//! viewBox and refers to nothing outside itself.
int svgCheck(const fs::path& document) {
  const std::string script =
      "import sys, xml.etree.ElementTree as ET\n"
      "root = ET.parse(sys.argv[1]).getroot()\n"
      "if root.tag != '{http://www.w3.org/2000/svg}svg': sys.exit(3)\n"
      "if 'viewBox' not in root.attrib: sys.exit(4)\n"
      "for element in root.iter():\n"
      "    for key, value in element.attrib.items():\n"
      "        if key.endswith('href') and not value.startswith('#'): sys.exit(5)\n";
  return python(script, {document.string()});
}

// ---------------------------------------------------------------------------------------------
// The small tree of most tests, in three forms with the same ids, names and weights, each in
// preorder so that the records come in the same order. A name with a comma and quotes checks
// that every reader gives it back the same.

const char* const kTreeCsv =
    "id,parent,name,size\n"
    "earth,,Earth,\n"
    "land,earth,Land,\n"
    "asia,land,Asia,30\n"
    "africa,land,Africa,20.5\n"
    "europe,land,Europe,10\n"
    "sea,earth,\"Sea, \"\"deep\"\"\",\n"
    "pacific,sea,Pacific,46\n"
    "atlantic,sea,Atlantic,23\n"
    "indian,sea,Indian,19.5\n"
    "ice,earth,Ice,\n"
    "arctic,ice,Arctic,3\n"
    "antarctic,ice,Antarctic,14\n";

const char* const kTreeNestedJson = R"({"id": "earth", "name": "Earth", "children": [
  {"id": "land", "name": "Land", "children": [
    {"id": "asia", "name": "Asia", "size": 30},
    {"id": "africa", "name": "Africa", "size": 20.5},
    {"id": "europe", "name": "Europe", "size": 10}]},
  {"id": "sea", "name": "Sea, \"deep\"", "children": [
    {"id": "pacific", "name": "Pacific", "size": 46},
    {"id": "atlantic", "name": "Atlantic", "size": 23},
    {"id": "indian", "name": "Indian", "size": 19.5}]},
  {"id": "ice", "name": "Ice", "children": [
    {"id": "arctic", "name": "Arctic", "size": 3},
    {"id": "antarctic", "name": "Antarctic", "size": 14}]}
]}
)";

const char* const kTreeFlatJson = R"([
  {"id": "earth", "parent": null, "name": "Earth"},
  {"id": "land", "parent": "earth", "name": "Land"},
  {"id": "asia", "parent": "land", "name": "Asia", "size": 30},
  {"id": "africa", "parent": "land", "name": "Africa", "size": 20.5},
  {"id": "europe", "parent": "land", "name": "Europe", "size": 10},
  {"id": "sea", "parent": "earth", "name": "Sea, \"deep\""},
  {"id": "pacific", "parent": "sea", "name": "Pacific", "size": 46},
  {"id": "atlantic", "parent": "sea", "name": "Atlantic", "size": 23},
  {"id": "indian", "parent": "sea", "name": "Indian", "size": 19.5},
  {"id": "ice", "name": "Ice", "parent": "earth"},
  {"id": "arctic", "parent": "ice", "name": "Arctic", "size": 3},
  {"id": "antarctic", "parent": "ice", "name": "Antarctic", "size": 14}
]
)";

const std::vector<std::string> kTreeIds = {"earth",  "land", "asia",    "africa",
                                           "europe", "sea",  "pacific", "atlantic",
                                           "indian", "ice",  "arctic",  "antarctic"};

//! A coarse discretisation keeps each run of the small trees around a second under
//! AddressSanitizer; the default one runs in the progress and example tests.
const std::vector<std::string> kCoarse{"--discretisation", "20"};

std::vector<std::string> coarse(std::vector<std::string> args) {
  args.insert(args.end(), kCoarse.begin(), kCoarse.end());
  return args;
}

//! A folder for a test: the tree files beside an empty output folder "out".
class CliFolder {
 public:
  CliFolder() {
    fs::create_directory(out());
    test::writeFile(csv(), kTreeCsv);
  }
  fs::path out() const { return dir_.path() / "out"; }
  fs::path csv() const { return dir_.path() / "tree.csv"; }
  fs::path file(const std::string& name) const { return dir_.path() / name; }

 private:
  test::TemporaryDir dir_;
};

// ---------------------------------------------------------------------------------------------
// 1. Bad input: one line naming the place and the problem, exit status 2, nothing written.

enum class Source { DataFile, WrittenFile, MissingFile, StandardInput };

struct BadInputCase {
  const char* label;
  Source source;
  //! A file of tests/data/invalid/ or the name of a file the test writes with `content`.
  std::string file;
  std::string content;
  std::vector<std::string> extraArgs;
  //! Line and column of the message; 0 for none. `anyColumn`: a column is given, whatever it is.
  std::size_t line;
  std::size_t column;
  std::string problem;
  bool anyColumn = false;
};

// Each case prints as its label: failures show it, and test discovery names the test after it.
std::ostream& operator<<(std::ostream& out, const BadInputCase& c) { return out << c.label; }

class CliBadInput : public ::testing::TestWithParam<BadInputCase> {};

TEST_P(CliBadInput, PrintsOneLineWithPlaceAndProblemExitsTwoAndWritesNothing) {
  const BadInputCase& c = GetParam();
  CliFolder folder;
  ChildOptions options;
  std::string input;
  std::string shownName;
  switch (c.source) {
    case Source::DataFile:
      input = (test::dataDir() / "invalid" / c.file).string();
      ASSERT_TRUE(fs::exists(input)) << input;
      shownName = input;
      break;
    case Source::WrittenFile:
      input = folder.file(c.file).string();
      test::writeFile(input, c.content);
      shownName = input;
      break;
    case Source::MissingFile:
      input = folder.file(c.file).string();
      shownName = input;
      break;
    case Source::StandardInput:
      test::writeFile(folder.file("stdin.txt"), c.content);
      options.standardInput = folder.file("stdin.txt");
      input = "-";
      shownName = "<stdin>";
      break;
  }

  std::vector<std::string> args{input};
  args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
  for (const char* name : {"map.json", "map.geojson", "map.svg", "map.png"}) {
    args.push_back("-o");
    args.push_back((folder.out() / name).string());
  }
  args.push_back("--dump-grid");
  args.push_back((folder.out() / "grid.svg").string());
  const ChildRun run = landweave(args, options);

  EXPECT_EQ(run.status, 2) << describeRun(run);
  EXPECT_EQ(run.out, "");
  std::string place = shownName;
  if (c.line > 0) place += ":" + std::to_string(c.line);
  if (c.anyColumn) {
    const std::string prefix = "landweave: " + place + ":";
    const std::string suffix = ": " + c.problem + "\n";
    ASSERT_TRUE(run.err.starts_with(prefix) && run.err.ends_with(suffix)) << run.err;
    const std::string column =
        run.err.substr(prefix.size(), run.err.size() - prefix.size() - suffix.size());
    EXPECT_THAT(column, ::testing::MatchesRegex("[1-9][0-9]*")) << run.err;
  } else {
    if (c.column > 0) place += ":" + std::to_string(c.column);
    EXPECT_EQ(run.err, "landweave: " + place + ": " + c.problem + "\n");
  }
  EXPECT_EQ(lineCount(run.err), 1u) << run.err;
  EXPECT_EQ(entriesOf(folder.out()), std::set<std::string>{});
}

// clang-format off
const BadInputCase kBadInputs[] = {
    {"missing_file", Source::MissingFile, "absent.csv", "", {}, 0, 0,
     "no such file or directory"},
    {"unknown_extension", Source::WrittenFile, "tree.txt", kTreeCsv, {}, 0, 0,
     "unknown file extension: use .csv, .tsv, .json, .nwk, .newick, .tre or .tree, or give "
     "--format"},
    {"malformed_json_missing_comma", Source::DataFile, "json-missing-comma.json", "", {}, 3, 12,
     "syntax error while parsing object - unexpected string literal; expected '}'"},
    {"malformed_json_unterminated", Source::DataFile, "json-unterminated.json", "", {}, 3, 1,
     "syntax error while parsing array - unexpected end of input; expected ']'"},
    {"malformed_csv_unterminated_quote", Source::DataFile, "csv-unterminated-quote.csv", "", {},
     3, 5, "unterminated quote"},
    {"malformed_csv_on_standard_input", Source::StandardInput, "", "id,parent\nr,\n\"a,r\n",
     {"--format", "csv"}, 3, 1, "unterminated quote"},
    {"malformed_newick_unclosed", Source::DataFile, "newick-unclosed.nwk", "", {}, 1, 1,
     "unbalanced parentheses: '(' not closed"},
    {"malformed_newick_branch_length", Source::DataFile, "newick-bad-branch-length.nwk", "", {},
     2, 4, "bad branch length '1.x'"},
    {"missing_id_column", Source::DataFile, "csv-missing-id-column.csv", "", {}, 1, 0,
     "missing column 'id'"},
    {"missing_parent_column", Source::DataFile, "csv-missing-parent-column.csv", "", {}, 1, 0,
     "missing column 'parent'"},
    {"missing_chosen_id_column", Source::WrittenFile, "tree.csv", kTreeCsv,
     {"--id-column", "key"}, 1, 0, "missing column 'key'"},
    {"duplicate_id_csv", Source::DataFile, "csv-duplicate-id.csv", "", {}, 5, 0,
     "duplicate id 'a'"},
    {"duplicate_id_nested_json", Source::DataFile, "json-nested-duplicate-id.json", "", {}, 3, 0,
     "duplicate id 'a'"},
    {"unknown_parent_csv", Source::DataFile, "csv-unknown-parent.csv", "", {}, 4, 0,
     "unknown parent 'q'"},
    {"unknown_parent_flat_json", Source::DataFile, "json-flat-unknown-parent.json", "", {}, 3, 0,
     "unknown parent '3'"},
    {"unknown_parent_tsv", Source::DataFile, "tsv-unknown-parent.tsv", "", {}, 3, 0,
     "unknown parent 'nobody'"},
    {"cycle_csv", Source::DataFile, "csv-cycle.csv", "", {}, 3, 0, "cycle through 'x'"},
    {"cycle_flat_json", Source::DataFile, "json-flat-cycle.json", "", {}, 3, 0,
     "cycle through 'b'"},
    {"several_roots_csv", Source::DataFile, "csv-several-roots.csv", "", {}, 4, 0,
     "several roots: 'r' and 's'"},
    {"several_roots_flat_json", Source::DataFile, "json-flat-several-roots.json", "", {}, 3, 0,
     "several roots: 'a' and 'b'"},
    {"empty_tree_csv", Source::DataFile, "csv-header-only.csv", "", {}, 0, 0, "empty tree"},
    {"empty_tree_flat_json", Source::DataFile, "json-flat-empty.json", "", {}, 0, 0,
     "empty tree"},
    {"weight_not_a_number_csv", Source::DataFile, "csv-weight-not-number.csv", "", {}, 3, 5,
     "weight 'abc' is not a number"},
    {"weight_not_a_number_nested_json", Source::DataFile, "json-nested-weight-string.json", "",
     {}, 3, 0, "weight 'big' is not a number"},
    {"weight_negative_csv", Source::DataFile, "csv-weight-negative.csv", "", {}, 3, 11,
     "weight '-2' is negative"},
    {"weight_negative_tsv", Source::DataFile, "tsv-weight-negative.tsv", "", {}, 3, 5,
     "weight '-0.5' is negative"},
    {"weight_negative_flat_json", Source::DataFile, "json-flat-weight-negative.json", "", {}, 3,
     0, "weight '-0.25' is negative"},
    {"weight_negative_newick_branch_length", Source::WrittenFile, "negative.nwk",
     "(A:-1,B:2)R;\n", {"--weight", "branch-length"}, 1, 0, "weight '-1' is negative", true},
    {"weight_out_of_range_nested_json", Source::DataFile, "json-nested-weight-out-of-range.json",
     "", {}, 3, 25, "weight '1e400' is out of range"},
    {"weight_sum_overflow_flat_json", Source::DataFile, "json-flat-weight-sum-overflow.json", "",
     {}, 4, 0, "leaf weights add up to more than the largest number (1.79769e+308)"},
    {"weight_infinite_csv", Source::DataFile, "csv-weight-infinite.csv", "", {}, 3, 5,
     "weight 'inf' is infinite"},
    {"weight_out_of_range_csv", Source::DataFile, "csv-weight-out-of-range.csv", "", {}, 3, 5,
     "weight '1e309' is out of range"},
    {"weight_field_on_no_json_node", Source::WrittenFile, "tree.json", kTreeNestedJson,
     {"--weight", "nosuch"}, 0, 0, "no node has the weight field 'nosuch'"},
    {"weight_field_on_newick", Source::WrittenFile, "tree.nwk", "(A,B)R;\n", {"--weight", "size"},
     0, 0,
     "a Newick tree has no weight field 'size': its leaves weigh 1, or their branch length with "
     "--weight branch-length"},
    {"newick_label_only_a_quote", Source::DataFile, "newick-label-only-a-quote.nwk", "", {}, 1, 8,
     "unexpected label '\\''"},
};
// clang-format on

INSTANTIATE_TEST_SUITE_P(Cli, CliBadInput, ::testing::ValuesIn(kBadInputs));

//! Runs `input` with every output format into `folder.out()` and checks that the run is refused
//! with exactly `message` on one line and leaves the output folder empty.
void expectRefusedInput(const CliFolder& folder, const std::vector<std::string>& inputArgs,
                        const std::string& message) {
  std::vector<std::string> args = inputArgs;
  for (const char* name : {"map.json", "map.geojson", "map.svg", "map.png"}) {
    args.push_back("-o");
    args.push_back((folder.out() / name).string());
  }
  const ChildRun run = landweave(args);
  EXPECT_EQ(run.status, 2) << describeRun(run);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, message);
  EXPECT_EQ(entriesOf(folder.out()), std::set<std::string>{});
}

TEST(CliUnreadableInput, AFolderReadAsCsvIsRefused) {
  CliFolder folder;
  const fs::path input = folder.file("folder.csv");
  fs::create_directory(input);
  expectRefusedInput(
      folder, {input.string(), "--format", "csv"},
      "landweave: " + input.string() + ": is a directory, not a file of the format asked for\n");
}

// A file that opens but cannot be read, for root too: the process's own memory, whose first
// page no mapping covers. A file of mode 000 besides, where that stops the user.
TEST(CliUnreadableInput, AFileThatCannotBeReadIsRefusedWithItsReason) {
  CliFolder folder;
  expectRefusedInput(
      folder, {"/proc/self/mem", "--format", "csv"},
      std::string("landweave: /proc/self/mem: cannot read: ") + std::strerror(EIO) + "\n");

  const fs::path input = folder.file("locked.csv");
  test::writeFile(input, kTreeCsv);
  fs::permissions(input, fs::perms::none);
  if (std::ifstream probe(input); probe) return;  // mode 000 does not stop this user
  expectRefusedInput(
      folder, {input.string()},
      "landweave: " + input.string() + ": cannot open: " + std::strerror(EACCES) + "\n");
}

// A link that points to itself exists but cannot be opened by anyone, root included: the
// message must say why it cannot be read, not that there is no such file.
TEST(CliUnreadableInput, ASymbolicLinkLoopIsRefusedWithItsReason) {
  CliFolder folder;
  const fs::path input = folder.file("loop.csv");
  fs::create_symlink("loop.csv", input);
  expectRefusedInput(
      folder, {input.string()},
      "landweave: " + input.string() + ": cannot open: " + std::strerror(ELOOP) + "\n");
}

// An output folder that takes no new file is found before anything else: the input, which does
// not exist, is not even looked at, and the other output is not written. A folder of mode 555
// where that stops the user, else one the kernel keeps closed to new files even for root.
TEST(CliUnwritableOutput, IsRefusedBeforeTheTreeIsRead) {
  CliFolder folder;
  fs::path locked = folder.file("locked");
  fs::create_directory(locked);
  fs::permissions(locked, fs::perms::owner_read | fs::perms::owner_exec);
  const auto takesNewFiles = [](const fs::path& dir) {
    const fs::path probe = dir / "probe";
    const int fd = ::open(probe.c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return false;
    ::close(fd);
    fs::remove(probe);
    return true;
  };
  if (takesNewFiles(locked)) locked = "/sys";
  if (takesNewFiles(locked)) GTEST_SKIP() << "no folder here refuses new files to this user";
  const fs::path target = locked / "map.svg";
  const ChildRun run = landweave({folder.file("absent.csv").string(), "-o",
                                  (folder.out() / "map.json").string(), "-o", target.string()});
  fs::permissions(folder.file("locked"), fs::perms::owner_all);
  EXPECT_EQ(run.status, 2) << describeRun(run);
  EXPECT_TRUE(run.err.starts_with("landweave: cannot write '" + target.string() + "': "))
      << run.err;
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(entriesOf(folder.out()), std::set<std::string>{});
}

// ---------------------------------------------------------------------------------------------
// 2. Usage errors and the informational options.

struct UsageCase {
  const char* label;
  //! Arguments; "{csv}" stands for the tree file and "{out}" for the output folder.
  std::vector<std::string> args;
  //! A text the message must contain.
  std::string mentions;
  //! Whether the tree CSV goes to standard input.
  bool csvOnStandardInput = false;
};

std::ostream& operator<<(std::ostream& out, const UsageCase& c) { return out << c.label; }

class CliUsageError : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CliUsageError, ExitsTwoWithAMessageAndWritesNothing) {
  const UsageCase& c = GetParam();
  CliFolder folder;
  fs::create_directory(folder.out() / "folder.svg");  // an output name that is a folder
  const std::set<std::string> before = entriesOf(folder.out());
  std::vector<std::string> args;
  for (std::string arg : c.args) {
    if (const auto at = arg.find("{csv}"); at != std::string::npos)
      arg.replace(at, 5, folder.csv().string());
    if (const auto at = arg.find("{out}"); at != std::string::npos)
      arg.replace(at, 5, folder.out().string());
    args.push_back(arg);
  }
  ChildOptions options;
  if (c.csvOnStandardInput) options.standardInput = folder.csv();
  const ChildRun run = landweave(args, options);

  EXPECT_EQ(run.status, 2) << describeRun(run);
  EXPECT_NE(run.err.find(c.mentions), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("Generate Oracle level"), std::string::npos) << "the layout ran:\n"
                                                                      << run.err;
  EXPECT_EQ(entriesOf(folder.out()), before);
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliUsageError,
    ::testing::Values(
        UsageCase{"unknown_option", {"{csv}", "--bogus", "-o", "{out}/map.json"}, "--bogus"},
        UsageCase{"no_input", {"-o", "{out}/map.json"}, "INPUT"},
        UsageCase{
            "input_and_directory", {"{csv}", "--dir", "{out}", "-o", "{out}/map.json"}, "INPUT"},
        UsageCase{"no_output", {"{csv}"}, "--output"},
        UsageCase{"unknown_output_extension",
                  {"{csv}", "-o", "{out}/map.json", "-o", "{out}/map.txt"},
                  "map.txt"},
        UsageCase{"output_in_a_missing_folder",
                  {"{csv}", "-o", "{out}/map.json", "-o", "{out}/none/map.svg"},
                  "none"},
        UsageCase{"output_that_is_a_folder",
                  {"{csv}", "-q", "--discretisation", "20", "-o", "{out}/map.json", "-o",
                   "{out}/folder.svg"},
                  "folder.svg"},
        UsageCase{
            "unknown_input_format", {"{csv}", "--format", "xml", "-o", "{out}/map.json"}, "xml"},
        UsageCase{"standard_input_without_format", {"-", "-o", "{out}/map.json"}, "--format", true},
        UsageCase{"png_width_out_of_range",
                  {"{csv}", "--png-width", "3", "-o", "{out}/map.png"},
                  "--png-width"},
        UsageCase{"png_width_not_a_number",
                  {"{csv}", "--png-width", "abc", "-o", "{out}/map.png"},
                  "--png-width: 'abc' is not a number"},
        UsageCase{"discretisation_zero",
                  {"{csv}", "--discretisation", "0", "-o", "{out}/map.json"},
                  "--discretisation: '0' is not in the range 1 to 2147483647"},
        UsageCase{"discretisation_negative",
                  {"{csv}", "--discretisation", "-5", "-o", "{out}/map.json"},
                  "--discretisation: '-5' is not in the range 1 to 2147483647"},
        UsageCase{"band_levels_negative",
                  {"{csv}", "--band-levels", "-1", "-o", "{out}/map.json"},
                  "--band-levels: '-1' is not in the range 0 to 2147483647"},
        UsageCase{"discretisation_beyond_node_ids",
                  {"{csv}", "--discretisation", "2147483647", "-o", "{out}/map.json"},
                  "more than a graph can number; lower --discretisation"},
        UsageCase{
            "discretisation_beyond_memory",
            {"{csv}", "--discretisation", "1000000", "--max-memory", "1G", "-o", "{out}/map.json"},
            "more than the 1.0 GiB it may take; lower --discretisation or raise "
            "--max-memory"},
        UsageCase{"max_memory_not_a_size",
                  {"{csv}", "--max-memory", "lots", "-o", "{out}/map.json"},
                  "--max-memory: 'lots' is not a size"},
        UsageCase{"standard_output_twice",
                  {"{csv}", "-o", "-", "-o", "-"},
                  "standard output (-o -) given twice"},
        UsageCase{"output_twice",
                  {"{csv}", "-o", "{out}/map.svg", "-o", "{out}/../out/map.svg"},
                  "given twice"},
        UsageCase{"grid_drawing_not_svg",
                  {"{csv}", "-o", "{out}/map.json", "--dump-grid", "{out}/grid.png"},
                  "the grid drawing is an .svg file"},
        UsageCase{"grid_drawing_in_a_missing_folder",
                  {"{csv}", "-o", "{out}/map.json", "--dump-grid", "{out}/none/grid.svg"},
                  "none"},
        UsageCase{"unknown_colouring",
                  {"{csv}", "--color-by", "hue", "-o", "{out}/map.svg"},
                  "--color-by"},
        UsageCase{"geojson_extent_zero",
                  {"{csv}", "--geojson-extent", "0", "-o", "{out}/map.geojson"},
                  "--geojson-extent"},
        UsageCase{"geojson_extent_beyond_the_pole",
                  {"{csv}", "--geojson-extent", "91", "-o", "{out}/map.geojson"},
                  "--geojson-extent"}));

TEST(CliHelp, PrintsAUsageSynopsisAndExitsZero) {
  const ChildRun run = landweave({"--help"});
  EXPECT_EQ(run.status, 0) << describeRun(run);
  EXPECT_EQ(run.err, "");
  EXPECT_TRUE(run.out.starts_with("Usage: landweave [OPTIONS]") ||
              run.out.find("\nUsage: landweave [OPTIONS]") != std::string::npos)
      << run.out;
  for (const char* option :
       {"-o,--output", "--dir", "--format", "--weight", "--quiet", "--verbose", "--plugins",
        "--dump-grid", "--version", "--color-by", "--title", "--no-legend"}) {
    EXPECT_NE(run.out.find(option), std::string::npos) << option;
  }
  EXPECT_NE(run.out.find("Exit status"), std::string::npos);
}

TEST(CliVersion, PrintsTheProgramNameAndAVersionAndExitsZero) {
  const ChildRun run = landweave({"--version"});
  EXPECT_EQ(run.status, 0) << describeRun(run);
  EXPECT_EQ(run.err, "");
  EXPECT_THAT(run.out, ::testing::MatchesRegex("landweave [0-9]+\\.[0-9]+(\\.[0-9]+)?\n"))
      << run.out;
}

// ---------------------------------------------------------------------------------------------
// 3. Without the plug-in the layout cannot run: exit status 1, a message naming it.

struct MissingPluginCase {
  const char* label;
  bool byEnvironment;
  //! A file to put into the plug-in folder, if any.
  const char* junkFile;
};

std::ostream& operator<<(std::ostream& out, const MissingPluginCase& c) { return out << c.label; }

class CliMissingPlugin : public ::testing::TestWithParam<MissingPluginCase> {};

TEST_P(CliMissingPlugin, ExitsOneNamingThePluginAndWritesNothing) {
  const MissingPluginCase& c = GetParam();
  CliFolder folder;
  const fs::path plugins = folder.file("plugins");
  fs::create_directory(plugins);
  if (c.junkFile != nullptr) test::writeFile(plugins / c.junkFile, "not a shared library\n");
  std::vector<std::string> args{folder.csv().string(), "-o", (folder.out() / "map.json").string(),
                                "-o", (folder.out() / "map.svg").string()};
  ChildOptions options;
  if (c.byEnvironment) {
    options.environment.push_back("LANDWEAVE_PLUGIN_PATH=" + plugins.string());
  } else {
    args.push_back("--plugins");
    args.push_back(plugins.string());
  }
  const ChildRun run = landweave(args, options);
  EXPECT_EQ(run.status, 1) << describeRun(run);
  EXPECT_NE(run.err.find("\"Landweave\""), std::string::npos) << run.err;
  EXPECT_NE(run.err.find(plugins.string()), std::string::npos) << run.err;
  if (c.junkFile != nullptr) {
    EXPECT_NE(run.err.find(c.junkFile), std::string::npos) << run.err;
  }
  EXPECT_EQ(run.err.find("Generate Oracle level"), std::string::npos) << run.err;
  EXPECT_EQ(entriesOf(folder.out()), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    Cli, CliMissingPlugin,
    ::testing::Values(MissingPluginCase{"empty_folder_by_option", false, nullptr},
                      MissingPluginCase{"empty_folder_by_environment", true, nullptr},
                      MissingPluginCase{"folder_with_a_broken_library", false, "libbroken.so"}));

// ---------------------------------------------------------------------------------------------
// 4. and 5. The same tree in any form, or twice, gives the same bytes.

//! Runs `inputArgs` quietly with the coarse discretisation, writing `names` into `folder`
//! (a name ending in ".grid.svg" through --dump-grid); returns the files' contents by name.
std::map<std::string, std::string> mapFiles(const std::vector<std::string>& inputArgs,
                                            const fs::path& folder,
                                            const std::vector<std::string>& names,
                                            const ChildOptions& options = {}) {
  fs::create_directories(folder);
  std::vector<std::string> args = coarse(inputArgs);
  args.push_back("-q");
  for (const std::string& name : names) {
    args.push_back(name.ends_with(".grid.svg") ? "--dump-grid" : "-o");
    args.push_back((folder / name).string());
  }
  const ChildRun run = landweave(args, options);
  EXPECT_EQ(run.status, 0) << describeRun(run);
  std::map<std::string, std::string> files;
  for (const std::string& name : names) files[name] = test::fileText(folder / name);
  return files;
}

//! The largest |area share - weight share| / weight share over the leaves of a GeoJSON map.
double worstLeafAreaError(const json& geo) {
  double areaSum = 0, weightSum = 0;
  std::vector<std::pair<double, double>> leaves;
  for (const json& feature : geo.at("features")) {
    const json& p = feature.at("properties");
    if (feature.at("geometry").at("type") != "Polygon" || !p.at("leaf").get<bool>()) continue;
    leaves.emplace_back(std::abs(p.at("area").get<double>()), p.at("weight").get<double>());
    areaSum += leaves.back().first;
    weightSum += leaves.back().second;
  }
  double worst = 0;
  for (const auto& [area, weight] : leaves)
    worst = std::max(worst, std::abs(area / areaSum - weight / weightSum) / (weight / weightSum));
  return worst;
}

TEST(CliExactAreas, LeafAreasFollowTheWeightsOnlyWithTheOption) {
  CliFolder folder;
  const auto plain = mapFiles({folder.csv().string()}, folder.file("plain"), {"map.geojson"});
  const auto exact =
      mapFiles({folder.csv().string(), "--exact-areas"}, folder.file("exact"), {"map.geojson"});
  EXPECT_GT(worstLeafAreaError(json::parse(plain.at("map.geojson"))), 0.05);
  EXPECT_LE(worstLeafAreaError(json::parse(exact.at("map.geojson"))), 0.05);
}

TEST(CliExactAreas, AMinimumAreaOutsideZeroToOneIsAUsageError) {
  CliFolder folder;
  const ChildRun run =
      landweave({folder.csv().string(), "--exact-areas", "--minimum-area", "2", "-o",
                 folder.file("map.json").string()});
  EXPECT_EQ(run.status, 2) << describeRun(run);
  EXPECT_FALSE(fs::exists(folder.file("map.json")));
}

TEST(CliRoundTrip, NestedJsonFlatJsonAndCsvGiveByteIdenticalMaps) {
  CliFolder folder;
  test::writeFile(folder.file("nested.json"), kTreeNestedJson);
  test::writeFile(folder.file("flat.json"), kTreeFlatJson);
  const std::vector<std::string> names{"map.json", "map.geojson", "map.svg"};
  const auto fromCsv = mapFiles({folder.csv().string()}, folder.file("csv"), names);
  const auto fromNested =
      mapFiles({folder.file("nested.json").string()}, folder.file("nested"), names);
  const auto fromFlat = mapFiles({folder.file("flat.json").string()}, folder.file("flat"), names);
  ChildOptions piped;
  piped.standardInput = folder.csv();
  const auto fromStdin = mapFiles({"-", "--format", "csv"}, folder.file("stdin"), names, piped);

  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    // The maps are real maps of this tree, not empty files that agree trivially.
    ASSERT_GT(fromCsv.at(name).size(), 1000u);
    EXPECT_NE(fromCsv.at(name).find("Antarctic"), std::string::npos);
    EXPECT_TRUE(fromNested.at(name) == fromCsv.at(name)) << "nested JSON differs from CSV";
    EXPECT_TRUE(fromFlat.at(name) == fromCsv.at(name)) << "flat JSON differs from CSV";
    EXPECT_TRUE(fromStdin.at(name) == fromCsv.at(name)) << "standard input differs from a file";
  }
}

TEST(CliDeterminism, TheSameInputTwiceGivesByteIdenticalFilesInEveryFormat) {
  CliFolder folder;
  const fs::path tree = folder.file("tree.nwk");
  test::writeFile(tree, "((A:1,B:2)AB:1,(C:1,(D:3,E:1)DE:2)CDE:1,F:4,G:2.5)root;\n");
  const std::vector<std::string> names{"map.json", "map.geojson", "map.svg", "map.png",
                                       "map.html", "map.grid.svg"};
  const std::vector<std::string> input{tree.string(), "--weight", "branch-length", "--png-width",
                                       "200"};
  const auto first = mapFiles(input, folder.file("first"), names);
  const auto second = mapFiles(input, folder.file("second"), names);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_GT(first.at(name).size(), 100u);
    EXPECT_TRUE(first.at(name) == second.at(name));
  }
}

TEST(CliGlyphData, MapsAreTheSameWhetherOrNotTheGlyphDataIsComputed) {
  // Without a .json output the layout leaves the glyph data out; --glyph-data forces it on.
  CliFolder folder;
  const std::vector<std::string> names{"map.geojson", "map.svg"};
  const auto without = mapFiles({folder.csv().string()}, folder.file("without"), names);
  const auto with =
      mapFiles({folder.csv().string(), "--glyph-data"}, folder.file("with"), names);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_GT(without.at(name).size(), 1000u);
    EXPECT_TRUE(without.at(name) == with.at(name));
  }
}

//! The number of band paths in an SVG map: one per inner region with a band.
std::size_t bandPaths(const std::string& svg) {
  const std::size_t begin = svg.find("<g id=\"bands\"");
  const std::size_t end = svg.find("</g>", begin);
  EXPECT_NE(begin, std::string::npos);
  std::size_t count = 0;
  for (std::size_t at = svg.find("<path", begin); at < end; at = svg.find("<path", at + 1)) ++count;
  return count;
}

TEST(CliBandLevels, OnlyTheTopLevelsGetBandsAndEveryRegionStays) {
  // The bundled tree: the world, continents, regions, countries.
  CliFolder folder;
  const std::vector<std::string> names{"map.svg", "map.geojson"};
  const auto all = mapFiles({folder.csv().string()}, folder.file("all"), names);
  const auto one =
      mapFiles({folder.csv().string(), "--band-levels", "1"}, folder.file("one"), names);
  const auto none =
      mapFiles({folder.csv().string(), "--band-levels", "0"}, folder.file("none"), names);
  EXPECT_GT(bandPaths(all.at("map.svg")), 2u);
  EXPECT_EQ(bandPaths(one.at("map.svg")), 1u);
  EXPECT_EQ(bandPaths(none.at("map.svg")), 0u);
  // Every region keeps its polygon: as many features as with every band.
  auto polygons = [](const std::string& geojson) {
    std::size_t count = 0;
    for (std::size_t at = geojson.find("\"Polygon\""); at != std::string::npos;
         at = geojson.find("\"Polygon\"", at + 1))
      ++count;
    return count;
  };
  EXPECT_GT(polygons(all.at("map.geojson")), 10u);
  EXPECT_EQ(polygons(one.at("map.geojson")), polygons(all.at("map.geojson")));
  EXPECT_EQ(polygons(none.at("map.geojson")), polygons(all.at("map.geojson")));
}

TEST(CliDeterminism, OneThreadAndFourGiveByteIdenticalFilesInEveryFormat) {
  // A tree of a few hundred regions, which the label phase places on several threads (the
  // relaxation's own split is checked on a large lattice in the host's tests).
  CliFolder folder;
  const std::vector<std::string> names{"map.json", "map.geojson", "map.svg", "map.png",
                                       "map.grid.svg"};
  const std::string tree =
      (fs::path(LANDWEAVE_SOURCE_DIR) / "examples" / "world-population.csv").string();
  const auto one = mapFiles({tree, "--threads", "1", "--png-width", "200"}, folder.file("one"),
                            names);
  const auto four = mapFiles({tree, "--threads", "4", "--png-width", "200"},
                             folder.file("four"), names);
  for (const std::string& name : names) {
    SCOPED_TRACE(name);
    ASSERT_GT(one.at(name).size(), 1000u);
    EXPECT_TRUE(one.at(name) == four.at(name));
  }
}

// ---------------------------------------------------------------------------------------------
// 6. Every output format is valid for the tools that read it.

TEST(CliOutputs, JsonGeoJsonAndSvgAreValidAndCoverEveryNode) {
  CliFolder folder;
  const auto files =
      mapFiles({folder.csv().string()}, folder.out(), {"map.json", "map.geojson", "map.svg"});

  const json dump = json::parse(files.at("map.json"));
  const json& nodes = dump.at("nodes");
  ASSERT_EQ(nodes.size(), kTreeIds.size());
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    SCOPED_TRACE(kTreeIds[i]);
    EXPECT_EQ(nodes[i].at("id"), kTreeIds[i]);
    const json& polygon = nodes[i].at("properties").at("viewPolygonCoords");
    ASSERT_TRUE(polygon.is_array());
    EXPECT_GE(polygon.size(), 3u);
  }
  EXPECT_TRUE(nodes[0].at("parent").is_null());
  EXPECT_EQ(nodes[5].at("name"), "Sea, \"deep\"");

  const json geo = json::parse(files.at("map.geojson"));
  std::vector<std::string> polygonIds;
  for (const json& feature : geo.at("features")) {
    if (feature.at("geometry").at("type") == "Polygon")
      polygonIds.push_back(feature.at("properties").at("id"));
  }
  EXPECT_EQ(polygonIds, kTreeIds);

  const bool haveXml = pythonImports("xml.etree.ElementTree");
  if (haveXml) {
    EXPECT_EQ(svgCheck(folder.out() / "map.svg"), 0);
  }
  const bool haveSchema = pythonImports("jsonschema");
  if (haveSchema) {
    EXPECT_EQ(geoJsonSchemaCheck(folder.out() / "map.geojson"), 0);
  }
  if (!haveXml || !haveSchema) GTEST_SKIP() << "python3 with xml.etree and jsonschema is missing";
}

//! Reads `document` with geopandas (Debian's python3-geopandas, for the system's python3) and
//! checks what GIS tools rely on: every feature read, every geometry valid, everything inside
//! +-`extent` degrees and reaching it, the "bbox" member the features' bounds, the leaves'
//! shares adding up to one and the polygons' areas in the ratios of their "area" property.
//! Returns the checker's run: status 0 when all holds, the reason on standard error otherwise.
ChildRun geopandasCheck(const fs::path& document, double extent) {
  const std::string script = R"(
import json, sys
import geopandas
path, extent = sys.argv[1], float(sys.argv[2])
document = json.load(open(path))
frame = geopandas.read_file(path)
if len(frame) != len(document["features"]):
    sys.exit("read %d of %d features" % (len(frame), len(document["features"])))
invalid = frame[~frame.geometry.is_valid]
if len(invalid):
    sys.exit("invalid geometries: %s" % ", ".join(invalid["id"]))
west, south, east, north = frame.total_bounds
if min(west, south) < -extent - 1e-9 or max(east, north) > extent + 1e-9:
    sys.exit("outside the box: %r" % ([west, south, east, north],))
if abs(max(-west, -south, east, north) - extent) > 1e-6:
    sys.exit("the map does not reach the box: %r" % ([west, south, east, north],))
if any(abs(a - b) > 1e-9 for a, b in zip(document["bbox"], [west, south, east, north])):
    sys.exit("bbox %r differs from the bounds" % (document["bbox"],))
polygons = frame[frame.geometry.geom_type == "Polygon"]
shares = polygons[polygons["leaf"].astype(bool)]["share"].sum()
if abs(shares - 1) > 1e-9:
    sys.exit("the leaves' shares add up to %r" % shares)
root = polygons.iloc[0]
for _, region in polygons.iterrows():
    ratio = region.geometry.area / root.geometry.area
    if abs(ratio - region["area"] / root["area"]) > 1e-6:
        sys.exit("the area of %s is off" % region["id"])
)";
  return runChild("/usr/bin/python3", {"-c", script, document.string(), std::to_string(extent)});
}

//! The box of a ring of [x, y, ...] positions: west, south, east, north.
std::array<double, 4> ringBox(const json& ring) {
  std::array<double, 4> box{ring[0][0], ring[0][1], ring[0][0], ring[0][1]};
  for (const json& p : ring) {
    box[0] = std::min(box[0], p[0].get<double>());
    box[1] = std::min(box[1], p[1].get<double>());
    box[2] = std::max(box[2], p[0].get<double>());
    box[3] = std::max(box[3], p[1].get<double>());
  }
  return box;
}

TEST(CliGeoJson, ReadsInGeopandasWithValidGeometriesInsideTheBox) {
  for (const double extent : {10.0, 2.5}) {
    SCOPED_TRACE(extent);
    CliFolder folder;
    std::vector<std::string> input{folder.csv().string()};
    if (extent != 10.0) {
      input.push_back("--geojson-extent");
      input.push_back("2.5");
    }
    const auto files = mapFiles(input, folder.out(), {"map.geojson", "map.json"});
    const ChildRun check = geopandasCheck(folder.out() / "map.geojson", extent);
    EXPECT_EQ(check.status, 0) << describeRun(check);

    // The dump keeps the layout's own coordinates; the GeoJSON has the same shape scaled
    // alike on both axes.
    const json root = json::parse(files.at("map.json")).at("nodes").at(0);
    const std::array<double, 4> map = ringBox(root.at("properties").at("viewPolygonCoords"));
    const json geo = json::parse(files.at("map.geojson"));
    const json& feature = geo.at("features").at(0);
    ASSERT_EQ(feature.at("properties").at("id"), "earth");
    const std::array<double, 4> degrees = ringBox(feature.at("geometry").at("coordinates")[0]);
    const double scaleX = (degrees[2] - degrees[0]) / (map[2] - map[0]);
    const double scaleY = (degrees[3] - degrees[1]) / (map[3] - map[1]);
    EXPECT_NEAR(scaleX / scaleY, 1, 1e-6);
    EXPECT_GT(std::abs(scaleX - 1), 1e-3) << "the dump holds degrees";
    EXPECT_EQ(feature.at("properties").at("path"), "Earth");
    EXPECT_EQ(geo.at("features").at(2).at("properties").at("path"), "Earth / Land / Asia");
  }
}

TEST(CliProperties, LimitTheDumpToTheNamedProperties) {
  CliFolder folder;
  const std::vector<std::string> chosen{"viewPolygonCoords", "areas"};
  const auto full = mapFiles({folder.csv().string()}, folder.file("full"), {"map.json"});
  const auto small = mapFiles({folder.csv().string(), "--properties", "viewPolygonCoords,areas"},
                              folder.file("small"), {"map.json"});
  const json fullNodes = json::parse(full.at("map.json")).at("nodes");
  const json smallNodes = json::parse(small.at("map.json")).at("nodes");
  ASSERT_EQ(smallNodes.size(), fullNodes.size());
  for (std::size_t i = 0; i < smallNodes.size(); ++i) {
    SCOPED_TRACE(kTreeIds[i]);
    EXPECT_EQ(smallNodes[i].at("id"), fullNodes[i].at("id"));
    EXPECT_EQ(smallNodes[i].at("name"), fullNodes[i].at("name"));
    const json& properties = smallNodes[i].at("properties");
    EXPECT_EQ(properties.size(), chosen.size());
    for (const std::string& name : chosen)
      EXPECT_EQ(properties.at(name), fullNodes[i].at("properties").at(name)) << name;
  }
  EXPECT_GT(fullNodes[0].at("properties").size(), 10u);
}

TEST(CliProperties, AnUnknownNameIsAUsageErrorAndNothingIsWritten) {
  CliFolder folder;
  const ChildRun run = landweave(
      coarse({folder.csv().string(), "--properties", "viewPolygonCoords,noSuchThing", "-o",
              (folder.out() / "m.json").string(), "-o", (folder.out() / "m.svg").string()}));
  EXPECT_EQ(run.status, 2) << describeRun(run);
  EXPECT_NE(run.err.find("'noSuchThing'"), std::string::npos) << run.err;
  EXPECT_NE(run.err.find("viewPolygonCoords"), std::string::npos) << run.err;
  EXPECT_EQ(entriesOf(folder.out()), std::set<std::string>{});
}

// ---------------------------------------------------------------------------------------------
// 7. What a run shows: progress and a summary on standard error, never on standard output;
// the layout's own text only when asked for.

//! The layout's raw progress lines of a run: those that end in "[completed]", with a count
//! reading or not.
std::vector<std::string> progressLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    if (line.find("[completed]") != std::string::npos) lines.push_back(line);
  }
  return lines;
}

std::vector<std::string> linesOf(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

//! A duration as the command shows it.
const std::string kDuration = R"(([0-9]+ ms|[0-9]+\.[0-9] s|[0-9]+ min [0-9][0-9] s))";

//! Texts that only the layout itself writes: none may reach the console unless verbose.
const std::vector<std::string> kLayoutTexts{"[completed]", "vornoi", "add bends", "convexhull",
                                            "Not a planar graph"};

std::string layoutTextIn(const std::string& text) {
  for (const std::string& raw : kLayoutTexts)
    if (text.find(raw) != std::string::npos) return raw;
  return "";
}

//! The notice count a summary line reports, 0 when it reports none.
std::size_t reportedNotices(const std::string& summary) {
  const std::string marker = "; the layout reported ";
  const std::size_t at = summary.find(marker);
  return at == std::string::npos ? 0 : std::stoul(summary.substr(at + marker.size()));
}

struct PlainProgressCase {
  const char* label;
  std::vector<std::string> extraArgs;
  //! The layout removes its grid at the end and reports that as a phase.
  bool cleanup;
  //! The grid drawing is one more output.
  bool gridDrawing;
};

std::ostream& operator<<(std::ostream& out, const PlainProgressCase& c) { return out << c.label; }

class CliPlainProgress : public ::testing::TestWithParam<PlainProgressCase> {};

TEST_P(CliPlainProgress, GivesEveryPhaseOneNumberedLineOnStandardErrorThenTheSummary) {
  const PlainProgressCase& c = GetParam();
  CliFolder folder;
  const std::string json = (folder.out() / "m.json").string();
  const std::string svg = (folder.out() / "m.svg").string();
  const std::string grid = (folder.out() / "grid.svg").string();
  std::vector<std::string> args = coarse({folder.csv().string(), "-o", json, "-o", svg});
  args.insert(args.end(), c.extraArgs.begin(), c.extraArgs.end());
  if (c.gridDrawing) {
    args.push_back("--dump-grid");
    args.push_back(grid);
  }
  const ChildRun run = landweave(args);
  ASSERT_EQ(run.status, 0) << describeRun(run);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(layoutTextIn(run.err), "") << run.err;
  EXPECT_EQ(run.err.find('\r'), std::string::npos) << run.err;

  std::vector<std::string> titles;
  for (const std::string& line : linesOf(run.err)) titles.push_back(line);
  ASSERT_FALSE(titles.empty());
  const std::string summary = titles.back();
  titles.pop_back();
  // "[K/N] TITLE: SECONDS s", K counting up to N.
  const std::size_t count = 1 + (c.cleanup ? 15 : 14) + 2 + (c.gridDrawing ? 1 : 0);
  ASSERT_EQ(titles.size(), count) << run.err;
  for (std::size_t i = 0; i < titles.size(); ++i) {
    const std::string tag = "[" + std::to_string(i + 1) + "/" + std::to_string(count) + "] ";
    ASSERT_TRUE(titles[i].starts_with(tag)) << titles[i];
    EXPECT_THAT(titles[i], ::testing::MatchesRegex(R"(.*: )" + kDuration)) << titles[i];
    titles[i] = titles[i].substr(tag.size(), titles[i].rfind(": ") - tag.size());
  }
  EXPECT_EQ(titles.front(), "read " + folder.csv().string());
  EXPECT_EQ(titles[1], "Generate Oracle level :3");
  EXPECT_EQ(std::count(titles.begin(), titles.end(), "Cleanup"), c.cleanup ? 1 : 0);
  std::vector<std::string> writes{"write " + json, "write " + svg};
  if (c.gridDrawing) writes.push_back("write " + grid);
  EXPECT_EQ(std::vector<std::string>(titles.end() - static_cast<long>(writes.size()), titles.end()),
            writes);

  EXPECT_TRUE(summary.starts_with("mapped 8 leaves, 4 regions, ")) << summary;
  EXPECT_NE(summary.find(" -> " + json + " ("), std::string::npos) << summary;
  EXPECT_NE(summary.find(", " + svg + " ("), std::string::npos) << summary;
  if (reportedNotices(summary) > 0) {
    EXPECT_TRUE(summary.ends_with(" (see --verbose)")) << summary;
  }
}

INSTANTIATE_TEST_SUITE_P(Cli, CliPlainProgress,
                         ::testing::Values(PlainProgressCase{"cleaning_up", {}, true, false},
                                           PlainProgressCase{
                                               "keeping_the_grid", {"--keep-grid"}, false, false},
                                           PlainProgressCase{"drawing_the_grid", {}, false, true}));

TEST(CliProgress, OnATerminalOneLineIsRedrawnInPlaceAndTheSummaryFollows) {
  CliFolder folder;
  const std::string json = (folder.out() / "m.json").string();
  const ChildRun run = landweaveOnTerminal(coarse({folder.csv().string(), "-o", json}), 250);
  ASSERT_EQ(run.status, 0) << describeRun(run);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(layoutTextIn(run.err), "") << run.err;

  // Every phase draws the line afresh from its start: "\r[K/N] TITLE ... \033[K".
  const std::size_t count = 1 + 15 + 1;
  std::set<std::string> drawnPhases;
  std::size_t draws = 0;
  for (std::size_t at = run.err.find("\r["); at != std::string::npos;
       at = run.err.find("\r[", at + 1)) {
    const std::size_t end = run.err.find("\033[K", at);
    ASSERT_NE(end, std::string::npos) << run.err;
    const std::string line = run.err.substr(at + 1, end - at - 1);
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    EXPECT_THAT(line, ::testing::MatchesRegex(R"(\[[0-9]+/17\] .+  )" + kDuration)) << line;
    drawnPhases.insert(line.substr(0, line.find(']') + 1));
    ++draws;
  }
  EXPECT_EQ(drawnPhases.size(), count) << run.err;
  EXPECT_GE(draws, count);
  EXPECT_TRUE(drawnPhases.count("[17/17]") == 1) << run.err;

  // The line is taken away before the summary, which stands on a line of its own; no plain
  // phase lines besides.
  const std::string lastDraw = "\r\033[K";
  const std::size_t summaryAt = run.err.rfind(lastDraw);
  ASSERT_NE(summaryAt, std::string::npos) << run.err;
  const std::string summary = run.err.substr(summaryAt + lastDraw.size());
  EXPECT_TRUE(summary.starts_with("mapped 8 leaves, 4 regions, ")) << summary;
  EXPECT_TRUE(summary.ends_with("\r\n")) << summary;
  EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
  EXPECT_NE(summary.find(" -> " + json + " ("), std::string::npos) << summary;
}

TEST(CliProgress, DashOutputWritesTheJsonToStandardOutputAndProgressToStandardError) {
  CliFolder folder;
  const ChildRun run = landweave(
      coarse({folder.csv().string(), "-o", "-", "-o", (folder.out() / "m.json").string()}));
  ASSERT_EQ(run.status, 0) << describeRun(run);
  EXPECT_EQ(run.out, test::fileText(folder.out() / "m.json"));
  EXPECT_EQ(json::parse(run.out).at("nodes").size(), kTreeIds.size());
  const std::vector<std::string> lines = linesOf(run.err);
  ASSERT_GE(lines.size(), 18u) << run.err;
  EXPECT_THAT(lines[1], ::testing::MatchesRegex(R"(\[2/18\] Generate Oracle level :[1-9]: .*)"));
  EXPECT_TRUE(lines[16].starts_with("[17/18] write standard output: ")) << lines[16];
  EXPECT_NE(lines.back().find(" -> standard output, "), std::string::npos) << lines.back();
}

TEST(CliProgress, QuietPrintsNothing) {
  CliFolder folder;
  const ChildRun run = landweave(
      coarse({folder.csv().string(), "--quiet", "-o", (folder.out() / "m.json").string()}));
  ASSERT_EQ(run.status, 0) << describeRun(run);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "");
  EXPECT_GT(test::fileText(folder.out() / "m.json").size(), 1000u);
}

TEST(CliProgress, VerboseShowsTheLayoutsOwnTextAndAPhaseTimeTableWithALinePerPhase) {
  CliFolder folder;
  const std::vector<std::string> args =
      coarse({folder.csv().string(), "-o", (folder.out() / "m.json").string()});
  std::vector<std::string> verboseArgs = args;
  verboseArgs.push_back("--verbose");
  const ChildRun run = landweave(verboseArgs);
  ASSERT_EQ(run.status, 0) << describeRun(run);
  EXPECT_EQ(run.out, "");
  const std::size_t table = run.err.find("phase times:\n");
  ASSERT_NE(table, std::string::npos) << run.err;
  std::vector<std::string> rows;
  std::istringstream in(run.err.substr(table + std::strlen("phase times:\n")));
  // Rows read "  TITLE   SECONDS s".
  for (std::string line; std::getline(in, line);) {
    if (!line.starts_with("  ") || !line.ends_with(" s")) break;
    std::string title = line.substr(2, line.size() - 4);
    const std::size_t lastSpace = title.find_last_of(' ');
    if (lastSpace == std::string::npos) break;
    const std::string seconds = title.substr(lastSpace + 1);
    if (seconds.empty() || seconds.find_first_not_of("0123456789.") != std::string::npos) break;
    title.erase(title.find_last_not_of(' ', lastSpace) + 1);
    rows.push_back(title);
  }
  ASSERT_FALSE(rows.empty()) << run.err;
  EXPECT_EQ(rows.back(), "total");

  // The layout's own progress lines came to standard error as written (its diagnostics on
  // standard error among them), each phase with its row in the table, in the same order.
  const std::string echoed = run.err.substr(0, table);
  const std::vector<std::string> lines = progressLines(echoed);
  ASSERT_GE(lines.size(), 10u) << run.err;
  EXPECT_EQ(lines.front(), "Generate Oracle level :3 ... [completed]");
  ASSERT_EQ(rows.size(), test::countOf(echoed, "[completed]") + 1u) << run.err;
  std::size_t from = 0;
  for (std::size_t i = 0; i + 1 < rows.size(); ++i) {
    const std::size_t at = echoed.find(rows[i], from);
    ASSERT_NE(at, std::string::npos) << "no phase '" << rows[i] << "' after " << from;
    EXPECT_TRUE(at == 0 || echoed[at - 1] == '\n' || echoed[at - 1] == '.') << rows[i];
    from = echoed.find("[completed]", at);
    ASSERT_NE(from, std::string::npos) << rows[i];
  }
  // So did its diagnostics on standard error, where the grid phase writes its steps.
  EXPECT_NE(run.err.find("Generate grid ...  vornoi... ok...add bends ...ok...[completed]"),
            std::string::npos)
      << run.err;

  // A sound tree maps without a notice in either run, so neither summary reports one or
  // points to --verbose (how a summary words notices is RunSummary's own test). A planarity
  // test of the whole graph, tree edges across the cells included, would report a fault on
  // every run.
  const ChildRun plain = landweave(args);
  ASSERT_EQ(plain.status, 0) << describeRun(plain);
  const std::string summary = linesOf(run.err).back();
  const std::string plainSummary = linesOf(plain.err).back();
  EXPECT_EQ(reportedNotices(summary), 0u) << summary;
  EXPECT_EQ(reportedNotices(plainSummary), 0u) << plainSummary;
  EXPECT_EQ(run.err.find("Not a planar graph"), std::string::npos) << run.err;
  EXPECT_FALSE(plainSummary.ends_with("(see --verbose)")) << plainSummary;
}

// ---------------------------------------------------------------------------------------------
// 8. Directory mode.

//! The directories and regular files under `root`, `root` included ("."), links not followed.
std::set<std::string> treeEntries(const fs::path& root) {
  std::set<std::string> ids{"."};
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator();
       ++it) {
    const fs::file_status status = it->symlink_status();
    if (fs::is_directory(status) || fs::is_regular_file(status))
      ids.insert(fs::relative(it->path(), root).generic_string());
  }
  return ids;
}

//! The ids of the dumped nodes, and of the nodes that folded chains stand for.
std::set<std::string> dumpIds(const std::string& text) {
  const json document = json::parse(text);
  std::set<std::string> ids;
  for (const json& node : document.at("nodes")) {
    ids.insert(node.at("id"));
    if (node.contains("ids"))
      for (const json& id : node.at("ids")) ids.insert(id);
  }
  return ids;
}

void expectRenderedPng(const std::string& bytes, const fs::path& path, int width,
                       std::size_t minimumColours) {
  ASSERT_GT(bytes.size(), 8u);
  EXPECT_EQ(bytes.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
  const RasterImage image = decodePng(path);
  EXPECT_EQ(image.width, width);
  EXPECT_GT(image.height, 0);
  EXPECT_GE(distinctColours(image), minimumColours);
}

// ---------------------------------------------------------------------------------------------
// Pictures: labels, title, legend, colourings.

TEST(CliLabels, VerboseCountsTheLabelsEachPictureDrawsAndDrops) {
  CliFolder folder;
  const fs::path svg = folder.out() / "m.svg", png = folder.out() / "m.png";
  const ChildRun run = landweave(coarse({folder.csv().string(), "--verbose", "-o", svg.string(),
                                         "-o", png.string(), "--png-width", "300"}));
  ASSERT_EQ(run.status, 0) << describeRun(run);
  const auto tally = [&](const fs::path& path) {
    const std::string prefix = "labels in " + path.string() + ": ";
    const std::size_t at = run.err.find(prefix);
    std::pair<int, int> counts{-1, -1};
    if (at != std::string::npos) {
      std::sscanf(run.err.c_str() + at + prefix.size(), "%d drawn, %d dropped", &counts.first,
                  &counts.second);
    }
    return counts;
  };
  // Eleven named regions below the root; the narrow PNG has room for fewer labels.
  const auto [svgDrawn, svgDropped] = tally(svg);
  const auto [pngDrawn, pngDropped] = tally(png);
  EXPECT_EQ(svgDrawn + svgDropped, 11) << run.err;
  EXPECT_EQ(pngDrawn + pngDropped, 11) << run.err;
  EXPECT_LT(pngDrawn, svgDrawn);
  const std::string text = test::fileText(svg);
  std::size_t texts = 0;
  for (const std::string id : {"leaf-labels", "region-labels"}) {
    const std::size_t from = text.find("<g id=\"" + id + "\"");
    ASSERT_NE(from, std::string::npos);
    const std::string part = text.substr(from, text.find("</g>", from) - from);
    for (std::size_t at = part.find("<text"); at != std::string::npos;
         at = part.find("<text", at + 1))
      ++texts;
  }
  EXPECT_EQ(int(texts), svgDrawn);

  const ChildRun quiet = landweave(coarse({folder.csv().string(), "-q", "-o", svg.string()}));
  EXPECT_EQ(quiet.err, "");
}

TEST(CliPictures, TitleAndLegendFollowTheirOptions) {
  CliFolder folder;
  const fs::path svg = folder.out() / "m.svg";
  ASSERT_EQ(landweave(coarse({folder.csv().string(), "-q", "-o", svg.string()})).status, 0);
  std::string text = test::fileText(svg);
  EXPECT_NE(text.find(">Earth</text>"), std::string::npos);  // the root's name
  EXPECT_NE(text.find("<g id=\"legend\""), std::string::npos);
  EXPECT_NE(text.find(">Sea, &quot;deep&quot; 53.3%</text>"), std::string::npos);

  ASSERT_EQ(landweave(coarse({folder.csv().string(), "-q", "--title", "Blue <planet>",
                              "--no-legend", "-o", svg.string()}))
                .status,
            0);
  text = test::fileText(svg);
  EXPECT_NE(text.find(">Blue &lt;planet&gt;</text>"), std::string::npos);
  EXPECT_EQ(text.find(">Earth</text>"), std::string::npos);
  EXPECT_EQ(text.find("<g id=\"legend\""), std::string::npos);
}

TEST(CliPictures, ColoursByWhatColorByNames) {
  CliFolder folder;
  const fs::path svg = folder.out() / "m.svg";
  const auto legendOf = [&](const std::string& by) {
    const ChildRun run =
        landweave(coarse({folder.csv().string(), "-q", "--color-by", by, "-o", svg.string()}));
    EXPECT_EQ(run.status, 0) << describeRun(run);
    const std::string text = test::fileText(svg);
    const std::size_t from = text.find("<g id=\"legend\"");
    return from == std::string::npos ? std::string() : text.substr(from);
  };
  EXPECT_NE(legendOf("top").find(">Land 36.4%</text>"), std::string::npos);
  EXPECT_NE(legendOf("depth").find(">depth 2 100.0%</text>"), std::string::npos);
  EXPECT_NE(legendOf("weight").find(">Weight</text>"), std::string::npos);
  // No name has a type: one entry for all.
  EXPECT_NE(legendOf("extension").find(">other 100.0%</text>"), std::string::npos);
}

TEST(CliDirectory, MapsASystemFolderAndRendersIt) {
  // A small folder with sub-folders that the build's own packages install; a folder of our
  // own when none is there.
  fs::path root;
  for (const char* candidate : {"/usr/include/nlohmann", "/usr/share/doc/libtriangle-dev"}) {
    if (fs::is_directory(candidate)) {
      root = candidate;
      break;
    }
  }
  CliFolder folder;
  if (root.empty()) {
    root = folder.file("tree");
    fs::create_directories(root / "a" / "b");
    test::writeFile(root / "a" / "one.txt", std::string(300, 'x'));
    test::writeFile(root / "a" / "b" / "two.txt", std::string(700, 'y'));
    test::writeFile(root / "three.txt", std::string(500, 'z'));
  }
  const auto files = mapFiles({"--dir", root.string(), "--png-width", "300"}, folder.out(),
                              {"map.json", "map.svg", "map.png"});
  EXPECT_EQ(dumpIds(files.at("map.json")), treeEntries(root)) << root;
  expectRenderedPng(files.at("map.png"), folder.out() / "map.png", 300, 8);

  // The SVG file itself renders with the stand-alone rasteriser too.
  const fs::path rendered = folder.file("rendered.png");
  const ChildRun convert = runChild(
      "rsvg-convert", {"-w", "300", "-o", rendered.string(), (folder.out() / "map.svg").string()},
      {}, true);
  if (convert.status == -1) GTEST_SKIP() << "rsvg-convert is not available";
  EXPECT_EQ(convert.status, 0) << describeRun(convert);
  EXPECT_EQ(convert.err, "");
  expectRenderedPng(test::fileText(rendered), rendered, 300, 8);
}

TEST(CliDirectory, DoesNotFollowSymbolicLinksAndWeighsFilesByTheirSize) {
  CliFolder folder;
  const fs::path root = folder.file("project");
  fs::create_directories(root / "src" / "util");
  fs::create_directories(root / "docs");
  fs::create_directories(root / "empty");
  test::writeFile(root / "src" / "main.c", std::string(3000, 'm'));
  test::writeFile(root / "src" / "util" / "a.c", std::string(1200, 'a'));
  test::writeFile(root / "src" / "util" / "b.c", std::string(800, 'b'));
  test::writeFile(root / "docs" / "guide.txt", std::string(5000, 'g'));
  test::writeFile(root / "README", "readme\n");
  // Links to a big folder, to a file and to the folder itself: none may be followed.
  fs::create_directory_symlink("/usr/include", root / "system-headers");
  fs::create_symlink("../README", root / "docs" / "readme-link");
  fs::create_directory_symlink("..", root / "src" / "up");

  const auto files = mapFiles({"--dir", root.string(), "--png-width", "240"}, folder.out(),
                              {"map.json", "map.png"});
  const json nodes = json::parse(files.at("map.json")).at("nodes");
  std::map<std::string, double> size;
  for (const json& node : nodes) {
    const json& properties = node.at("properties");
    const double weight = properties.contains("size") ? properties.at("size").get<double>() : 0;
    size[node.at("id")] = weight;
    // Every node of a folded chain weighs what its last node does.
    if (node.contains("ids"))
      for (const json& id : node.at("ids")) size[id] = weight;
  }
  const std::map<std::string, double> expected{
      {".", 10007},           {"README", 7},        {"docs", 5000},       {"docs/guide.txt", 5000},
      {"empty", 0},           {"src", 5000},        {"src/main.c", 3000}, {"src/util", 2000},
      {"src/util/a.c", 1200}, {"src/util/b.c", 800}};
  EXPECT_EQ(size, expected);
  expectRenderedPng(files.at("map.png"), folder.out() / "map.png", 240, 8);
}

// The folder "locked" cannot be listed: mode 000 where that stops the user, else (for root)
// it heads a chain of folders whose path outgrows PATH_MAX, so that the deepest one cannot be
// listed.
TEST(CliDirectory, AnUnreadableEntryIsReportedOnceAndIsNotFatal) {
  CliFolder folder;
  const fs::path root = folder.file("project");
  fs::create_directories(root / "locked");
  test::writeFile(root / "locked" / "hidden.txt", "secret");
  test::writeFile(root / "a.txt", std::string(100, 'a'));
  test::writeFile(root / "b.txt", std::string(200, 'b'));
  fs::permissions(root / "locked", fs::perms::none);
  std::error_code refused;
  fs::directory_iterator probe(root / "locked", refused);
  std::unique_ptr<test::LongPathChain> chain;
  if (!refused) {
    fs::permissions(root / "locked", fs::perms::owner_all);
    fs::remove(root / "locked" / "hidden.txt");
    chain = std::make_unique<test::LongPathChain>(root / "locked", 25);
    ASSERT_EQ(chain->levels(), 25u);
  }
  const ChildRun run =
      landweave(coarse({"--dir", root.string(), "-o", (folder.out() / "map.json").string()}));
  fs::permissions(root / "locked", fs::perms::owner_all);
  EXPECT_EQ(run.status, 0) << describeRun(run);
  EXPECT_NE(run.err.find("1 entries could not be read"), std::string::npos) << run.err;
  EXPECT_EQ(run.err.find("could not be read"), run.err.rfind("could not be read"));
  std::set<std::string> ids = dumpIds(test::fileText(folder.out() / "map.json"));
  if (chain) {
    // The chain's folders down to the one that cannot be listed, each below the one before.
    std::string id = "locked";
    std::size_t depth = 0;
    while (ids.erase(id + "/" + test::LongPathChain::name()) == 1) {
      id += "/" + test::LongPathChain::name();
      ++depth;
    }
    EXPECT_GT(depth, 0u);
    EXPECT_LT(depth, 25u);
  }
  EXPECT_EQ(ids, (std::set<std::string>{".", "a.txt", "b.txt", "locked"}));
}

// ---------------------------------------------------------------------------------------------
// 8b. An interrupted run leaves no file behind and ends by its signal.

struct InterruptCase {
  const char* label;
  int signal;
  int status;  //!< as a shell shows it: 128 + the signal
};

std::ostream& operator<<(std::ostream& out, const InterruptCase& c) { return out << c.label; }

class CliInterrupt : public ::testing::TestWithParam<InterruptCase> {};

//! Whether the process `pid`, a child of this one, has ended; it stays waitable.
bool hasEnded(pid_t pid) {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == pid;
}

TEST_P(CliInterrupt, RemovesTheFileBeingWrittenAndEndsByTheSignal) {
  const InterruptCase& c = GetParam();
  CliFolder folder;
  bool sawTemporary = false;
  ChildOptions options;
  // A large picture takes a while to render into its temporary file: the signal comes as soon
  // as that file is there.
  options.whileRunning = [&](pid_t pid) {
    while (!hasEnded(pid)) {
      for (const fs::directory_entry& entry : fs::directory_iterator(folder.out()))
        if (entry.path().filename().string().find(".tmp-") != std::string::npos)
          sawTemporary = true;
      if (sawTemporary) {
        ::kill(pid, c.signal);
        return;
      }
      ::usleep(1000);
    }
  };
  const ChildRun run =
      landweave(coarse({folder.csv().string(), "-q", "-o", (folder.out() / "map.png").string(),
                        "--png-width", "6000"}),
                options);
  ASSERT_TRUE(sawTemporary) << describeRun(run);
  EXPECT_EQ(run.status, c.status) << describeRun(run);
  EXPECT_EQ(entriesOf(folder.out()), std::set<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Cli, CliInterrupt,
                         ::testing::Values(InterruptCase{"sigterm", SIGTERM, 143},
                                           InterruptCase{"sigint", SIGINT, 130}));

// ---------------------------------------------------------------------------------------------
// 9. The picture of the bundled example is a map, not a blank page.

TEST(CliPng, TheBundledExampleRendersToAColourfulMap) {
  CliFolder folder;
  const fs::path example = fs::path(LANDWEAVE_SOURCE_DIR) / "examples" / "world-population.csv";
  const fs::path png = folder.out() / "world.png";
  const ChildRun run =
      landweave({example.string(), "-q", "-o", png.string(), "--png-width", "400"});
  ASSERT_EQ(run.status, 0) << describeRun(run);
  const RasterImage image = decodePng(png);
  ASSERT_EQ(image.width, 400);
  ASSERT_GT(image.height, 100);
  EXPECT_GE(distinctColours(image), 20u);

  // The corner is the background (the map keeps a margin); the regions cover much of the rest.
  const std::uint32_t background = image.at(0, 0);
  EXPECT_EQ(image.at(image.width - 1, image.height - 1), background);
  const auto covered = std::count_if(image.pixels.begin(), image.pixels.end(),
                                     [&](std::uint32_t pixel) { return pixel != background; });
  EXPECT_GE(static_cast<double>(covered), 0.30 * static_cast<double>(image.pixels.size()));
}

// ---------------------------------------------------------------------------------------------
// 10. The grid drawing.

//! The fill in force at each <circle> of `svg`, counted: its own fill attribute, else that of
//! the nearest enclosing element that has one. A plain tag scan: the drawing is one flat
//! document of elements without comments or text that holds '<' or '>'.
std::map<std::string, std::size_t> circleFills(const std::string& svg) {
  std::map<std::string, std::size_t> fills;
  std::vector<std::string> inherited{""};
  std::size_t at = 0;
  while ((at = svg.find('<', at)) != std::string::npos) {
    const std::size_t end = svg.find('>', at);
    if (end == std::string::npos) break;
    const std::string_view tag(svg.data() + at + 1, end - at - 1);
    at = end + 1;
    if (tag.starts_with('/')) {
      if (inherited.size() > 1) inherited.pop_back();
      continue;
    }
    if (tag.starts_with('?') || tag.starts_with('!')) continue;
    const std::string_view name = tag.substr(0, tag.find_first_of(" \t\n/"));
    std::string fill = inherited.back();
    if (const std::size_t key = tag.find(" fill=\""); key != std::string_view::npos) {
      const std::size_t from = key + 7;
      fill = std::string(tag.substr(from, tag.find('"', from) - from));
    }
    if (name == "circle") ++fills[fill];
    if (!tag.ends_with('/')) inherited.push_back(fill);
  }
  return fills;
}

TEST(CliDumpGrid, DrawsTheGridNodesInAtLeastFourColours) {
  CliFolder folder;
  const auto files = mapFiles({folder.csv().string()}, folder.out(), {"map.json", "map.grid.svg"});
  const std::string& svg = files.at("map.grid.svg");
  ASSERT_TRUE(svg.starts_with("<svg") || svg.starts_with("<?xml")) << svg.substr(0, 200);
  std::map<std::string, std::size_t> fills = circleFills(svg);
  fills.erase("none");
  fills.erase("");
  EXPECT_GE(fills.size(), 4u);
  if (pythonImports("xml.etree.ElementTree")) {
    EXPECT_EQ(svgCheck(folder.out() / "map.grid.svg"), 0);
  }
}

}  // namespace
}  // namespace landweave
