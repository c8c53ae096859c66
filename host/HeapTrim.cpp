#include "host/HeapTrim.h"

// Any header of the C library defines __GLIBC__ on it: the test below needs one first.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>

#include "host/Threads.h"
#endif

namespace syb {

#if defined(__GLIBC__)
namespace {

//! A block above the size whose release makes an arena try to shrink (64 KiB) and below the
//! smallest threshold from which blocks are mapped on their own (128 KiB).
constexpr std::size_t kShrinkingBlock = 96 * 1024;
//! The trim threshold while the threads shrink their arenas: the library's default.
constexpr int kLowThreshold = 128 * 1024;
//! The trim threshold afterwards: where the library's own rule (twice the largest mapped
//! block freed, at most 32 MiB) has taken it by the time any table of the relaxation's
//! size was freed. Setting it ends that rule, so it is set to where the rule stops.
constexpr int kHighThreshold = 64 * 1024 * 1024;

}  // namespace
#endif

void trimHeap() {
#if defined(__GLIBC__)
  malloc_trim(0);
  mallopt(M_TRIM_THRESHOLD, kLowThreshold);
  // Each thread of the team allocates from its own arena; freeing a block there shrinks
  // that arena's free end.
#pragma omp parallel num_threads(int(threadCount()))
  {
    void* block = std::malloc(kShrinkingBlock);
    if (block) static_cast<volatile char*>(block)[0] = 0;
    std::free(block);
  }
  mallopt(M_TRIM_THRESHOLD, kHighThreshold);
#endif
}

}  // namespace syb
