/*
 * Splits the layout's text into phases and notices with a small state machine. Characters collect
 * per channel until a line end or a flush closes the chunk; output chunks then open a phase, add
 * notices or close the phase at its mark, while error chunks only give notices. phaseOpen_ and
 * afterMark_ carry the state from one chunk to the next. A phase enters the list only when its
 * mark arrives.
 */
#include "app/LayoutTranscript.h"

#include <array>
#include <utility>

namespace landweave {

namespace {

constexpr std::string_view kCompleted = "[completed]";
constexpr std::array<std::string_view, 2> kTitleEnds = {" : ", " ... "};
constexpr std::array<std::string_view, 6> kStepMarkers = {
    " vornoi...", " ok...", "add bends ...", "ok...", "convexhull..", "ok ..."};

bool blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string_view trimmed(std::string_view text) {
  while (!text.empty() && blank(text.front())) text.remove_prefix(1);
  while (!text.empty() && blank(text.back())) text.remove_suffix(1);
  return text;
}

}  // namespace

LayoutTranscript::LayoutTranscript(std::function<unsigned()> reading, LayoutListener* listener)
    : reading_(std::move(reading)), listener_(listener) {}

void LayoutTranscript::write(LayoutChannel channel, std::string_view text) {
  if (listener_) listener_->layoutText(channel, text);
  // Each channel has its own pending text, so interleaved writes to the two streams do not mix
  // within a line.
  std::string& pending = channel == LayoutChannel::Output ? pendingOutput_ : pendingError_;
  for (const char c : text) {
    if (c != '\n') {
      pending.push_back(c);
    } else if (channel == LayoutChannel::Output) {
      // Called even with nothing pending, since the line end must also reset afterMark_.
      endOutputChunk(true);
    } else {
      endErrorChunk();
    }
  }
}

void LayoutTranscript::flush(LayoutChannel channel) {
  if (channel == LayoutChannel::Output) {
    if (!pendingOutput_.empty()) endOutputChunk(false);
  } else if (!pendingError_.empty()) {
    endErrorChunk();
  }
}

void LayoutTranscript::finish() {
  // Text left without a flush at the end is no title: nothing will complete it.
  if (!pendingOutput_.empty()) endOutputChunk(true);
  flush(LayoutChannel::Error);
}

// Takes the chunk apart from the front, one piece per turn. "Areas : [completed] 40" with a line
// end opens "Areas", closes it at the mark and skips " 40".
void LayoutTranscript::endOutputChunk(bool lineEnd) {
  // A view into pendingOutput_, which therefore must stay unchanged until the loop is done.
  std::string_view rest = pendingOutput_;
  while (!rest.empty()) {
    if (afterMark_) break;
    if (!phaseOpen_) {
      std::size_t cut = std::string_view::npos;
      std::size_t cutLength = 0;
      for (std::string_view end : kTitleEnds) {
        // The earliest title end wins; one that is absent gives npos, which is never below the
        // cut.
        if (const std::size_t at = rest.find(end); at < cut) {
          cut = at;
          cutLength = end.size();
        }
      }
      // A mark ahead of any title end also ends the title. It is cut with length 0, so it stays in
      // the text and closes the phase on the next turn.
      if (const std::size_t mark = rest.find(kCompleted); mark < cut) {
        cut = mark;
        cutLength = 0;
      }
      if (cut != std::string_view::npos) {
        openPhase(std::string(trimmed(rest.substr(0, cut))));
        rest.remove_prefix(cut + cutLength);
        continue;
      }
      // A flushed text without a title end is a title all the same; a whole line outside
      // any phase is a notice.
      if (lineEnd) {
        notice(rest);
      } else {
        openPhase(std::string(trimmed(rest)));
      }
      break;
    }
    if (rest.starts_with(kCompleted)) {
      closePhase();
      afterMark_ = true;
      break;
    }
    // A notice, perhaps followed by the mark when nothing flushed between them.
    const std::size_t mark = rest.find(kCompleted);
    notice(rest.substr(0, mark));
    if (mark == std::string_view::npos) break;
    rest.remove_prefix(mark);
  }
  // A flush leaves the flag set, so a count written after the flush but on the same line is still
  // skipped.
  if (lineEnd) afterMark_ = false;
  pendingOutput_.clear();
}

void LayoutTranscript::endErrorChunk() {
  std::string_view rest = pendingError_;
  // Passes repeat until one strips nothing, because markers come in any order: "ok... vornoi...x"
  // loses "ok..." in the first pass and " vornoi..." in the second, leaving "x". Markers alone
  // leave nothing, which is no notice.
  for (bool stripped = true; stripped;) {
    stripped = false;
    for (std::string_view marker : kStepMarkers) {
      if (rest.starts_with(marker)) {
        rest.remove_prefix(marker.size());
        stripped = true;
      }
    }
  }
  notice(rest);
  pendingError_.clear();
}

void LayoutTranscript::openPhase(std::string title) {
  while (!title.empty() && (title.back() == ':' || blank(title.back()))) title.pop_back();
  phaseOpen_ = true;
  title_ = std::move(title);
  phaseStart_ = Clock::now();
  readingAtStart_ = reading_ ? reading_() : 0;
  if (listener_) listener_->phaseStarted(title_);
}

void LayoutTranscript::closePhase() {
  PhaseRecord record;
  record.title = std::move(title_);
  record.seconds = std::chrono::duration<double>(Clock::now() - phaseStart_).count();
  record.readingAtStart = readingAtStart_;
  record.readingAtEnd = reading_ ? reading_() : 0;
  phases_.push_back(std::move(record));
  phaseOpen_ = false;
  // The record passed on lives in phases_, where a later phase may move it; a listener that needs
  // it longer must copy it.
  if (listener_) listener_->phaseFinished(phases_.back());
}

void LayoutTranscript::notice(std::string_view text) {
  text = trimmed(text);
  if (text.empty()) return;
  ++noticeCount_;
  // Drops the oldest to make room: after 12 notices the count is 12 and the 3rd to 12th are kept.
  if (lastNotices_.size() == kKeptNotices) lastNotices_.pop_front();
  lastNotices_.emplace_back(text);
}

}  // namespace landweave
