#pragma once
// Watches the layout's progress lines on their way to the terminal: forwards them (or
// swallows them when quiet), and notes for every phase when its title started and when its
// "[completed]" mark came, with a caller-supplied reading (the graph's node id bound) at
// both moments.

#include <chrono>
#include <functional>
#include <streambuf>
#include <string>
#include <vector>

namespace landweave {

struct PhaseRecord {
  std::string title;
  double seconds = 0;
  unsigned readingAtStart = 0;
  unsigned readingAtEnd = 0;
};

class ProgressWatcher : public std::streambuf {
 public:
  //! `target` null swallows the text; `reading` is sampled at each phase boundary.
  ProgressWatcher(std::streambuf* target, std::function<unsigned()> reading);

  const std::vector<PhaseRecord>& phases() const { return phases_; }

 protected:
  int_type overflow(int_type ch) override;
  std::streamsize xsputn(const char* text, std::streamsize count) override;
  int sync() override;

 private:
  void observe(char c);

  using Clock = std::chrono::steady_clock;
  std::streambuf* target_;
  std::function<unsigned()> reading_;
  std::string line_;
  std::string title_;
  bool phaseOpen_ = false;
  bool titleDone_ = false;
  bool afterMark_ = false;
  Clock::time_point phaseStart_;
  unsigned readingAtStart_ = 0;
  std::vector<PhaseRecord> phases_;
};

}  // namespace landweave
