/*
 * Keeps the chosen thread count in one variable, where 0 means unset and leaves the answer to
 * OpenMP.
 */
#include "host/Threads.h"

#include <omp.h>

#include <algorithm>

namespace syb {

namespace {
unsigned chosen = 0;
}  // namespace

void setThreadCount(unsigned count) {
  chosen = count == 0 ? static_cast<unsigned>(std::max(1, omp_get_num_procs())) : count;
}

unsigned threadCount() {
  if (chosen != 0) return chosen;
  return static_cast<unsigned>(std::max(1, omp_get_max_threads()));
}

int threadsFor(std::size_t items, std::size_t perThread) {
  // Rounds down: 2500 items at 1000 per thread ask for 2 threads.
  const std::size_t wanted = std::max<std::size_t>(1, items / std::max<std::size_t>(1, perThread));
  return static_cast<int>(std::min<std::size_t>(wanted, threadCount()));
}

}  // namespace syb
