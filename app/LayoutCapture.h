#pragma once
// For its lifetime, everything written to std::cout and std::cerr goes to a transcript
// instead of the console: the layout's text is read there, and the command decides what
// of it to show. Standard error is not unit-buffered meanwhile, so the transcript sees the
// layout's own flushes and line ends rather than one flush per insertion.

#include <ios>
#include <streambuf>

#include "app/LayoutTranscript.h"

namespace landweave {

class LayoutCapture {
 public:
  explicit LayoutCapture(LayoutTranscript& transcript);
  //! Restores both streams and ends the transcript's pending chunks.
  ~LayoutCapture();
  LayoutCapture(const LayoutCapture&) = delete;
  LayoutCapture& operator=(const LayoutCapture&) = delete;

 private:
  class ChannelBuffer : public std::streambuf {
   public:
    ChannelBuffer(LayoutTranscript& transcript, LayoutChannel channel)
        : transcript_(transcript), channel_(channel) {}

   protected:
    int_type overflow(int_type ch) override;
    std::streamsize xsputn(const char* text, std::streamsize count) override;
    int sync() override;

   private:
    LayoutTranscript& transcript_;
    LayoutChannel channel_;
  };

  LayoutTranscript& transcript_;
  ChannelBuffer output_;
  ChannelBuffer error_;
  std::streambuf* savedOutput_;
  std::streambuf* savedError_;
  std::ios::fmtflags savedErrorFlags_;
};

}  // namespace landweave
