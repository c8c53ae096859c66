#include "maplayout/Diagnostics.h"

#include <iostream>

namespace landweave {

namespace {
// Static TLS, although the plug-in is loaded at run time: the dynamic TLS blocks the
// library's threads would otherwise get trip LeakSanitizer's scan of threads at exit.
[[gnu::tls_model("initial-exec")]] thread_local std::ostream* captured = nullptr;
}  // namespace

std::ostream& diagnostics() { return captured ? *captured : std::cerr; }

DiagnosticsCapture::DiagnosticsCapture(std::ostream& to) : previous_(captured) { captured = &to; }

DiagnosticsCapture::~DiagnosticsCapture() { captured = previous_; }

}  // namespace landweave
