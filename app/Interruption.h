#pragma once
// Interrupted runs leave no temporary files behind: on Ctrl-C (SIGINT) or SIGTERM every
// registered file is removed, then the process ends by the same signal, so that its caller
// sees the usual status (130 or 143 in a shell).

#include <signal.h>

#include <filesystem>

namespace landweave {

//! Installs the handlers for SIGINT and SIGTERM, except for a signal the process was started
//! with ignored (as a shell does for background jobs). Call once, early in main.
void removeTemporariesOnInterrupt();

//! Holds SIGINT and SIGTERM back in the calling thread while it lives, so that a file is
//! created and registered, or renamed and unregistered, as one step.
class InterruptsHeld {
 public:
  InterruptsHeld();
  ~InterruptsHeld();
  InterruptsHeld(const InterruptsHeld&) = delete;
  InterruptsHeld& operator=(const InterruptsHeld&) = delete;

 private:
  sigset_t saved_;
};

//! Registers `path` (absolute or relative to the working folder, which the program never
//! changes) for removal on an interrupt; returns its slot. Up to 64 files at once; throws
//! std::runtime_error beyond that or for a path longer than PATH_MAX.
int registerTemporary(const std::filesystem::path& path);

//! Forgets the file of `slot`.
void unregisterTemporary(int slot);

}  // namespace landweave
