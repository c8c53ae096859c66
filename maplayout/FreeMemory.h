#pragma once
// Hands the allocator's free memory back to the system between phases.
//
// The phases free large tables (the position index, the grid at cleanup) while the heap
// around them stays in use, and the C library's allocator keeps such freed pages for
// reuse instead of returning them. The relaxation then allocates its matrix on top and
// makes the run's peak: in the 10,000-leaf benchmark a fifth of the resident memory before
// it was free heap. Returning it before the relaxation and at the end of the run lowers the
// peak without changing anything a phase computes.

#include <utility>

namespace landweave {

//! Empties a table and hands its storage back to the allocator. (Assigning `{}` to a
//! vector only empties it: the vector keeps its capacity.)
template <typename Table>
void releaseStorage(Table& table) {
  Table().swap(table);
}

//! Returns the free pages of the heap to the system (a no-op where the C library offers no
//! way to).
void returnFreeMemory();

}  // namespace landweave
