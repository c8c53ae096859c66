#pragma once
// Redirects a standard stream into a string for the lifetime of the object.

#include <ostream>
#include <sstream>
#include <string>

namespace landweave::test {

class CaptureStream {
 public:
  explicit CaptureStream(std::ostream& stream) : stream_(stream), saved_(stream.rdbuf()) {
    stream_.rdbuf(buffer_.rdbuf());
  }
  ~CaptureStream() { stream_.rdbuf(saved_); }
  CaptureStream(const CaptureStream&) = delete;
  CaptureStream& operator=(const CaptureStream&) = delete;

  std::string text() const { return buffer_.str(); }

 private:
  std::ostream& stream_;
  std::streambuf* saved_;
  std::ostringstream buffer_;
};

//! Number of non-overlapping occurrences of `needle` in `text`.
inline int countOf(const std::string& text, const std::string& needle) {
  int count = 0;
  for (std::size_t pos = text.find(needle); pos != std::string::npos;
       pos = text.find(needle, pos + needle.size()))
    ++count;
  return count;
}

}  // namespace landweave::test
