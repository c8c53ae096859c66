#include "maplayout/FreeMemory.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace landweave {

void returnFreeMemory() {
#if defined(__GLIBC__)
  malloc_trim(0);
#endif
}

}  // namespace landweave
