#include "host/HeapTrim.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace syb {

void trimHeap() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace syb
