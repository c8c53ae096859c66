/*
 * Checks the text a run reports about itself: the one-line summary, the table of phase times and
 * the last notices of the layout. The summary is tested with a table of facts and expected lines,
 * the other two with single examples compared word for word.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <sstream>

#include "app/RunSummary.h"

namespace landweave {
namespace {

// One row of the table: the facts of a run and the exact line they must give. The label only
// serves to name the row in test output.
struct SummaryCase {
  const char* label;
  RunFacts facts;
  std::string line;
};

// GoogleTest prints a parameter with this operator when it finds one, so a failing row shows its
// label instead of raw bytes. It is found through the namespace of SummaryCase and must stay
// there.
std::ostream& operator<<(std::ostream& out, const SummaryCase& c) { return out << c.label; }

class RunSummaryLine : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(RunSummaryLine, SaysWhatWasMappedAndWritten) {
  EXPECT_EQ(summaryLine(GetParam().facts), GetParam().line);
}

// Fills the facts field by field so that a table row fits in one call.
RunFacts facts(MapCounts counts, double seconds, std::vector<WrittenOutput> outputs,
               std::size_t notices, bool shown) {
  RunFacts f;
  f.counts = counts;
  f.seconds = seconds;
  f.outputs = std::move(outputs);
  f.notices = notices;
  f.noticesShown = shown;
  return f;
}

// The rows cover singular and plural, and the three endings: notices with the hint at --verbose,
// notices without it because they were already shown, and no mention when there are none. The name
// "-" becomes "standard output" and its size is left out. 3u << 30 is 3221225472, which still fits
// 32 unsigned bits, and reads 3.0 GB.
INSTANTIATE_TEST_SUITE_P(
    Cases, RunSummaryLine,
    ::testing::Values(
        SummaryCase{
            "notices_not_shown",
            facts({220, 32, 241}, 1.94, {{"map.svg", 549717}, {"map.geojson", 352045}}, 3, false),
            "mapped 220 leaves, 32 regions, 241 labels in 1.9 s -> map.svg (537 KB), "
            "map.geojson (344 KB); the layout reported 3 notices (see --verbose)"},
        SummaryCase{"notices_shown_already", facts({2, 1, 3}, 0.04, {{"m.json", 900}}, 1, true),
                    "mapped 2 leaves, 1 region, 3 labels in 40 ms -> m.json (900 B); the layout "
                    "reported 1 notice"},
        SummaryCase{"no_notices_and_standard_output",
                    facts({1, 0, 1}, 151, {{"-", 5000}, {"big.json", 3u << 30}}, 0, false),
                    "mapped 1 leaf, 0 regions, 1 label in 2 min 31 s -> standard output, "
                    "big.json (3.0 GB)"}));

TEST(RunSummary, PhaseTimesHaveARowPerPhaseAndATotal) {
  std::ostringstream out;
  writePhaseTimes(
      out, {PhaseRecord{"Generate grid", 0.25, 0, 0}, PhaseRecord{"labelize", 1.5, 0, 0}}, 1.75);
  EXPECT_EQ(out.str(),
            "phase times:\n"
            "  Generate grid                        0.250 s\n"
            "  labelize                             1.500 s\n"
            "  total                                1.750 s\n");
}

TEST(RunSummary, TheLastNoticesSayHowManyTheyAreOf) {
  LayoutTranscript few({}, nullptr);
  few.write(LayoutChannel::Error, "two grid nodes share a position\n");
  EXPECT_EQ(lastNoticeLines(few), std::vector<std::string>{"  two grid nodes share a position"});

  LayoutTranscript many({}, nullptr);
  // Twelve notices are two more than are kept, so "0 e" and "1 e" drop out and the list starts at
  // "2 e". The extra line in the count is the heading, which the single notice above does without.
  for (int i = 0; i < 12; ++i) many.write(LayoutChannel::Error, std::to_string(i) + " e\n");
  const std::vector<std::string> lines = lastNoticeLines(many);
  ASSERT_EQ(lines.size(), LayoutTranscript::kKeptNotices + 1);
  EXPECT_EQ(lines.front(), "the layout reported 12 notices, the last 10 of them:");
  EXPECT_EQ(lines[1], "  2 e");
  EXPECT_EQ(lines.back(), "  11 e");
  EXPECT_TRUE(lastNoticeLines(LayoutTranscript({}, nullptr)).empty());
}

}  // namespace
}  // namespace landweave
