#pragma once
// Hands the heap's free pages back to the system.
//
// The C library's allocator serves blocks below a threshold from its heap, and it raises
// that threshold to the size of every large block freed: after the first table of a few
// tens of MB is freed, the next ones come from the heap, and when they go the pages stay
// with the process. The relaxation frees its build tables just before it allocates its
// solver's vectors; trimming between the two keeps them from adding up (about 40 MiB at
// 100,000 leaves).
//
// The library's own trim hands back the free pages inside every arena, but not the free
// end of the arenas the worker threads allocate from: those shrink only when a large
// block of theirs is freed while that free end exceeds the trim threshold, which has by
// then risen to tens of MB. Work split over threads leaves several MB free at the end of
// each (about 75 MiB over 14 threads at the relaxation at 100,000 leaves), so the trim
// also lowers the threshold for a moment and has each thread free a block of its own.
// Changes nothing but the resident memory.

namespace syb {

//! A no-op where the C library offers no way to trim.
void trimHeap();

}  // namespace syb
