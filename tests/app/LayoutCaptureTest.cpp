/*
 * Checks that, while a capture lives, text sent to the standard streams goes to a transcript
 * instead of the console, and that its end gives the streams back. Each test puts its own buffers
 * under the streams first, so that whatever slips past the capture or follows it can be read.
 */
#include <gtest/gtest.h>

#include <iostream>
#include <sstream>
#include <stdexcept>

#include "app/LayoutCapture.h"
#include "tests/support/CaptureStream.h"

namespace landweave {
namespace {

class TextListener : public LayoutListener {
 public:
  void layoutText(LayoutChannel channel, std::string_view text) override {
    (channel == LayoutChannel::Output ? output : error) += text;
  }
  void phaseStarted(const std::string&) override {}
  void phaseFinished(const PhaseRecord&) override {}

  std::string output;
  std::string error;
};

TEST(LayoutCapture, TakesBothStreamsAwayFromTheConsoleAndGivesThemBack) {
  // Declared before the capture and so destroyed after it: the capture hands back these buffers,
  // not the real console.
  const test::CaptureStream console(std::cout);
  const test::CaptureStream errors(std::cerr);
  TextListener listener;
  LayoutTranscript transcript({}, &listener);
  {
    // The inner block ends the capture before the later writes, which must reach the console
    // again.
    const LayoutCapture capture(transcript);
    std::cout << "labelize : " << std::flush;
    std::cerr << "e" << std::flush;
    std::cout << "[completed]" << std::endl;
  }
  std::cout << "after";
  std::cerr << "later";
  EXPECT_EQ(listener.output, "labelize : [completed]\n");
  EXPECT_EQ(listener.error, "e");
  EXPECT_EQ(console.text(), "after");
  EXPECT_EQ(errors.text(), "later");
  ASSERT_EQ(transcript.phases().size(), 1u);
  EXPECT_EQ(transcript.phases()[0].title, "labelize");
  EXPECT_EQ(transcript.noticeCount(), 1u);
}

TEST(LayoutCapture, SeesTheLayoutsOwnFlushesNotOnePerInsertion) {
  const test::CaptureStream errors(std::cerr);
  // The test means something only if the stream starts out unit-buffered; the same flag must be
  // back afterwards.
  ASSERT_TRUE(std::cerr.flags() & std::ios::unitbuf);
  LayoutTranscript transcript({}, nullptr);
  {
    const LayoutCapture capture(transcript);
    // Standard error is unit-buffered: without the capture's care this would be three
    // flushed pieces, three notices.
    std::cerr << "[ERROR]: depth : "
              << "no root" << std::endl;
  }
  EXPECT_TRUE(std::cerr.flags() & std::ios::unitbuf);
  EXPECT_EQ(transcript.noticeCount(), 1u);
  ASSERT_EQ(transcript.lastNotices().size(), 1u);
  EXPECT_EQ(transcript.lastNotices().front(), "[ERROR]: depth : no root");
}

TEST(LayoutCapture, EndsPendingTextAndRestoresTheStreamsWhenTheLayoutThrows) {
  const test::CaptureStream console(std::cout);
  LayoutTranscript transcript({}, nullptr);
  try {
    const LayoutCapture capture(transcript);
    // Neither a line end nor a flush follows, so this text becomes a notice only when unwinding
    // destroys the capture.
    std::cout << "more leaves than curve points";
    throw std::runtime_error("stopped");
  } catch (const std::runtime_error&) {
  }
  std::cout << "after";
  EXPECT_EQ(console.text(), "after");
  EXPECT_EQ(transcript.noticeCount(), 1u);
}

}  // namespace
}  // namespace landweave
