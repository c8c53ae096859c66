#pragma once
// Reads the layout's console text as it is written: its phases on standard output (a title,
// then "[completed]" and perhaps a grid count on the rest of that line) and everything else,
// on either stream, as notices. The step markers the grid phase writes to standard error
// (" vornoi...", "ok..." and the like) are progress too, not notices.
//
// Text arrives in chunks: a chunk ends at a line end or where the layout flushed its stream.
// A title is the start of the first chunk after the previous mark, up to " : " or " ... ";
// a notice is any other chunk (or the rest of one) that is not blank.

#include <chrono>
#include <cstddef>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace landweave {

enum class LayoutChannel { Output, Error };

//! The phases the layout reports: fourteen, and a fifteenth ("Cleanup") when it removes its
//! grid (before the label phase).
constexpr int layoutPhaseCount(bool cleanup) { return cleanup ? 15 : 14; }

struct PhaseRecord {
  std::string title;
  double seconds = 0;
  unsigned readingAtStart = 0;
  unsigned readingAtEnd = 0;
};

//! Told of the layout's text and phases as they come.
class LayoutListener {
 public:
  virtual ~LayoutListener() = default;
  //! The text exactly as the layout wrote it, on the stream it wrote it to.
  virtual void layoutText(LayoutChannel channel, std::string_view text) = 0;
  virtual void phaseStarted(const std::string& title) = 0;
  virtual void phaseFinished(const PhaseRecord& phase) = 0;
};

class LayoutTranscript {
 public:
  //! `reading` (the graph's node id bound, say) is sampled when a phase starts and ends;
  //! `listener` may be null.
  LayoutTranscript(std::function<unsigned()> reading, LayoutListener* listener);

  void write(LayoutChannel channel, std::string_view text);
  //! The layout flushed `channel`: its pending chunk ends here.
  void flush(LayoutChannel channel);
  //! Ends the pending chunks of both channels, as if at a line end.
  void finish();

  const std::vector<PhaseRecord>& phases() const { return phases_; }
  std::size_t noticeCount() const { return noticeCount_; }
  //! The last notices, oldest first, at most `kKeptNotices` of them.
  const std::deque<std::string>& lastNotices() const { return lastNotices_; }

  static constexpr std::size_t kKeptNotices = 10;

 private:
  using Clock = std::chrono::steady_clock;

  void endOutputChunk(bool lineEnd);
  void endErrorChunk();
  void openPhase(std::string title);
  void closePhase();
  void notice(std::string_view text);

  std::function<unsigned()> reading_;
  LayoutListener* listener_;
  std::string pendingOutput_;
  std::string pendingError_;
  bool phaseOpen_ = false;
  //! The rest of the line after a mark (a grid count) belongs to the finished phase.
  bool afterMark_ = false;
  std::string title_;
  Clock::time_point phaseStart_;
  unsigned readingAtStart_ = 0;
  std::vector<PhaseRecord> phases_;
  std::size_t noticeCount_ = 0;
  std::deque<std::string> lastNotices_;
};

}  // namespace landweave
