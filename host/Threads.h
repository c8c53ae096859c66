#pragma once
// The one thread setting of a run. The host's algorithms and the plug-ins read it wherever
// they spread work over threads (OpenMP), so that a program sets it once, e.g. from its
// command line. Work is only ever split where the result cannot depend on the split:
// reads of the graph, writes to disjoint slots, and sums taken in fixed blocks.

#include <cstddef>

namespace syb {

//! Sets how many threads parallel work may use; 0 means every hardware thread.
void setThreadCount(unsigned count);

//! How many threads parallel work may use (at least 1). Until set, every hardware thread,
//! or what OMP_NUM_THREADS asks.
unsigned threadCount();

//! The threads to split a loop over `items` items over, so that each thread gets at least
//! `perThread` of them (at least 1, at most threadCount()). Every parallel loop ends in a
//! barrier, and on a busy machine waiting there for a thread that lost its core costs
//! milliseconds: only pieces worth more than that are handed out.
int threadsFor(std::size_t items, std::size_t perThread);

}  // namespace syb
