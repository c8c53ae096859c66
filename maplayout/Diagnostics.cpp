#include "maplayout/Diagnostics.h"

#include <iostream>

namespace landweave {

namespace {
// Initial-exec: one pointer in the static TLS block even though the plug-in is loaded with
// dlopen. A dynamically allocated TLS block on the label phase's worker threads is what
// LeakSanitizer misreads at exit (it then dies instead of checking for leaks).
[[gnu::tls_model("initial-exec")]] thread_local std::ostream* captured = nullptr;
}  // namespace

std::ostream& diagnostics() { return captured ? *captured : std::cerr; }

DiagnosticsCapture::DiagnosticsCapture(std::ostream& to) : previous_(captured) { captured = &to; }

DiagnosticsCapture::~DiagnosticsCapture() { captured = previous_; }

}  // namespace landweave
