#pragma once
// A stream sent to another buffer for a while, given back on every way out of the scope, so
// that an exception thrown meanwhile never leaves the stream writing into a destroyed buffer.

#include <ostream>
#include <streambuf>

namespace landweave {

class StreamRedirect {
 public:
  //! Sends `stream` to `buffer` (nothing changes when `buffer` is the stream's own).
  StreamRedirect(std::ostream& stream, std::streambuf* buffer)
      : stream_(stream), saved_(stream.rdbuf(buffer)) {}
  ~StreamRedirect() { restore(); }
  StreamRedirect(const StreamRedirect&) = delete;
  StreamRedirect& operator=(const StreamRedirect&) = delete;

  //! Flushes the stream and gives it back its own buffer; later calls do nothing.
  void restore() {
    if (!saved_) return;
    stream_.flush();
    stream_.rdbuf(saved_);
    saved_ = nullptr;
  }

 private:
  std::ostream& stream_;
  std::streambuf* saved_;
};

}  // namespace landweave
