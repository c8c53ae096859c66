#include "app/Interruption.h"

#include <limits.h>
#include <pthread.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstring>
#include <stdexcept>

namespace landweave {

namespace {

// Fixed storage, so that the handler reads plain memory: a slot is free, being filled, or
// holds a path to remove.
enum SlotState : int { kFree, kFilling, kHeld };

struct Slot {
  std::atomic<int> state{kFree};
  char path[PATH_MAX];
};

std::array<Slot, 64> slots;

extern "C" void removeAndStop(int signal) {
  for (Slot& slot : slots)
    if (slot.state.load() == kHeld) ::unlink(slot.path);
  // The handler was installed to run once (SA_RESETHAND): raising the signal again ends the
  // process by it as soon as the handler returns.
  ::raise(signal);
}

sigset_t interruptSignals() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  return set;
}

}  // namespace

void removeTemporariesOnInterrupt() {
  for (const int signal : {SIGINT, SIGTERM}) {
    struct sigaction previous {};
    if (::sigaction(signal, nullptr, &previous) == 0 && previous.sa_handler == SIG_IGN) continue;
    struct sigaction action {};
    action.sa_handler = removeAndStop;
    action.sa_mask = interruptSignals();
    action.sa_flags = SA_RESETHAND;
    ::sigaction(signal, &action, nullptr);
  }
}

InterruptsHeld::InterruptsHeld() {
  const sigset_t set = interruptSignals();
  ::pthread_sigmask(SIG_BLOCK, &set, &saved_);
}

InterruptsHeld::~InterruptsHeld() { ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr); }

int registerTemporary(const std::filesystem::path& path) {
  const std::string& text = path.native();
  if (text.size() >= PATH_MAX) throw std::runtime_error("path too long: " + text);
  for (std::size_t i = 0; i < slots.size(); ++i) {
    int expected = kFree;
    if (!slots[i].state.compare_exchange_strong(expected, kFilling)) continue;
    std::memcpy(slots[i].path, text.c_str(), text.size() + 1);
    slots[i].state.store(kHeld);
    return static_cast<int>(i);
  }
  throw std::runtime_error("more than 64 output files open at once");
}

void unregisterTemporary(int slot) { slots[static_cast<std::size_t>(slot)].state.store(kFree); }

}  // namespace landweave
