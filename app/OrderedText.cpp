#include "app/OrderedText.h"

#include <omp.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <vector>

#include "host/Threads.h"

namespace landweave {

namespace {

// At most this many items in a chunk. Handing a chunk over costs tens of microseconds of
// waking threads on a busy machine: a chunk of small items (a label line each, say) must
// hold many to be worth it.
constexpr std::size_t kChunkItems = 1024;
// Chunks formatted ahead of the one written, per thread, so that threads that drew light
// chunks take more.
constexpr std::size_t kChunksPerThread = 4;

//! Where each chunk starts, and `count` at the end.
std::vector<std::size_t> chunkStarts(std::size_t count, const ItemSize& size,
                                     std::size_t chunkSize) {
  std::vector<std::size_t> starts{0};
  std::size_t items = 0, held = 0;
  if (!size) chunkSize = std::numeric_limits<std::size_t>::max();
  for (std::size_t i = 0; i < count; ++i) {
    ++items;
    if (size) held += size(i) + 1;
    if (items == kChunkItems || held >= chunkSize) {
      starts.push_back(i + 1);
      items = held = 0;
    }
  }
  if (starts.back() != count) starts.push_back(count);
  return starts;
}

}  // namespace

void formatInOrder(std::size_t count, const ItemText& format, const TextSink& sink,
                   const ItemSize& size, std::size_t chunkSize) {
  const std::vector<std::size_t> starts =
      chunkStarts(count, size, std::max<std::size_t>(1, chunkSize));
  const std::size_t chunks = starts.size() - 1;
  const auto formatChunk = [&](std::size_t chunk, std::string& text) {
    for (std::size_t i = starts[chunk]; i < starts[chunk + 1]; ++i) format(i, text);
  };
  const auto threads = static_cast<int>(std::max(1u, syb::threadCount()));
  if (threads < 2 || chunks < 2) {
    std::string text;
    for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
      text.clear();
      formatChunk(chunk, text);
      sink(text, starts[chunk + 1]);
    }
    return;
  }

  // The calling thread passes the chunks on in order while the others format the chunks
  // ahead of it, at most a window of slots ahead. Each formats into a string of its own and
  // swaps it into the slot of its chunk when done: strings side by side in the slots would
  // share cache lines, and appending to them from several threads at once would make the
  // cores fight over those lines for every number written.
  // A formatter waiting for room waits for the slot of its chunk to be passed on, on that
  // slot's own condition, so that passing a chunk on wakes only the thread that waits for
  // its slot, not every formatter.
  struct Slot {
    std::string text;
    std::exception_ptr failure;
    bool ready = false;
    std::condition_variable freed;
  };
  const std::size_t window = kChunksPerThread * static_cast<std::size_t>(threads);
  std::vector<Slot> slots(window);
  std::mutex mutex;
  std::condition_variable readied;
  std::size_t passed = 0;  // chunks passed on
  bool stopped = false;    // a chunk failed: no more are formatted
  std::exception_ptr failure;
  std::atomic<std::size_t> next{0};
#pragma omp parallel num_threads(threads)
  {
    if (omp_get_thread_num() == 0) {
      for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
        Slot& slot = slots[chunk % window];
        {
          std::unique_lock lock(mutex);
          readied.wait(lock, [&] { return slot.ready; });
        }
        try {
          if (slot.failure) std::rethrow_exception(slot.failure);
          sink(slot.text, starts[chunk + 1]);
        } catch (...) {
          failure = std::current_exception();
        }
        {
          const std::lock_guard lock(mutex);
          slot.ready = false;
          slot.text.clear();
          ++passed;
          stopped = failure != nullptr;
        }
        if (failure) {
          for (Slot& waited : slots) waited.freed.notify_all();
          break;
        }
        slot.freed.notify_all();
      }
    } else {
      std::string text;
      for (std::size_t chunk = next++; chunk < chunks; chunk = next++) {
        Slot& slot = slots[chunk % window];
        {
          std::unique_lock lock(mutex);
          slot.freed.wait(lock, [&] { return stopped || chunk < passed + window; });
          if (stopped) break;
        }
        std::exception_ptr failed;
        text.clear();
        try {
          formatChunk(chunk, text);
        } catch (...) {
          failed = std::current_exception();
        }
        {
          const std::lock_guard lock(mutex);
          slot.text.swap(text);
          slot.failure = failed;
          slot.ready = true;
        }
        readied.notify_one();
      }
    }
  }
  if (failure) std::rethrow_exception(failure);
}

}  // namespace landweave
