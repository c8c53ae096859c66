#pragma once
// Hands the heap's free pages back to the system.
//
// The C library's allocator serves blocks below a threshold from its heap, and it raises
// that threshold to the size of every large block freed: after the first table of a few
// tens of MB is freed, the next ones come from the heap, and when they go the pages stay
// with the process. The relaxation frees its build tables just before it allocates its
// solver's vectors; trimming between the two keeps them from adding up (about 40 MiB at
// 100,000 leaves). Changes nothing but the resident memory.

namespace syb {

//! A no-op where the C library offers no way to trim.
void trimHeap();

}  // namespace syb
