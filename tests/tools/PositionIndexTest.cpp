/*
 * Checks a table from 2D positions to nodes in which positions within FLOAT_ERROR of each other
 * count as one. Single pairs of positions are held against the host's tolerant comparison, and
 * long random runs against a std::map that uses the same positions as keys. The remaining tests
 * pin down what a map does not settle: which of two matching entries answers, how entries are
 * numbered, and what becomes of infinite, NaN and very large coordinates.
 */
#include "tools/PositionIndex.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <random>

namespace landweave {
namespace {

using syb::FLOAT_ERROR;
using syb::node;
using syb::Vec2f;

struct MatchCase {
  const char* name;
  Vec2f recorded;
  Vec2f query;
  bool matches;
};

class PositionIndexMatch : public ::testing::TestWithParam<MatchCase> {};

// Positions near a multiple of the cell side straddle two cells.
const float kCellEdge = static_cast<float>(PositionIndex::kCellSide * 7);

// The offsets on the two sides of a cell edge add up: 0.4 and 0.4 make 0.8 tolerances, a match
// although the cells differ, while 0.6 and 0.6 make 1.2 and must not match. At 1e7 neighbouring
// floats are a whole unit apart, so that pair matches only because its values are identical.
INSTANTIATE_TEST_SUITE_P(
    Cases, PositionIndexMatch,
    ::testing::Values(
        MatchCase{"same", {3, 4}, {3, 4}, true},
        MatchCase{"withinInX", {3, 4}, {3 + 0.9f * FLOAT_ERROR, 4}, true},
        MatchCase{"withinInBoth", {3, 4}, {3 - 0.9f * FLOAT_ERROR, 4 + 0.9f * FLOAT_ERROR}, true},
        MatchCase{"beyondInX", {3, 4}, {3 + 1.2f * FLOAT_ERROR, 4}, false},
        MatchCase{"beyondInY", {3, 4}, {3, 4 - 1.2f * FLOAT_ERROR}, false},
        MatchCase{"negative", {-7.5f, -0.25f}, {-7.5f + 0.5f * FLOAT_ERROR, -0.25f}, true},
        MatchCase{"acrossACellEdgeInX",
                  {kCellEdge - 0.4f * FLOAT_ERROR, 1},
                  {kCellEdge + 0.4f * FLOAT_ERROR, 1},
                  true},
        MatchCase{"acrossACellEdgeInBoth",
                  {kCellEdge + 0.4f * FLOAT_ERROR, -kCellEdge - 0.4f * FLOAT_ERROR},
                  {kCellEdge - 0.4f * FLOAT_ERROR, -kCellEdge + 0.4f * FLOAT_ERROR},
                  true},
        MatchCase{"acrossACellEdgeBeyond",
                  {kCellEdge - 0.6f * FLOAT_ERROR, 1},
                  {kCellEdge + 0.6f * FLOAT_ERROR, 1},
                  false},
        MatchCase{"farAway", {1e7f, -1e7f}, {1e7f, -1e7f}, true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_P(PositionIndexMatch, MatchesAsTheTolerantComparisonDoes) {
  const MatchCase& c = GetParam();
  // The case itself must agree with the host's comparison, or it tests nothing.
  ASSERT_EQ(c.recorded == c.query, c.matches);
  PositionIndex index;
  index.insert(c.recorded, node(5));
  // A miss is answered with the default node, which is invalid.
  EXPECT_EQ(index.find(c.query), c.matches ? node(5) : node());
  // Inserting at a matching position must leave the recorded node in place and return it with
  // false; node(6) may only come back when a new entry was made.
  const auto [found, inserted] = index.insert(c.query, node(6));
  EXPECT_EQ(inserted, !c.matches);
  EXPECT_EQ(found, c.matches ? node(5) : node(6));
}

TEST(PositionIndex, AnswersAsAnOrderedMapOnJitteredLatticePoints) {
  // Lattice points with jitter well inside the tolerance: the ordered map's keys then form
  // a consistent order, and both tables must answer every operation alike.
  std::mt19937 random(7);
  // Halved below, these give lattice points 0.5 apart from -200 to 200. Two jittered copies of one
  // point differ by at most about 0.6 tolerances per axis, so they match.
  std::uniform_int_distribution<int> cell(-400, 400);
  std::uniform_real_distribution<float> jitter(-0.3f * FLOAT_ERROR, 0.3f * FLOAT_ERROR);
  std::uniform_int_distribution<int> operation(0, 2);
  std::map<Vec2f, node> reference;
  PositionIndex index;
  for (unsigned k = 0; k < 20000; ++k) {
    const Vec2f p(cell(random) * 0.5f + jitter(random), cell(random) * 0.5f + jitter(random));
    // The round number serves as the node, so a wrong answer tells which operation wrote it.
    const node n(k);
    switch (operation(random)) {
      case 0: {
        const auto it = reference.find(p);
        EXPECT_EQ(index.find(p), it == reference.end() ? node() : it->second);
        break;
      }
      case 1: {
        // On an occupied position emplace keeps the old node, and insert has to do the same.
        const auto [it, inserted] = reference.emplace(p, n);
        const auto [found, indexInserted] = index.insert(p, n);
        EXPECT_EQ(indexInserted, inserted);
        EXPECT_EQ(found, it->second);
        break;
      }
      default:
        // Unlike case 1, this overwrites the node; the map keeps the key it recorded first.
        reference[p] = n;
        index.assign(p, n);
    }
  }
  // With equal sizes established, going through the index's entries alone is enough; at() throws
  // if the map lacks a position.
  ASSERT_EQ(index.size(), reference.size());
  for (std::size_t i = 0; i < index.size(); ++i)
    EXPECT_EQ(reference.at(index.entry(i).position), index.entry(i).n);
}

TEST(PositionIndex, TheFirstRecordedOfTwoMatchingPositionsAnswers) {
  // 0 and 1.6 tolerances do not match each other; 0.8 matches both.
  const Vec2f left(0, 0), right(1.6f * FLOAT_ERROR, 0), middle(0.8f * FLOAT_ERROR, 0);
  // The same two positions go in both ways round, so the answer for the middle must follow the
  // order of insertion and not the coordinates.
  PositionIndex leftFirst;
  leftFirst.insert(left, node(1));
  leftFirst.insert(right, node(2));
  EXPECT_EQ(leftFirst.find(middle), node(1));
  PositionIndex rightFirst;
  rightFirst.insert(right, node(2));
  rightFirst.insert(left, node(1));
  EXPECT_EQ(rightFirst.find(middle), node(2));
  // Assigning through the middle changes the entry that answers it.
  rightFirst.assign(middle, node(9));
  // Right was recorded first and lies 0.8 tolerances from the middle, so its entry took node 9.
  // Left keeps its own node, and no third entry appears.
  EXPECT_EQ(rightFirst.find(right), node(9));
  EXPECT_EQ(rightFirst.find(left), node(1));
  EXPECT_EQ(rightFirst.size(), 2u);
}

TEST(PositionIndex, KeepsEveryEntryThroughGrowthAndClear) {
  PositionIndex index;
  // Fills a grid 250 wide and 200 high with spacing 2; k = 1234, for example, lands at (468, 8).
  for (unsigned k = 0; k < 50000; ++k) index.insert(Vec2f(k % 250 * 2.0f, k / 250 * 2.0f), node(k));
  ASSERT_EQ(index.size(), 50000u);
  for (unsigned k = 0; k < 50000; k += 97)
    EXPECT_EQ(index.find(Vec2f(k % 250 * 2.0f, k / 250 * 2.0f)), node(k));
  // Entries are numbered in the order of their insertion.
  EXPECT_EQ(index.entry(1234).n, node(1234));
  index.clear();
  EXPECT_TRUE(index.empty());
  EXPECT_FALSE(index.find(Vec2f(0, 0)).isValid());
  // Before the clear this position held node 0, so a different node shows that no stale entry
  // answers.
  index.insert(Vec2f(0, 0), node(3));
  EXPECT_EQ(index.find(Vec2f(0, 0)), node(3));
}

TEST(PositionIndex, NonFiniteAndHugeCoordinatesAreHeldWithoutHarm) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  PositionIndex index;
  EXPECT_TRUE(index.insert(Vec2f(3e38f, -3e38f), node(1)).second);
  EXPECT_TRUE(index.insert(Vec2f(inf, 0), node(2)).second);
  EXPECT_TRUE(index.insert(Vec2f(2e38f, -3e38f), node(4)).second);
  EXPECT_TRUE(index.insert(Vec2f(nan, 0), node(3)).second);
  EXPECT_EQ(index.find(Vec2f(3e38f, -3e38f)), node(1));
  EXPECT_EQ(index.find(Vec2f(2e38f, -3e38f)), node(4));
  // Infinity minus infinity is NaN, which the tolerant comparison takes for equal.
  EXPECT_EQ(index.find(Vec2f(inf, 0)), node(2));
  // NaN minus 0 is NaN as well, so the tolerant comparison alone would take (nan, 0) for a match
  // here; the index must still report a miss.
  EXPECT_FALSE(index.find(Vec2f(0, 0)).isValid());
  EXPECT_EQ(index.size(), 4u);
}

}  // namespace
}  // namespace landweave
