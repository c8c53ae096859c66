/*
 * Checks measured text extents, in units of one em, against the font's own advance, ascent and
 * descent figures, allowing a difference of 0.01 em.
 */
#include <gtest/gtest.h>

#include "app/TextMeasure.h"

namespace landweave {
namespace {

// DejaVu Sans: ascender 1901 and descender 483 of 2048 units per em; an "i" advances 569,
// an "M" 1767 (regular).
constexpr double ascent = 1901.0 / 2048, descent = 483.0 / 2048;

TEST(TextMeasure, TakesTheHeightFromTheFontItDrawsWith) {
  const TextMeasure measure;
  for (const bool bold : {false, true}) {
    const TextExtent extent = measure.measure("Hg", bold);
    EXPECT_NEAR(extent.ascent, ascent, 0.01) << "bold " << bold;
    EXPECT_NEAR(extent.descent, descent, 0.01) << "bold " << bold;
  }
}

TEST(TextMeasure, MeasuresEachGlyphsAdvanceNotAnAveragePerCharacter) {
  const TextMeasure measure;
  // Four "i" give 4 * 569 / 2048 = 1.11 and four "M" give 3.45, so one average width per character
  // could not meet both lines.
  EXPECT_NEAR(measure.measure("iiii", false).width, 4 * 569.0 / 2048, 0.01);
  EXPECT_NEAR(measure.measure("MMMM", false).width, 4 * 1767.0 / 2048, 0.01);
  EXPECT_GT(measure.measure("MMMM", true).width, measure.measure("MMMM", false).width);
  EXPECT_EQ(measure.measure("", false).width, 0);
}

TEST(TextMeasure, MeasuresTheSameTextTheSameEveryTime) {
  const TextMeasure measure;
  const TextExtent first = measure.measure("Land & <Sea>", true);
  // A different text and weight in between would expose state carried over from one call to the
  // next.
  measure.measure("something else entirely", false);
  const TextExtent again = measure.measure("Land & <Sea>", true);
  EXPECT_EQ(first.width, again.width);
  EXPECT_EQ(first.ascent, again.ascent);
}

}  // namespace
}  // namespace landweave
