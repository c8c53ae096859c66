/*
 * Diverts std::cout and std::cerr by swapping in two buffers that pass each write and flush
 * straight on to one transcript. The buffers set up no put area, so single characters arrive
 * through overflow and longer runs through xsputn, with nothing held back here. The destructor
 * undoes the swap.
 */
#include "app/LayoutCapture.h"

#include <iostream>
#include <string_view>

namespace landweave {

LayoutCapture::ChannelBuffer::int_type LayoutCapture::ChannelBuffer::overflow(int_type ch) {
  if (traits_type::eq_int_type(ch, traits_type::eof())) return traits_type::not_eof(ch);
  const char c = traits_type::to_char_type(ch);
  transcript_.write(channel_, std::string_view(&c, 1));
  return ch;
}

std::streamsize LayoutCapture::ChannelBuffer::xsputn(const char* text, std::streamsize count) {
  transcript_.write(channel_, std::string_view(text, static_cast<std::size_t>(count)));
  return count;
}

int LayoutCapture::ChannelBuffer::sync() {
  transcript_.flush(channel_);
  return 0;
}

LayoutCapture::LayoutCapture(LayoutTranscript& transcript)
    : transcript_(transcript),
      output_(transcript, LayoutChannel::Output),
      error_(transcript, LayoutChannel::Error) {
  std::cout.flush();
  std::cerr.flush();
  savedOutput_ = std::cout.rdbuf(&output_);
  savedError_ = std::cerr.rdbuf(&error_);
  // Saved before unitbuf is cleared, so that the destructor brings it back.
  savedErrorFlags_ = std::cerr.flags();
  std::cerr.unsetf(std::ios::unitbuf);
}

LayoutCapture::~LayoutCapture() {
  std::cout.rdbuf(savedOutput_);
  std::cerr.rdbuf(savedError_);
  std::cerr.flags(savedErrorFlags_);
  // A stream left failed by the layout would swallow what the command writes next.
  std::cout.clear();
  std::cerr.clear();
  // Comes after the streams are restored: a listener told of the last chunk can already print to
  // the console.
  transcript_.finish();
}

}  // namespace landweave
