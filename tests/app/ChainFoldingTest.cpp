/*
 * Folds trees with foldChains and checks what becomes of runs of nodes in which all but the last
 * have exactly one child. treeOf builds the input from rows of strings, except for the deep chain,
 * which is built in place. The result is read through two parallel lists: records, and foldedIds
 * with the ids that the record at the same index stands for. A folded record keeps the id, parent
 * and line of its top node and takes the weight of its bottom one.
 */
#include "app/ChainFolding.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/InputError.h"

namespace landweave {
namespace {

//! Records from "id parent name weight" quadruples; "" for no parent, name or weight.
TreeData treeOf(const std::vector<std::vector<std::string>>& rows) {
  TreeData tree;
  tree.source = "test";
  std::size_t line = 2;
  for (const auto& row : rows) {
    TreeRecord& record = tree.records.emplace_back();
    record.id = row[0];
    if (!row[1].empty()) record.parent = row[1];
    record.name = row[2];
    record.hasName = !row[2].empty();
    // An empty field leaves the weight unset, which is not the same as a weight of 0.
    if (!row[3].empty()) record.weight = std::stod(row[3]);
    record.line = line++;
  }
  return tree;
}

TEST(FoldChains, CompactFoldersBecomeOneNodeNamedByTheirNamesJoined) {
  // src/main/java/org/example/app holds two files; src also holds README.
  const TreeData folded = foldChains(treeOf({{"src", "", "src", ""},
                                             {"main", "src", "main", ""},
                                             {"readme", "src", "README", "3"},
                                             {"java", "main", "java", ""},
                                             {"org", "java", "org", ""},
                                             {"example", "org", "example", ""},
                                             {"app", "example", "app", ""},
                                             {"a", "app", "A.java", "1"},
                                             {"b", "app", "B.java", "2"}}));
  // Nine rows, five of them folded into one: 9 - 5 + 1 = 5. The assertion also guards the indexing
  // below.
  ASSERT_EQ(folded.records.size(), 5u);
  ASSERT_EQ(folded.foldedIds.size(), 5u);
  const TreeRecord& chain = folded.records[1];
  EXPECT_EQ(chain.id, "main");
  EXPECT_EQ(chain.parent, std::optional<std::string>("src"));
  EXPECT_EQ(chain.name, "main / java / org / example / app");
  EXPECT_TRUE(chain.hasName);
  EXPECT_EQ(chain.line, 3u);
  EXPECT_EQ(folded.foldedIds[1],
            (std::vector<std::string>{"main", "java", "org", "example", "app"}));
  // The chain's bottom children hang from the folded node; the rest is as it was.
  EXPECT_EQ(folded.records[0].id, "src");
  // A record that stands only for itself has an empty list, not a list of its own id.
  EXPECT_TRUE(folded.foldedIds[0].empty());
  EXPECT_EQ(folded.records[2].id, "readme");
  // The row named "app" as parent, an id that no record has after folding.
  EXPECT_EQ(folded.records[3].parent, std::optional<std::string>("main"));
  EXPECT_EQ(folded.records[4].parent, std::optional<std::string>("main"));
  EXPECT_EQ(folded.records[4].weight, std::optional<double>(2));
}

TEST(FoldChains, AChainDownToALeafBecomesOneLeafWithTheLeafsWeight) {
  const TreeData folded = foldChains(
      treeOf({{"r", "", "root", ""}, {"m", "r", "", ""}, {"l", "m", "leaf", "7"}}));
  ASSERT_EQ(folded.records.size(), 1u);
  EXPECT_EQ(folded.records[0].id, "r");
  // The chain starts at the root, so the folded record is the root and has no parent.
  EXPECT_FALSE(folded.records[0].parent);
  // A node without a name shows its id.
  EXPECT_EQ(folded.records[0].name, "root / m / leaf");
  EXPECT_EQ(folded.records[0].weight, std::optional<double>(7));
  EXPECT_EQ(folded.foldedIds[0], (std::vector<std::string>{"r", "m", "l"}));
}

TEST(FoldChains, ChainsOfNodesWithoutNamesStayWithoutAName) {
  // Ids fill in for missing names only when some node of the chain has a name; here the result is
  // not "r / m".
  const TreeData folded = foldChains(treeOf({{"r", "", "", ""}, {"m", "r", "", "1"}}));
  ASSERT_EQ(folded.records.size(), 1u);
  EXPECT_FALSE(folded.records[0].hasName);
  EXPECT_EQ(folded.records[0].name, "");
}

TEST(FoldChains, ATreeWithoutChainsIsUnchangedRecordForRecord) {
  const TreeData tree = treeOf({{"r", "", "root", ""},
                                {"a", "r", "A", "1"},
                                {"b", "r", "B", ""},
                                {"c", "b", "C", "2"},
                                {"d", "b", "D", "3"}});
  const TreeData folded = foldChains(tree);
  // Neither r nor b has an only child, so nothing folds. Whole records are compared, in order.
  EXPECT_EQ(folded.records, tree.records);
  for (const auto& ids : folded.foldedIds) EXPECT_TRUE(ids.empty());
}

TEST(FoldChains, RecordsInAnyFileOrderAndAMillionDeepChainFoldInOnePass) {
  // Children before their parents, and a chain far deeper than any recursion could go.
  constexpr int kDepth = 1000000;
  TreeData tree;
  tree.source = "deep";
  // Counts down, so the leaf comes first and the root last, and each record names a parent not yet
  // seen.
  for (int i = kDepth - 1; i >= 0; --i) {
    TreeRecord record;
    record.id = std::to_string(i);
    if (i > 0) record.parent = std::to_string(i - 1);
    if (i == kDepth - 1) record.weight = 1;
    tree.records.push_back(record);
  }
  const TreeData folded = foldChains(tree);
  ASSERT_EQ(folded.records.size(), 1u);
  EXPECT_EQ(folded.records[0].id, "0");
  ASSERT_EQ(folded.foldedIds[0].size(), static_cast<std::size_t>(kDepth));
  EXPECT_EQ(folded.foldedIds[0].front(), "0");
  // The ids run from top to bottom, although the records came in the opposite order.
  EXPECT_EQ(folded.foldedIds[0].back(), std::to_string(kDepth - 1));
  EXPECT_EQ(folded.records[0].weight, std::optional<double>(1));
}

TEST(FoldChains, AnInvalidTreeIsRefusedAsValidationRefusesIt) {
  // No row has the id "x", so folding must throw instead of returning a tree with a dangling
  // parent.
  EXPECT_THROW(foldChains(treeOf({{"r", "", "", ""}, {"a", "x", "", ""}})), InputError);
}

}  // namespace
}  // namespace landweave
