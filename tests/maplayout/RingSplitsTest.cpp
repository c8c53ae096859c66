/*
 * Checks a container of ring split records that is filled by appending and read in two ways: by
 * iterating over whole records and by looking up the index of a ring node's record. One sample
 * table with a gap in its ring ids feeds the tests. They also hold the container to growing ring
 * ids and to an unchanged size after a refused append.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "maplayout/RingSplit.h"

namespace landweave {
namespace {

using syb::node;

//! Two building passes: ring ids 10..12 at depths 2, 2, 3, then 20..21 at depth 1 after other
//! nodes were made in between; 21 splits the edge to ring node 11, 12 the one to 10.
RingSplits twoPasses() {
  RingSplits splits;
  // A farSplit is the index of the earlier record whose ring node is this record's far node: ring
  // 12 has far node 10, which is record 0.
  const std::vector<RingSplit> records = {
      {node(10), node(1), node(2), RingSplit::kNoSplit, 2},
      {node(11), node(3), node(4), RingSplit::kNoSplit, 2},
      {node(12), node(1), node(10), 0, 3},
      {node(20), node(5), node(6), RingSplit::kNoSplit, 1},
      {node(21), node(3), node(11), 1, 1},
  };
  for (const RingSplit& r : records) splits.push_back(r);
  return splits;
}

TEST(RingSplits, EntriesReadBackAcrossIdAndDepthRuns) {
  const RingSplits splits = twoPasses();
  struct Expected {
    unsigned ring, corner, far;
    std::uint32_t farSplit, depth;
  };
  const std::vector<Expected> expected = {{10, 1, 2, RingSplit::kNoSplit, 2},
                                          {11, 3, 4, RingSplit::kNoSplit, 2},
                                          {12, 1, 10, 0, 3},
                                          {20, 5, 6, RingSplit::kNoSplit, 1},
                                          {21, 3, 11, 1, 1}};
  ASSERT_EQ(splits.size(), expected.size());
  std::size_t i = 0;
  for (const RingSplit split : splits) {
    EXPECT_EQ(split.ring.id, expected[i].ring) << i;
    EXPECT_EQ(split.corner.id, expected[i].corner) << i;
    EXPECT_EQ(split.far.id, expected[i].far) << i;
    EXPECT_EQ(split.farSplit, expected[i].farSplit) << i;
    EXPECT_EQ(split.depth, expected[i].depth) << i;
    ++i;
  }
  // Iteration has to reach the last record; a loop that stopped early would pass the checks above.
  EXPECT_EQ(i, expected.size());
}

TEST(RingSplits, OnlyRingNodesHaveAnEntry) {
  const RingSplits splits = twoPasses();
  // Before, between and after the two runs of ring ids, and each run's ends.
  const std::vector<std::pair<unsigned, std::uint32_t>> cases = {
      {0, RingSplit::kNoSplit},  {9, RingSplit::kNoSplit},  {10, 0}, {12, 2},
      {13, RingSplit::kNoSplit}, {19, RingSplit::kNoSplit}, {20, 3}, {21, 4},
      {22, RingSplit::kNoSplit}};
  // Id 20 is ten past id 10 but has index 3: the unused ids 13 to 19 take up no index.
  for (const auto& [id, index] : cases) EXPECT_EQ(splits.indexOf(node(id)), index) << id;
  EXPECT_EQ(RingSplits().indexOf(node(0)), RingSplit::kNoSplit);
}

TEST(RingSplits, RingIdsMustGrow) {
  RingSplits splits = twoPasses();
  EXPECT_THROW(splits.push_back({node(21), node(1), node(2), RingSplit::kNoSplit, 0}),
               std::logic_error);
  // 15 is unused, yet it lies below the last id 21, so it is refused like the repeated 21.
  EXPECT_THROW(splits.push_back({node(15), node(1), node(2), RingSplit::kNoSplit, 0}),
               std::logic_error);
  EXPECT_EQ(splits.size(), 5u);
}

}  // namespace
}  // namespace landweave
