/*
 * Each test drives a ProgressDisplay whose terminal is a string stream, so the bytes it would send
 * to a real terminal can be compared as text. Phases come in by two routes, beginPhase and
 * endPhase for the program's own steps and phaseStarted and phaseFinished for the layout's, and
 * the chosen style decides what is written. Most tests keep the display in an inner scope, so that
 * the text checked afterwards includes whatever its destructor writes. The last test covers how
 * the style itself is picked.
 */
#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <sstream>
#include <string>
#include <thread>

#include "app/ProgressDisplay.h"

namespace landweave {
namespace {

using ::testing::HasSubstr;
using ::testing::MatchesRegex;

// With the default of 0 columns the in-place line is not cut, so tests can match it in full.
ProgressOptions optionsOf(ProgressStyle style, int phaseCount, int columns = 0) {
  ProgressOptions options;
  options.style = style;
  options.phaseCount = phaseCount;
  options.columns = columns;
  options.redrawEvery = std::chrono::milliseconds(0);  // redraws only when something happens
  return options;
}

TEST(ProgressDisplay, PlainLinesGiveEachFinishedPhaseItsNumberAndTime) {
  std::ostringstream terminal;
  {
    ProgressDisplay display(terminal.rdbuf(), optionsOf(ProgressStyle::Lines, 3));
    display.beginPhase("read tree.csv");
    display.setFraction(5, 10);
    display.endPhase();
    // A phase reported by the layout takes the next number in the same count, here [2/3] between
    // two of the program's own.
    display.phaseStarted("Generate grid");
    display.layoutText(LayoutChannel::Error, " vornoi...");
    display.phaseFinished(PhaseRecord{});
    display.beginPhase("write map.svg");
    display.endPhase();
    display.endPhase();  // no phase open: nothing
    display.writeLine("mapped 2 leaves");
  }
  // MatchesRegex must match the whole string, so this also proves that the fraction and the
  // layout's error text left no trace.
  EXPECT_THAT(terminal.str(), MatchesRegex("\\[1/3\\] read tree\\.csv: [0-9]+ ms\n"
                                           "\\[2/3\\] Generate grid: [0-9]+ ms\n"
                                           "\\[3/3\\] write map\\.svg: [0-9]+ ms\n"
                                           "mapped 2 leaves\n"));
}

TEST(ProgressDisplay, InPlaceRedrawsOneLineAndClearsItForOtherText) {
  std::ostringstream terminal;
  {
    ProgressDisplay display(terminal.rdbuf(), optionsOf(ProgressStyle::InPlace, 2));
    display.beginPhase("Generate grid");
    const std::string drawn = terminal.str();
    EXPECT_THAT(drawn, MatchesRegex("\r\\[1/2\\] Generate grid  [0-9]+ ms\033\\[K"));
    display.layoutText(LayoutChannel::Output, "Generate grid ... ");  // not echoed
    display.endPhase();
    // Ending a phase in place writes nothing; the finished line stays until the next phase or
    // other text replaces it.
    EXPECT_EQ(terminal.str(), drawn);
    terminal.str("");
    display.beginPhase("write map.json");
    // Fraction updates redraw at most ten times a second.
    std::this_thread::sleep_for(std::chrono::milliseconds(120));
    display.setFraction(1, 4);
    EXPECT_THAT(terminal.str(), HasSubstr("\r[2/2] write map.json  25%  "));
    terminal.str("");
    display.writeLine("mapped 2 leaves");
    // The carriage return goes to column 0 and ESC[K erases to the end of the line, so no remains
    // of the longer progress line trail the text.
    EXPECT_EQ(terminal.str(), "\r\033[Kmapped 2 leaves\n");
    terminal.str("");
  }
  EXPECT_EQ(terminal.str(), "");  // the line was cleared already
}

TEST(ProgressDisplay, InPlaceCutsTheLineToTheTerminalWidthWithoutSplittingACharacter) {
  std::ostringstream terminal;
  ProgressDisplay display(terminal.rdbuf(), optionsOf(ProgressStyle::InPlace, 9, 14));
  // Cutting after 13 bytes instead of 13 columns would leave a lone \xC3, which is half a
  // character.
  display.beginPhase("write \xC3\xA9t\xC3\xA9.svg");
  // 13 columns: "[1/9] write " is 12, then the two bytes of the first accented letter.
  EXPECT_EQ(terminal.str(), "\r[1/9] write \xC3\xA9\033[K");
}

TEST(ProgressDisplay, InPlaceClearsTheLineBeforeTextOnTheSharedStream) {
  std::ostringstream terminal;
  // A second stream on the same buffer, so its text and the display's land in one string in the
  // order written.
  std::ostream shared(terminal.rdbuf());
  ProgressOptions options = optionsOf(ProgressStyle::InPlace, 1);
  options.shared = &shared;
  {
    ProgressDisplay display(terminal.rdbuf(), options);
    display.beginPhase("read /usr");
    terminal.str("");
    shared << "3 entries could not be read\n";
    EXPECT_EQ(terminal.str(), "\r\033[K3 entries could not be read\n");
    terminal.str("");
    shared << "nothing to clear now\n";
    EXPECT_EQ(terminal.str(), "nothing to clear now\n");
    display.beginPhase("Generate grid");
  }
  // The display must hand the shared stream its own buffer back, or later writes would go through
  // a destroyed object.
  EXPECT_EQ(shared.rdbuf(), terminal.rdbuf());
  EXPECT_THAT(terminal.str(), testing::EndsWith("\r\033[K"));  // the last line taken away
}

TEST(ProgressDisplay, InPlaceRedrawsOnItsOwnWhileAPhaseRuns) {
  std::ostringstream terminal;
  ProgressOptions options = optionsOf(ProgressStyle::InPlace, 1);
  options.redrawEvery = std::chrono::milliseconds(5);
  std::string shown;
  {
    ProgressDisplay display(terminal.rdbuf(), options);
    display.beginPhase("barycenter layout");
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
  }
  // Read only after the display is gone, since a redraw could be writing to the string until then.
  shown = terminal.str();
  std::size_t draws = 0;
  for (std::size_t at = shown.find("\r[1/1]"); at != std::string::npos;
       at = shown.find("\r[1/1]", at + 1))
    ++draws;
  // beginPhase accounts for one draw, so a second one must have come from the timer. About 20
  // periods fit into the wait; asking for just 2 tolerates a slow machine.
  EXPECT_GE(draws, 2u) << shown;
}

TEST(ProgressDisplay, EchoShowsTheLayoutTextExactlyAndNoPhaseLines) {
  std::ostringstream terminal;
  {
    ProgressDisplay display(terminal.rdbuf(), optionsOf(ProgressStyle::Echo, 2));
    display.beginPhase("read tree.csv");
    display.endPhase();
    display.layoutText(LayoutChannel::Output, "labelize : ");
    display.phaseStarted("labelize");
    display.layoutText(LayoutChannel::Error, "e");
    display.layoutText(LayoutChannel::Output, "[completed]\n");
    display.phaseFinished(PhaseRecord{});
    display.writeLine("mapped 1 leaf");
  }
  // Text from both channels arrives in call order, unchanged, with the error "e" in the middle of
  // the output line.
  EXPECT_EQ(terminal.str(), "labelize : e[completed]\nmapped 1 leaf\n");
}

TEST(ProgressDisplay, SilentShowsNothing) {
  std::ostringstream terminal;
  {
    ProgressDisplay display(terminal.rdbuf(), optionsOf(ProgressStyle::Silent, 1));
    display.beginPhase("read tree.csv");
    display.layoutText(LayoutChannel::Error, "e");
    display.setFraction(1, 2);
    display.endPhase();
    display.writeLine("mapped 1 leaf");
  }
  EXPECT_EQ(terminal.str(), "");
}

TEST(ProgressStyle, QuietWinsOverVerboseAndAFileGetsPlainLines) {
  // The flags decide before the descriptor matters, so this holds whether or not stderr is a
  // terminal.
  EXPECT_EQ(progressStyle(true, true, 2), ProgressStyle::Silent);
  EXPECT_EQ(progressStyle(false, true, 2), ProgressStyle::Echo);
  const int notATerminal = ::open("/dev/null", O_WRONLY);
  ASSERT_GE(notATerminal, 0);
  EXPECT_EQ(progressStyle(false, false, notATerminal), ProgressStyle::Lines);
  EXPECT_EQ(terminalColumns(notATerminal), 0);
  ::close(notATerminal);
}

}  // namespace
}  // namespace landweave
