/*
 * Sets glibc's heap top padding to 64 MiB; elsewhere the call does nothing.
 */
#include "app/HeapGrowth.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace landweave {

namespace {
constexpr int kHeapStep = 64 << 20;
}  // namespace

void growHeapsInLargeSteps() {
#if defined(__GLIBC__)
  mallopt(M_TOP_PAD, kHeapStep);
#endif
}

}  // namespace landweave
