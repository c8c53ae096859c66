/*
 * Feeds Newick texts from memory to the reader and checks the records it returns or the message of
 * the InputError it throws. Records come parent first, so the tests address them by index. Leaf
 * weights are read both with the default options and with branch lengths as the weight field.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/InputError.h"
#include "app/NewickReader.h"

namespace landweave {
namespace {

TreeData newick(const std::string& text, const ReadOptions& options = {}) {
  std::istringstream in(text);
  return readNewick(in, "t.nwk", options);
}

// Any exception but InputError escapes and fails the test.
std::string newickError(const std::string& text, const ReadOptions& options = {}) {
  try {
    newick(text, options);
  } catch (const InputError& error) {
    return error.what();
  }
  return "no error";
}

ReadOptions byBranchLength() {
  ReadOptions options;
  options.weightField = "branch-length";
  return options;
}

TEST(ReadNewick, WeighsLeavesByBranchLengthWhenAsked) {
  // A record's place is set by its opening parenthesis, not its label, so the order is R, AB, A,
  // B, C.
  const std::string text = "((A:2.5,B:0.5)AB:9,C:1e1)R;";
  const TreeData lengths = newick(text, byBranchLength());
  ASSERT_EQ(lengths.records.size(), 5u);
  EXPECT_EQ(lengths.records[1].name, "AB");
  EXPECT_EQ(lengths.records[1].weight, std::nullopt);  // inner nodes keep no weight
  EXPECT_EQ(lengths.records[2].weight, 2.5);
  EXPECT_EQ(lengths.records[3].weight, 0.5);
  EXPECT_EQ(lengths.records[4].weight, 10.0);
  const TreeData counted = newick(text);
  EXPECT_EQ(counted.records[2].weight, 1.0);
  EXPECT_EQ(counted.records[4].weight, 1.0);
}

TEST(ReadNewick, RefusesLeafLengthsThatCannotBeWeights) {
  // The position is that of the leaf's label, B in column 3, not of its number.
  EXPECT_EQ(newickError("(A:1,\n  B:-0.5);", byBranchLength()),
            "t.nwk:2:3: weight '-0.5' is negative");
  EXPECT_EQ(newickError("(A:1,B);", byBranchLength()), "t.nwk:1:6: leaf without a branch length");
  // Without the option a negative length is only a drawing hint and is accepted.
  EXPECT_EQ(newick("(A:1,B:-0.5);").records.size(), 3u);
}

TEST(ReadNewick, ParsesDeepNestingWithoutRecursion) {
  constexpr std::size_t depth = 200000;
  const std::string text = std::string(depth, '(') + "leaf" + std::string(depth, ')') + ";";
  const TreeData tree = newick(text);
  ASSERT_EQ(tree.records.size(), depth + 1);
  EXPECT_EQ(tree.records.back().name, "leaf");
  // Ids count records from 0: the inner nodes are 0 to 199999, and the leaf hangs below the
  // innermost.
  EXPECT_EQ(tree.records.back().parent, std::to_string(depth - 1));
}

TEST(ReadNewick, KeepsUnderscoresOnlyInQuotedLabels) {
  // Record 0 is the unnamed root. Inside quotes a doubled quote stands for one.
  const TreeData tree = newick("(a_b,'c_d','it''s');");
  ASSERT_EQ(tree.records.size(), 4u);
  EXPECT_EQ(tree.records[1].name, "a b");
  EXPECT_EQ(tree.records[2].name, "c_d");
  EXPECT_EQ(tree.records[3].name, "it's");
}

}  // namespace
}  // namespace landweave
