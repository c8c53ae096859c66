/*
 * Text shaped like the layout's console output is written to a stream whose buffer is a
 * ProgressWatcher. The watcher passes the text on and splits it into phases, each with a title, a
 * duration and a reading taken at its start and end.
 */
#include "app/ProgressWatcher.h"

#include <gtest/gtest.h>

#include <ostream>
#include <sstream>

namespace landweave {
namespace {

TEST(ProgressWatcher, NamesEveryPhaseByItsTitleDespiteDiagnostics) {
  std::ostringstream terminal;
  unsigned reading = 10;
  // The callback sees the variable by reference, so changing it between writes shows when a
  // reading is taken: 10 at the first title, 25 at its "[completed]".
  ProgressWatcher watcher(terminal.rdbuf(), [&] { return reading; });
  std::ostream out(&watcher);
  out << "Generate grid ... " << std::flush;
  reading = 25;
  out << "[completed]" << std::endl;
  out << "Compute polygons of leaves : grid deg error: 5\n";
  // A diagnostic line inside an open phase must neither rename it nor start another.
  out << "grid deg error: 4\n";
  reading = 40;
  out << "[completed]\n";
  // The count after "[completed]" must not open a fifth phase.
  out << "compute borders : [completed] : 7/9\n";
  out << "labelize : [completed]\n";
  const std::string text =
      "Generate grid ... [completed]\nCompute polygons of leaves : grid deg error: 5\n"
      "grid deg error: 4\n[completed]\ncompute borders : [completed] : 7/9\n"
      "labelize : [completed]\n";
  EXPECT_EQ(terminal.str(), text);
  ASSERT_EQ(watcher.phases().size(), 4u);
  EXPECT_EQ(watcher.phases()[0].title, "Generate grid");
  EXPECT_EQ(watcher.phases()[0].readingAtStart, 10u);
  EXPECT_EQ(watcher.phases()[0].readingAtEnd, 25u);
  EXPECT_EQ(watcher.phases()[1].title, "Compute polygons of leaves");
  EXPECT_EQ(watcher.phases()[1].readingAtEnd, 40u);
  EXPECT_EQ(watcher.phases()[2].title, "compute borders");
  EXPECT_EQ(watcher.phases()[3].title, "labelize");
  for (const PhaseRecord& phase : watcher.phases()) EXPECT_GE(phase.seconds, 0.0);
}

TEST(ProgressWatcher, SwallowsTextWithoutATarget) {
  ProgressWatcher watcher(nullptr, {});
  std::ostream out(&watcher);
  out << "labelize : [completed]" << std::endl;
  // A stream turns bad when its buffer reports failure, so dropped text must still count as
  // written.
  EXPECT_TRUE(out.good());
  ASSERT_EQ(watcher.phases().size(), 1u);
  EXPECT_EQ(watcher.phases()[0].title, "labelize");
}

}  // namespace
}  // namespace landweave
