/*
 * Shows progress as one redrawn terminal line, as plain lines or as the layout's own text,
 * depending on the style. The callers, the redraw thread and the buffer placed in front of the
 * shared stream meet at mutex_; the functions whose names end in Locked expect it to be held
 * already. lineShown_ tells whether the line is on the terminal, so that other text can first
 * erase it, and the next draw brings it back. The destructor stops the thread before it takes the
 * line away and restores the stream.
 */
#include "app/ProgressDisplay.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>

#include "app/QuantityText.h"

namespace landweave {

namespace {

constexpr std::string_view kLineStart = "\r";
constexpr std::string_view kClearToEnd = "\033[K";
//! Fraction updates redraw the line at most this often.
constexpr std::chrono::milliseconds kFractionRedraw{100};

//! The longest start of `text` that fits `columns` terminal columns, one per code point.
std::string_view fitColumns(std::string_view text, int columns) {
  // An unknown width, 0 in the options, arrives here as -1 and leaves the text uncut.
  if (columns <= 0) return text;
  int used = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // UTF-8 continuation bytes have the form 10xxxxxx and take no column, so a cut falls before
    // the first byte of a character and not inside one. "aéb" in 2 columns is cut at byte 3, after
    // both bytes of "é".
    const bool continuation = (static_cast<unsigned char>(text[i]) & 0xC0) == 0x80;
    if (!continuation && ++used > columns) return text.substr(0, i);
  }
  return text;
}

//! "[3/18] " (built by appending: GCC 12 warns falsely on "[" + std::string in -O2 builds).
std::string phaseTag(int number, int count) {
  std::string tag(1, '[');
  tag.append(std::to_string(number)).append(1, '/').append(std::to_string(count)).append("] ");
  return tag;
}

}  // namespace

ProgressStyle progressStyle(bool quiet, bool verbose, int fd) {
  if (quiet) return ProgressStyle::Silent;
  if (verbose) return ProgressStyle::Echo;
  const char* term = std::getenv("TERM");
  // An unset TERM does not count as dumb.
  const bool dumb = term != nullptr && std::string_view(term) == "dumb";
  return ::isatty(fd) && !dumb ? ProgressStyle::InPlace : ProgressStyle::Lines;
}

int terminalColumns(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) != 0) return 0;
  return size.ws_col;
}

//! Forwards to the shared stream's own buffer after taking the in-place line away.
class ProgressDisplay::SharedBuffer : public std::streambuf {
 public:
  SharedBuffer(ProgressDisplay& display, std::streambuf* next) : display_(display), next_(next) {}

 protected:
  // This buffer has no storage of its own, so single characters come here and runs go to xsputn,
  // both passed on at once. Erasing and forwarding happen under one lock, or the redraw thread
  // could put the line back between them.
  int_type overflow(int_type ch) override {
    if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
    const std::lock_guard lock(display_.mutex_);
    display_.clearLocked();
    return next_->sputc(traits_type::to_char_type(ch));
  }
  std::streamsize xsputn(const char* text, std::streamsize count) override {
    const std::lock_guard lock(display_.mutex_);
    display_.clearLocked();
    return next_->sputn(text, count);
  }
  int sync() override { return next_->pubsync(); }

 private:
  ProgressDisplay& display_;
  std::streambuf* next_;
};

ProgressDisplay::ProgressDisplay(std::streambuf* target, const ProgressOptions& options)
    : target_(target), options_(options) {
  if (options_.style != ProgressStyle::InPlace) return;
  if (options_.shared) {
    // The new buffer must be given the old one before the swap, since it forwards there;
    // savedShared_ keeps it for the destructor.
    sharedBuffer_ = std::make_unique<SharedBuffer>(*this, options_.shared->rdbuf());
    savedShared_ = options_.shared->rdbuf(sharedBuffer_.get());
  }
  // The thread starts last, when the state it shares is set up.
  if (options_.redrawEvery.count() > 0) redraw_ = std::thread([this] { redrawLoop(); });
}

ProgressDisplay::~ProgressDisplay() {
  {
    const std::lock_guard lock(mutex_);
    // Set under the mutex so that the redraw thread cannot miss the wake-up between testing the
    // flag and going to sleep.
    stopping_ = true;
  }
  wake_.notify_all();
  // Joined without the lock, because the thread needs the mutex to return from its wait; holding
  // it here would deadlock.
  if (redraw_.joinable()) redraw_.join();
  const std::lock_guard lock(mutex_);
  clearLocked();
  // The shared stream must therefore outlive the display.
  if (sharedBuffer_) options_.shared->rdbuf(savedShared_);
}

void ProgressDisplay::beginPhase(std::string title) {
  const std::lock_guard lock(mutex_);
  // A phase begun while another is open replaces it, and the earlier one then gets no finished
  // line.
  ++phaseNumber_;
  phaseOpen_ = true;
  title_ = std::move(title);
  phaseStart_ = Clock::now();
  done_ = 0;
  total_ = 0;
  if (options_.style == ProgressStyle::InPlace) drawLocked();
}

void ProgressDisplay::endPhase() {
  const std::lock_guard lock(mutex_);
  // A second call for the same phase does nothing, so its line is not printed twice.
  if (!phaseOpen_) return;
  phaseOpen_ = false;
  if (options_.style != ProgressStyle::Lines) return;
  // If more phases come than were announced, the count grows with them: the 19th of 18 shows as
  // [19/19].
  const int count = std::max(options_.phaseCount, phaseNumber_);
  const double seconds = std::chrono::duration<double>(Clock::now() - phaseStart_).count();
  emitLocked(phaseTag(phaseNumber_, count) + title_ + ": " + durationText(seconds) + "\n");
}

void ProgressDisplay::setFraction(std::size_t done, std::size_t total) {
  const std::lock_guard lock(mutex_);
  // The values are kept even when the redraw is skipped, so the next draw shows the latest ones.
  done_ = done;
  total_ = total;
  if (options_.style == ProgressStyle::InPlace && phaseOpen_ &&
      Clock::now() - lastDraw_ >= kFractionRedraw)
    drawLocked();
}

void ProgressDisplay::writeLine(std::string_view line) {
  const std::lock_guard lock(mutex_);
  if (options_.style == ProgressStyle::Silent) return;
  clearLocked();
  emitLocked(std::string(line) + "\n");
}

void ProgressDisplay::layoutText(LayoutChannel, std::string_view text) {
  // The style does not change after construction, so it can be read without the lock.
  if (options_.style != ProgressStyle::Echo) return;
  const std::lock_guard lock(mutex_);
  emitLocked(text);
}

void ProgressDisplay::phaseStarted(const std::string& title) { beginPhase(title); }

void ProgressDisplay::phaseFinished(const PhaseRecord&) { endPhase(); }

double ProgressDisplay::elapsedSeconds() const {
  return std::chrono::duration<double>(Clock::now() - start_).count();
}

void ProgressDisplay::drawLocked() {
  const int count = std::max(options_.phaseCount, phaseNumber_);
  std::string text = phaseTag(phaseNumber_, count) + title_;
  // A total of 0 means the length is unknown; it also must not reach the division.
  if (total_ > 0) {
    // The percentage is capped and truncated: 199 of 200 shows 99%, and 210 of 200 shows 100%.
    const auto percent = static_cast<int>(100.0 * static_cast<double>(std::min(done_, total_)) /
                                          static_cast<double>(total_));
    text += "  " + std::to_string(percent) + "%";
  }
  text += "  " + durationText(elapsedSeconds());
  // The last column stays free: a line that fills it makes some terminals wrap.
  const std::string_view shown = fitColumns(text, options_.columns - 1);
  // The new text overwrites the old from the left, and the clear then removes what is left of a
  // longer old line.
  emitLocked(std::string(kLineStart) + std::string(shown) + std::string(kClearToEnd));
  lineShown_ = true;
  lastDraw_ = Clock::now();
}

void ProgressDisplay::clearLocked() {
  if (!lineShown_) return;
  emitLocked(std::string(kLineStart) + std::string(kClearToEnd));
  lineShown_ = false;
}

void ProgressDisplay::emitLocked(std::string_view text) {
  if (!target_) return;
  target_->sputn(text.data(), static_cast<std::streamsize>(text.size()));
  // Flushed each time, because the in-place line has no newline that could push it out.
  target_->pubsync();
}

void ProgressDisplay::redrawLoop() {
  std::unique_lock lock(mutex_);
  while (!stopping_) {
    // The wait releases the mutex while it sleeps and holds it again on return, as drawLocked
    // needs. Between phases the loop keeps waiting but draws nothing.
    wake_.wait_for(lock, options_.redrawEvery, [this] { return stopping_; });
    if (!stopping_ && phaseOpen_) drawLocked();
  }
}

}  // namespace landweave
