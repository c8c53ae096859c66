// The property dump of a fixed tree, compared with the one recorded when the relaxation
// was set to stop at the precision positions are stored in: optimisations must not change a
// single byte of the output. (The relaxed positions themselves are checked against an
// exact solve in the host's tests.)

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iomanip>
#include <sstream>

#include "app/PipelineRun.h"
#include "app/PropertyJsonWriter.h"
#include "app/TreeReader.h"

namespace landweave {
namespace {

//! 64-bit FNV-1a: a short, stable fingerprint of the recorded bytes.
std::uint64_t fingerprint(const std::string& bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const unsigned char c : bytes) {
    hash ^= c;
    hash *= 0x100000001b3ull;
  }
  return hash;
}

TEST(RecordedOutput, PropertyDumpOfAFixedTreeIsUnchanged) {
  const std::filesystem::path folder =
      std::filesystem::path(LANDWEAVE_SOURCE_DIR) / "tests" / "data" / "recorded";
  std::ifstream digest(folder / "random-40.digest");
  std::size_t recordedSize = 0;
  std::string recordedHash;
  ASSERT_TRUE(digest >> recordedSize >> recordedHash);

  const TreeData tree = readTree((folder / "random-40.csv").string(), ReadOptions{});
  const test::PipelineRun run = test::runPipeline(tree);
  ASSERT_TRUE(run.ok);
  std::ostringstream json;
  writePropertyJson(json, run.tree, run.built);
  std::ostringstream hash;
  hash << std::hex << std::setw(16) << std::setfill('0') << fingerprint(json.str());
  EXPECT_EQ(json.str().size(), recordedSize);
  EXPECT_EQ(hash.str(), recordedHash);
}

}  // namespace
}  // namespace landweave
