/*
 * Tests `BoxIndex` against a plain loop over all boxes placed so far, using random boxes, and then
 * with one long box probed near its ends.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "app/BoxIndex.h"

namespace landweave {
namespace {

//! Random boxes of every size and turn on a 200 x 100 page, some reaching off it.
LabelBox randomBox(std::mt19937& random) {
  std::uniform_real_distribution<double> x(-10, 210), y(-10, 110), angle(-1.5, 1.5),
      length(0.5, 40), height(0.5, 8);
  const double a = angle(random);
  return {{x(random), y(random)}, {std::cos(a), std::sin(a)}, length(random), height(random)};
}

TEST(BoxIndex, FindsTheSameOverlapsAsTryingEveryBox) {
  // The fixed seed makes the generator's sequence the same on each run, so a reported box number
  // can be reproduced.
  std::mt19937 random(5);
  BoxIndex index(200, 100, 16);
  std::vector<LabelBox> placed;
  unsigned hits = 0;
  for (int k = 0; k < 2000; ++k) {
    const LabelBox box = randomBox(random);
    bool expected = false;
    for (const LabelBox& other : placed) expected = expected || overlap(box, other);
    ASSERT_EQ(index.overlapsAny(box), expected) << "box " << k;
    hits += expected;
    // Index and list receive the same boxes, which keeps the loop above a valid reference.
    if (!expected) {
      index.insert(box);
      placed.push_back(box);
    }
  }
  // Both answers occur often enough to mean something.
  EXPECT_GT(hits, 500u);
  EXPECT_GT(placed.size(), 50u);
  EXPECT_EQ(index.boxes().size(), placed.size());
}

TEST(BoxIndex, FindsABoxThatSpansManyCellsFromAnyOfThem) {
  BoxIndex index(100, 100, 5);
  // The box reaches 45 to either side, from x = 5 to 95, so the probes at 8 and 92 meet it.
  index.insert({{50, 50}, {1, 0}, 45, 1});
  EXPECT_TRUE(index.overlapsAny({{8, 50}, {1, 0}, 1, 1}));
  EXPECT_TRUE(index.overlapsAny({{92, 50.5}, {1, 0}, 1, 1}));
  EXPECT_FALSE(index.overlapsAny({{50, 55}, {1, 0}, 1, 1}));
}

}  // namespace
}  // namespace landweave
