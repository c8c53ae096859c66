#include "maplayout/FreeMemory.h"

#include "host/HeapTrim.h"

namespace landweave {

// The host's trim also reaches the free ends of the worker threads' arenas, which the C
// library's own trim leaves alone, and the phases between these points run on all threads.
void returnFreeMemory() { syb::trimHeap(); }

}  // namespace landweave
