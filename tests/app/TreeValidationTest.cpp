#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "app/InputError.h"
#include "app/TreeValidation.h"

namespace landweave {
namespace {

//! A tree written compactly: "id:parent" per record ("id:" for a root), records on lines 1, 2...
TreeData tree(const std::vector<std::string>& records) {
  TreeData data;
  data.source = std::string(1, 't');
  std::size_t line = 0;
  for (const std::string& text : records) {
    TreeRecord record;
    const std::size_t colon = text.find(':');
    record.id = text.substr(0, colon);
    // For "r:" the colon is at 1 and the size is 2, so 2 < 2 fails and the record stays a root.
    // Each text needs its colon: without one, npos + 1 wraps to 0 and the record would become its
    // own parent.
    if (colon + 1 < text.size()) record.parent = text.substr(colon + 1);
    record.line = ++line;
    data.records.push_back(record);
  }
  return data;
}

struct BadTree {
  const char* what;
  std::vector<std::string> records;
  std::string message;  // the whole what()
};

TEST(ValidateTree, ReportsTheFirstProblemInFileOrder) {
  const std::vector<BadTree> cases = {
      {"empty", {}, "t: empty tree"},
      {"duplicate at the second", {"r:", "a:r", "b:r", "a:b"}, "t:4: duplicate id 'a'"},
      {"unknown parent", {"r:", "a:x"}, "t:2: unknown parent 'x'"},
      {"several roots", {"a:r", "r:", "s:", "t:"}, "t:3: several roots: 'r' and 's'"},
      {"own parent", {"r:", "a:a"}, "t:2: cycle through 'a'"},
      {"no root", {"a:c", "b:a", "c:b"}, "t:1: cycle through 'a'"},
      {"cycle beside the root", {"r:", "x:r", "c:d", "d:c"}, "t:3: cycle through 'c'"},
      {"below a cycle, the cycle's first record",
       {"r:", "hang:q", "p:q", "q:p"},
       "t:3: cycle through 'p'"},
      {"earlier line wins over a later kind",
       {"r:", "a:missing", "r:"},
       "t:2: unknown parent 'missing'"},
  };
  for (const BadTree& c : cases) {
    try {
      validateTree(tree(c.records));
      ADD_FAILURE() << c.what << ": no error";
    } catch (const InputError& error) {
      EXPECT_EQ(error.what(), c.message) << c.what;
    }
  }
}

TEST(ValidateTree, RefusesNegativeAndNonFiniteWeights) {
  TreeData data = tree({"r:", "a:r"});
  data.records[1].weight = -2.5;
  // The inner catch checks the text and then rethrows, since EXPECT_THROW passes only if the
  // exception reaches it.
  EXPECT_THROW(
      {
        try {
          validateTree(data);
        } catch (const InputError& error) {
          EXPECT_STREQ(error.what(), "t:2: weight '-2.5' is negative");
          throw;
        }
      },
      InputError);
  // Ordered comparisons with NaN are false, so a test for weight < 0 alone would let it through.
  data.records[1].weight = std::numeric_limits<double>::quiet_NaN();
  EXPECT_THROW(validateTree(data), InputError);
  data.records[1].weight = 0.0;
  EXPECT_NO_THROW(validateTree(data));
}

TEST(ValidateTree, RefusesLeafWeightsWhoseSumOverflowsAtTheLeafWhereItDoes) {
  const double largest = std::numeric_limits<double>::max();
  struct Case {
    const char* what;
    std::vector<std::string> records;
    std::vector<double> weights;  // per record, -1 for none
    std::string message;          // empty: valid
  };
  const std::vector<Case> cases = {
      {"two halves of too much",
       {"r:", "a:r", "b:r"},
       {-1, 1e308, 1e308},
       "t:3: leaf weights add up to more than the largest number (1.79769e+308)"},
      {"the largest alone", {"r:", "a:r", "b:r"}, {-1, largest, 0}, ""},
      {"three that fit", {"r:", "a:r", "b:r", "c:r"}, {-1, 5e307, 5e307, 5e307}, ""},
      {"the third passes",
       {"r:", "a:r", "b:r", "c:r"},
       {-1, 6e307, 6e307, 6e307},
       "t:4: leaf weights add up to more than the largest number (1.79769e+308)"},
      {"inner weights do not count", {"r:", "a:r", "b:a"}, {1e308, 1e308, 1e308}, ""},
  };
  for (const Case& c : cases) {
    TreeData data = tree(c.records);
    for (std::size_t i = 0; i < c.weights.size(); ++i)
      if (c.weights[i] >= 0) data.records[i].weight = c.weights[i];
    try {
      validateTree(data);
      // Reached only if nothing was thrown, so a case that expects a message fails here.
      EXPECT_EQ(c.message, "") << c.what;
    } catch (const InputError& error) {
      EXPECT_EQ(error.what(), c.message) << c.what;
    }
  }
}

TEST(OrderTree, PutsParentsFirstAndKeepsSiblingsInFileOrder) {
  // File order: children before their parents, siblings interleaved across subtrees.
  const TreeData data = tree({"a1:a", "b:r", "a2:a", "a:r", "r:", "b1:b", "a11:a1"});
  const TreeOrder order = orderTree(data);
  std::vector<std::string> ids;
  for (const std::size_t i : order.order) ids.push_back(data.records[i].id);
  // A subtree is finished before the next sibling starts. b stands before a in the file, so b and
  // b1 precede a and everything below it.
  EXPECT_EQ(ids, (std::vector<std::string>{"r", "b", "b1", "a", "a1", "a11", "a2"}));
  // Depths and parents are indexed by record, not by place in the order: record 4 is r with depth
  // 0, and record 0 is a1, whose parent a is record 3.
  EXPECT_EQ(order.depth, (std::vector<std::size_t>{2, 1, 2, 1, 0, 2, 3}));
  EXPECT_EQ(order.parent[4], TreeOrder::none);
  EXPECT_EQ(order.parent[0], 3u);
}

TEST(OrderTree, HandlesAMillionLevelsDeep) {
  constexpr std::size_t count = 1'000'000;
  TreeData data;
  data.records.resize(count);
  // Listed bottom-up, so every parent comes after its child.
  for (std::size_t i = 0; i < count; ++i) {
    TreeRecord& record = data.records[i];
    // With a count of 3 the ids would be 2, 1, 0: record 0 is the deepest, and the last record,
    // with id 0, is the root.
    record.id = std::to_string(count - 1 - i);
    if (i + 1 < count) record.parent = std::to_string(count - 2 - i);
  }
  const TreeOrder order = orderTree(data);
  ASSERT_EQ(order.order.size(), count);
  EXPECT_EQ(order.order.front(), count - 1);
  EXPECT_EQ(order.order.back(), 0u);
  EXPECT_EQ(order.depth[0], count - 1);

  // The same chain closed into a ring: found without recursion as well.
  data.records.back().parent = data.records.front().id;
  EXPECT_THROW(validateTree(data), InputError);
}

}  // namespace
}  // namespace landweave
