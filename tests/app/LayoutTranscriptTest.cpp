/*
 * Checks how a transcript turns the layout's raw output into phases and notices. Scripts of text
 * and flushes are fed in on either channel, then the recorded titles, readings and notices are
 * compared. A phase opens with its title on standard output and closes at the completed mark;
 * other text becomes notices, except step markers and counts after a mark. Pieces end at flushes
 * as well as at line ends, so where a script puts its bars matters. Calling finish ends text that
 * is still pending.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/LayoutTranscript.h"

namespace landweave {
namespace {

//! Writes text to a transcript the way the layout's streams deliver it: "|" stands for a
//! flush, everything else is text.
void feed(LayoutTranscript& transcript, LayoutChannel channel, const std::string& script) {
  std::string text;
  for (const char c : script) {
    if (c != '|') {
      text.push_back(c);
      continue;
    }
    // Text goes in before its flush, so that the flush ends this piece. Two bars in a row write an
    // empty piece and flush again.
    transcript.write(channel, text);
    text.clear();
    transcript.flush(channel);
  }
  // Whatever follows the last bar is written without a flush and may stay pending until finish.
  transcript.write(channel, text);
}

void out(LayoutTranscript& transcript, const std::string& script) {
  feed(transcript, LayoutChannel::Output, script);
}

void err(LayoutTranscript& transcript, const std::string& script) {
  feed(transcript, LayoutChannel::Error, script);
}

std::vector<std::string> titles(const LayoutTranscript& transcript) {
  std::vector<std::string> names;
  for (const PhaseRecord& phase : transcript.phases()) names.push_back(phase.title);
  return names;
}

// The transcript keeps only its latest notices, so this is the full list only while there are no
// more than it keeps.
std::vector<std::string> notices(const LayoutTranscript& transcript) {
  return {transcript.lastNotices().begin(), transcript.lastNotices().end()};
}

TEST(LayoutTranscript, NamesEveryPhaseByItsTitleDespiteNotices) {
  // Stands for the measured value. The transcript's callback captures it by reference, so each
  // change below shows at which moment the transcript takes its readings.
  unsigned reading = 10;
  LayoutTranscript transcript([&] { return reading; }, nullptr);
  out(transcript, "Generate grid ... |");
  reading = 25;
  out(transcript, "[completed]\n|");
  out(transcript, "Compute polygons of leaves : grid deg error: 5\n");
  out(transcript, "grid deg error: 4\n");
  reading = 40;
  out(transcript, "[completed]\n");
  out(transcript, "compute borders : [completed] : 7/9\n");
  out(transcript, "Generate Oracle level :4 ... |[completed]\n|");
  out(transcript, "labelize : [completed]\n");
  transcript.finish();

  // Titles lose the trailing dots or colon, but a colon within the title stays, as in "level :4".
  EXPECT_EQ(titles(transcript),
            (std::vector<std::string>{"Generate grid", "Compute polygons of leaves",
                                      "compute borders", "Generate Oracle level :4", "labelize"}));
  const std::vector<PhaseRecord>& phases = transcript.phases();
  // The first phase opens at 10 and closes after the change to 25. The second opens while the
  // reading is still 25 and closes at 40, so a reading belongs to the moment of the start or the
  // mark, not to finish.
  EXPECT_EQ(phases[0].readingAtStart, 10u);
  EXPECT_EQ(phases[0].readingAtEnd, 25u);
  EXPECT_EQ(phases[1].readingAtStart, 25u);
  EXPECT_EQ(phases[1].readingAtEnd, 40u);
  for (const PhaseRecord& phase : phases) EXPECT_GE(phase.seconds, 0.0);
  // The grid count after a mark is part of the phase line, not a notice.
  EXPECT_EQ(notices(transcript),
            (std::vector<std::string>{"grid deg error: 5", "grid deg error: 4"}));
  EXPECT_EQ(transcript.noticeCount(), 2u);
}

// The mark, the colon and the count arrive as separate flushed pieces, and none may turn into a
// notice or a phase. The next title follows on directly after the line end.
TEST(LayoutTranscript, AGridCountFlushedApartFromItsMarkStaysWithThePhase) {
  LayoutTranscript transcript({}, nullptr);
  out(transcript, "compute borders : |[completed]| : |1762/4183\n|triangulate grid : |");
  out(transcript, "[completed]\n");
  transcript.finish();
  EXPECT_EQ(titles(transcript), (std::vector<std::string>{"compute borders", "triangulate grid"}));
  EXPECT_EQ(transcript.noticeCount(), 0u);
}

struct NoticeCase {
  const char* label;
  //! Text on standard output and on standard error, "|" for a flush.
  std::string output;
  std::string error;
  std::vector<std::string> notices;
};

// Lets a failing case be reported by its label instead of by its raw bytes.
std::ostream& operator<<(std::ostream& out, const NoticeCase& c) { return out << c.label; }

class LayoutTranscriptNotices : public ::testing::TestWithParam<NoticeCase> {};

// All of standard output is fed before standard error, so a phase left open by the first script is
// still open when the second arrives.
TEST_P(LayoutTranscriptNotices, SplitsAtLineEndsAndFlushesWithoutTheStepMarkers) {
  const NoticeCase& c = GetParam();
  LayoutTranscript transcript({}, nullptr);
  out(transcript, c.output);
  err(transcript, c.error);
  transcript.finish();
  EXPECT_EQ(notices(transcript), c.notices);
  EXPECT_EQ(transcript.noticeCount(), c.notices.size());
}

// Markers are cut out even when text follows them in the same piece: "ok ...Not a planar graph"
// leaves only the message. Equal notices are not merged, and a flush ends a notice without a line
// end, so "e|e|e|" gives three.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayoutTranscriptNotices,
    ::testing::Values(
        NoticeCase{
            "grid_step_markers", "", " vornoi... ok...|add bends ...ok...convexhull..|ok ...", {}},
        NoticeCase{"planarity_after_a_marker",
                   "",
                   "convexhull..|ok ...Not a planar graph we cant triangulate it !!\n|",
                   {"Not a planar graph we cant triangulate it !!"}},
        NoticeCase{"cleaning_between_markers",
                   "",
                   " vornoi...del node deg < 2\n|del node deg < 2\n| ok...|",
                   {"del node deg < 2", "del node deg < 2"}},
        NoticeCase{"one_per_flushed_letter", "labelize : |", "e|e|e|", {"e", "e", "e"}},
        NoticeCase{"flushed_pieces_on_standard_output",
                   "compute borders : |ERR1|ERR2|[completed] : 3/4\n",
                   "",
                   {"ERR1", "ERR2"}},
        NoticeCase{"a_line_outside_any_phase",
                   "The graph is not a tree\n|",
                   "",
                   {"The graph is not a tree"}},
        NoticeCase{"blank_text_is_no_notice", "labelize : |  \n|", " \n|\n", {}},
        NoticeCase{"unfinished_text_at_the_end",
                   "",
                   "[ERROR]: depth : no root",
                   {"[ERROR]: depth : no root"}}));

// Of notices 0 to 24 the oldest are dropped first, leaving 15 to 24, while the count still covers
// all 25.
TEST(LayoutTranscript, KeepsTheLastNoticesAndCountsAll) {
  LayoutTranscript transcript({}, nullptr);
  for (int i = 0; i < 25; ++i) err(transcript, "notice " + std::to_string(i) + "\n");
  EXPECT_EQ(transcript.noticeCount(), 25u);
  ASSERT_EQ(transcript.lastNotices().size(), LayoutTranscript::kKeptNotices);
  EXPECT_EQ(transcript.lastNotices().front(), "notice 15");
  EXPECT_EQ(transcript.lastNotices().back(), "notice 24");
}

// Joins the text by channel and logs the calls in order, so text and phase events can be checked
// apart.
class RecordingListener : public LayoutListener {
 public:
  void layoutText(LayoutChannel channel, std::string_view text) override {
    (channel == LayoutChannel::Output ? output : error) += text;
    events.push_back("text");
  }
  void phaseStarted(const std::string& title) override { events.push_back("start " + title); }
  void phaseFinished(const PhaseRecord& phase) override { events.push_back("end " + phase.title); }

  std::string output;
  std::string error;
  std::vector<std::string> events;
};

TEST(LayoutTranscript, TellsItsListenerTheTextAsWrittenAndEachPhase) {
  RecordingListener listener;
  LayoutTranscript transcript({}, &listener);
  out(transcript, "Generate grid ... |");
  err(transcript, " vornoi... ok...|");
  out(transcript, "[completed]\n|labelize : |");
  err(transcript, "e|");
  out(transcript, "[completed]\n");
  EXPECT_EQ(listener.output, "Generate grid ... [completed]\nlabelize : [completed]\n");
  EXPECT_EQ(listener.error, " vornoi... ok...e");
  // Text events are left out because their number depends on how the text is cut into pieces; only
  // the order of the phases matters here.
  const std::vector<std::string> phaseEvents = [&] {
    std::vector<std::string> kept;
    for (const std::string& event : listener.events)
      if (event != "text") kept.push_back(event);
    return kept;
  }();
  EXPECT_EQ(phaseEvents, (std::vector<std::string>{"start Generate grid", "end Generate grid",
                                                   "start labelize", "end labelize"}));
}

}  // namespace
}  // namespace landweave
