#include "app/ProgressWatcher.h"

#include <utility>

namespace landweave {

namespace {
constexpr const char* kCompleted = "[completed]";
}

ProgressWatcher::ProgressWatcher(std::streambuf* target, std::function<unsigned()> reading)
    : target_(target), reading_(std::move(reading)) {}

void ProgressWatcher::observe(char c) {
  if (line_.empty() && c != '\n') {
    lineStart_ = Clock::now();
    readingAtLineStart_ = reading_ ? reading_() : 0;
  }
  if (c == '\n') {
    line_.clear();
    return;
  }
  line_.push_back(c);
  const std::size_t mark = line_.size() >= 11 ? line_.size() - 11 : std::string::npos;
  if (mark != std::string::npos && line_.compare(mark, std::string::npos, kCompleted) == 0) {
    PhaseRecord record;
    record.title = line_.substr(0, mark);
    while (!record.title.empty() && (record.title.back() == ' ' || record.title.back() == ':'))
      record.title.pop_back();
    record.seconds = std::chrono::duration<double>(Clock::now() - lineStart_).count();
    record.readingAtStart = readingAtLineStart_;
    record.readingAtEnd = reading_ ? reading_() : 0;
    phases_.push_back(std::move(record));
  }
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
