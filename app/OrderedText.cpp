#include "app/OrderedText.h"

#include <algorithm>
#include <exception>
#include <limits>
#include <vector>

#include "host/Threads.h"

namespace landweave {

namespace {

// At most this many items in a chunk: enough to make handing one out worth it.
constexpr std::size_t kChunkItems = 64;
// Chunks per thread in a batch, so that threads that drew light chunks take more.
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
  const std::vector<std::size_t> starts = chunkStarts(count, size, std::max<std::size_t>(1, chunkSize));
  const std::size_t chunks = starts.size() - 1;
  const auto threads = static_cast<int>(std::max(1u, syb::threadCount()));
  const std::size_t batch = std::min(chunks, kChunksPerThread * static_cast<std::size_t>(threads));
  std::vector<std::string> texts(batch);
  std::vector<std::exception_ptr> failures(batch);
  for (std::size_t first = 0; first < chunks; first += batch) {
    const std::size_t here = std::min(batch, chunks - first);
#pragma omp parallel for schedule(dynamic, 1) num_threads(threads) if (here > 1)
    for (std::size_t k = 0; k < here; ++k) {
      texts[k].clear();
      try {
        for (std::size_t i = starts[first + k]; i < starts[first + k + 1]; ++i) format(i, texts[k]);
      } catch (...) {
        failures[k] = std::current_exception();
      }
    }
    for (std::size_t k = 0; k < here; ++k) {
      if (failures[k]) std::rethrow_exception(failures[k]);
      sink(texts[k], starts[first + k + 1]);
    }
  }
}

}  // namespace landweave
