#include "app/ProgressWatcher.h"

#include <string_view>
#include <utility>

namespace landweave {

namespace {
constexpr std::string_view kCompleted = "[completed]";
}

ProgressWatcher::ProgressWatcher(std::streambuf* target, std::function<unsigned()> reading)
    : target_(target), reading_(std::move(reading)) {}

void ProgressWatcher::observe(char c) {
  // A phase opens with the first text after the previous "[completed]" and is named by
  // that text up to the end of its line; diagnostics may stand between a title and its
  // mark, on lines of their own.
  // The rest of the line after a mark (grid counts) belongs to the finished phase.
  if (afterMark_) {
    if (c == '\n') afterMark_ = false;
    return;
  }
  if (!phaseOpen_ && c != '\n') {
    phaseOpen_ = true;
    titleDone_ = false;
    title_.clear();
    phaseStart_ = Clock::now();
    readingAtStart_ = reading_ ? reading_() : 0;
  }
  if (c == '\n') {
    line_.clear();
    if (phaseOpen_) titleDone_ = true;
    return;
  }
  line_.push_back(c);
  if (!titleDone_) title_.push_back(c);
  if (line_.size() < kCompleted.size() ||
      line_.compare(line_.size() - kCompleted.size(), kCompleted.size(), kCompleted) != 0)
    return;
  PhaseRecord record;
  record.title = title_;
  // Titles end in " : " or " ... "; what follows on their line is a diagnostic or the mark.
  for (std::string_view end : {" : ", " ... ", "[completed]"})
    if (const std::size_t cut = record.title.find(end); cut != std::string::npos)
      record.title.erase(cut);
  while (!record.title.empty() && (record.title.back() == ' ' || record.title.back() == ':'))
    record.title.pop_back();
  record.seconds = std::chrono::duration<double>(Clock::now() - phaseStart_).count();
  record.readingAtStart = readingAtStart_;
  record.readingAtEnd = reading_ ? reading_() : 0;
  phases_.push_back(std::move(record));
  phaseOpen_ = false;
  afterMark_ = true;
}

ProgressWatcher::int_type ProgressWatcher::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  observe(traits_type::to_char_type(ch));
  if (target_) return target_->sputc(traits_type::to_char_type(ch));
  return ch;
}

std::streamsize ProgressWatcher::xsputn(const char* text, std::streamsize count) {
  for (std::streamsize i = 0; i < count; ++i) observe(text[i]);
  return target_ ? target_->sputn(text, count) : count;
}

int ProgressWatcher::sync() { return target_ ? target_->pubsync() : 0; }

}  // namespace landweave
