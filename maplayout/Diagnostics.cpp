#include "maplayout/Diagnostics.h"

#include <iostream>

namespace landweave {

namespace {
thread_local std::ostream* captured = nullptr;
}  // namespace

std::ostream& diagnostics() { return captured ? *captured : std::cerr; }

DiagnosticsCapture::DiagnosticsCapture(std::ostream& to) : previous_(captured) { captured = &to; }

DiagnosticsCapture::~DiagnosticsCapture() { captured = previous_; }

}  // namespace landweave
