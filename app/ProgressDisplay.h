#pragma once
// How far the run has got, on standard error. A terminal gets one line redrawn in place:
// the phase, its number out of all, the run's elapsed time and, where the work knows its
// length, the fraction done; a timer redraws it so the time moves during long phases.
// Elsewhere every finished phase gets one plain line with its time. With --verbose the
// layout's own text is shown as it comes instead, and with --quiet nothing.
//
// The phases are the command's own (reading the tree, writing each output) and the
// layout's, which it learns from the layout's text as a `LayoutListener`.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <ostream>
#include <streambuf>
#include <string>
#include <string_view>
#include <thread>

#include "app/LayoutTranscript.h"

namespace landweave {

enum class ProgressStyle {
  Silent,   //!< nothing at all
  Echo,     //!< the layout's own text as it comes, no phase lines
  Lines,    //!< one plain line per finished phase
  InPlace,  //!< one line redrawn in place
};

//! Quiet wins over verbose; otherwise a terminal on `fd` (unless TERM is "dumb") gets the
//! line in place and anything else plain lines.
ProgressStyle progressStyle(bool quiet, bool verbose, int fd);

//! The width of the terminal on `fd`, 0 when it is no terminal or does not say.
int terminalColumns(int fd);

struct ProgressOptions {
  ProgressStyle style = ProgressStyle::Lines;
  //! All phases of the run, the command's and the layout's.
  int phaseCount = 0;
  //! The in-place line is cut to fit this width; 0 for no limit.
  int columns = 0;
  //! How often the in-place line is redrawn while nothing happens; zero for never.
  std::chrono::milliseconds redrawEvery{250};
  //! A stream whose text, while the display lives, first takes the in-place line off the
  //! terminal (standard error, for the command's own messages); null for none.
  std::ostream* shared = nullptr;
};

class ProgressDisplay final : public LayoutListener {
 public:
  ProgressDisplay(std::streambuf* target, const ProgressOptions& options);
  //! Takes the in-place line off the terminal and gives `options.shared` its buffer back.
  ~ProgressDisplay() override;
  ProgressDisplay(const ProgressDisplay&) = delete;
  ProgressDisplay& operator=(const ProgressDisplay&) = delete;

  void beginPhase(std::string title);
  void endPhase();
  //! `done` of `total` steps of the current phase are done.
  void setFraction(std::size_t done, std::size_t total);
  //! A line of its own below the progress (the run's summary); nothing when silent.
  void writeLine(std::string_view line);
  //! Shows `text` as the layout wrote it, in the echo style only.
  void layoutText(LayoutChannel channel, std::string_view text) override;
  void phaseStarted(const std::string& title) override;
  void phaseFinished(const PhaseRecord& phase) override;

  double elapsedSeconds() const;

 private:
  using Clock = std::chrono::steady_clock;
  class SharedBuffer;

  void drawLocked();
  void clearLocked();
  void emitLocked(std::string_view text);
  void redrawLoop();

  std::streambuf* target_;
  ProgressOptions options_;
  const Clock::time_point start_ = Clock::now();

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  bool lineShown_ = false;
  int phaseNumber_ = 0;
  bool phaseOpen_ = false;
  std::string title_;
  Clock::time_point phaseStart_;
  std::size_t done_ = 0;
  std::size_t total_ = 0;
  Clock::time_point lastDraw_;

  std::unique_ptr<SharedBuffer> sharedBuffer_;
  std::streambuf* savedShared_ = nullptr;
  std::thread redraw_;
};

}  // namespace landweave
