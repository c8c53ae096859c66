#pragma once
// How the allocator grows its heaps while the command copies the map and writes its outputs.

namespace landweave {

//! From now on, every heap the allocator grows grows by a large step at a time. The map's
//! copy and the writers allocate on all threads at once, and each thread's heap otherwise
//! grows by just the block asked for, one call to the kernel per block, which takes the
//! process's memory map lock: the threads then wait on one another for most of the time.
//! Address space only: no page is touched before it is used.
void growHeapsInLargeSteps();

}  // namespace landweave
