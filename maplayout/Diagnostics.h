#pragma once
// Where the phases write their short diagnostics. Standard error, unless the calling thread
// has a capture open: the label phase places regions on several threads and gives each
// region a capture, so that their diagnostics reach standard error in the order of a run on
// one thread.

#include <ostream>

namespace landweave {

//! The calling thread's diagnostic stream.
std::ostream& diagnostics();

//! While it lives, the calling thread's diagnostics go to `to`.
class DiagnosticsCapture {
 public:
  explicit DiagnosticsCapture(std::ostream& to);
  ~DiagnosticsCapture();
  DiagnosticsCapture(const DiagnosticsCapture&) = delete;
  DiagnosticsCapture& operator=(const DiagnosticsCapture&) = delete;

 private:
  std::ostream* previous_;
};

}  // namespace landweave
