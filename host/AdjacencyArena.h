#pragma once
// Every node's adjacency list (the cyclic order of its incident edges) in one shared array.
//
// Layout:
// - `slots_`: edge ids (4 bytes each); each node's list is a block of consecutive slots;
// - `lists_`: per node id, 6 bytes: where its block starts, the size class of its block,
//   which fixes its capacity (exact from 0 to 12 edges, growing by half beyond), and how many
//   of the block's slots are unused. A list grown one edge at a time fills its block, so
//   that count is nearly always small; a list with 255 or more unused slots (a large list
//   that lost many edges) keeps its size in a map instead.
// A list that outgrows its block moves to a block of the next class; freed blocks are kept
// on one free list per class (threaded through their first slot) and reused before the
// array grows. Once a third of the array is free blocks, it is rebuilt with every list in
// a block that fits it, in node order (a grid's nodes grow one edge at a time and leave a
// trail of small free blocks behind them: a third of the array at the end of the grid
// phase). A grid node of 6 to 10 edges thus costs 6 bytes plus 4 per edge, against a
// vector header, an allocation and its rounding for a vector per node.

#include <algorithm>
#include <array>
#include <cassert>
#include <climits>
#include <cstdint>
#include <unordered_map>
#include <utility>
#include <vector>

#include "host/Elements.h"
#include "host/PodArray.h"

namespace syb {

//! A view of consecutive edges: one node's adjacency list. Invalid once the graph changes.
class EdgeSpan {
 public:
  EdgeSpan(const edge* begin, std::size_t size) : begin_(begin), size_(size) {}
  const edge* begin() const { return begin_; }
  const edge* end() const { return begin_ + size_; }
  const edge* data() const { return begin_; }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  edge operator[](std::size_t i) const { return begin_[i]; }
  std::vector<edge> toVector() const { return {begin(), end()}; }
  friend bool operator==(const EdgeSpan& a, const std::vector<edge>& b) {
    return a.size_ == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }

 private:
  const edge* begin_;
  std::size_t size_;
};

namespace adjacency {

//! Block capacities by size class: every size up to 12 (grid nodes end with 3 to 12 edges),
//! then half as many again per class, up to what an offset of 32 bits can address.
inline constexpr unsigned kExact = 12;
inline constexpr unsigned kClasses = 64;
constexpr std::array<std::uint64_t, kClasses> capacities() {
  std::array<std::uint64_t, kClasses> table{};
  for (unsigned c = 0; c < kClasses; ++c)
    table[c] = c <= kExact ? c : table[c - 1] + table[c - 1] / 2;
  return table;
}
inline constexpr std::array<std::uint64_t, kClasses> kCapacity = capacities();
static_assert(kCapacity[kClasses - 1] > UINT32_MAX, "the classes reach every list size");

}  // namespace adjacency

class AdjacencyArena {
 public:
  AdjacencyArena();

  //! Appends an empty list for the next node id.
  void addNode();
  //! Room for lists up to node id `bound` and `slots` more edge slots.
  void reserve(std::size_t bound, std::size_t slots);

  EdgeSpan of(node n) const { return {slots_.data() + lists_[n.id].offset, size(n)}; }
  std::size_t size(node n) const {
    const List& list = lists_[n.id];
    if (list.unused != kFarUnused) return adjacency::kCapacity[list.sizeClass] - list.unused;
    return farSizes_.at(n.id);
  }

  void append(node n, edge e);
  //! Asks for n's record, or for its list once the record is at hand.
  void prefetchRecord(node n) const { __builtin_prefetch(&lists_[n.id]); }
  void prefetchList(node n) const { __builtin_prefetch(slots_.data() + lists_[n.id].offset); }
  //! Moves n's list to a block that holds `room` edges, unless its block does already.
  void reserveList(node n, std::size_t room);
  //! Makes room for one more slot per end in `ends` (a loop's node twice), in one pass over
  //! the array, so that appending those edges then moves no list: a list grown edge by edge
  //! moves at nearly every new edge. The lists keep their contents; the array is laid out in
  //! node order, without free blocks.
  void makeRoomFor(const std::vector<std::pair<node, node>>& ends);
  //! Removes every slot of `e` from n's list, keeping the order of the rest.
  void remove(node n, edge e);
  //! Removes the slots whose edge `doomed` holds (a byte per edge id), keeping the order.
  void removeMarked(node n, const std::vector<char>& doomed) {
    removeIf(n, [&](edge e) { return doomed[e.id] != 0; });
  }
  //! Removes the slots of the edges for which `doomed(e)` holds, keeping the order.
  template <typename Doomed>
  void removeIf(node n, Doomed doomed) {
    edge* first = slots(n);
    setSize(n.id, static_cast<std::size_t>(std::remove_if(first, first + size(n), doomed) - first));
  }
  //! Overwrites n's list slot by slot with `order` (of the list's size).
  void overwrite(node n, const std::vector<edge>& order);
  //! Writable slots of n's list, for rewriting some of them in place.
  edge* slots(node n) { return slots_.data() + lists_[n.id].offset; }
  //! Empties n's list and frees its block; the array is rebuilt when a third of it is then
  //! free, unless `compactAfter` is false (a caller emptying many lists compacts once, at
  //! the end).
  void clear(node n, bool compactAfter = true);
  //! Rebuilds the array without free blocks once they are a third of it.
  void compactIfSparse();
  //! Node ids the arena holds lists for.
  std::size_t nodeBound() const { return lists_.size(); }
  //! Empty lists up to node id `bound` (for ids handed out after a trim).
  void extendTo(std::size_t bound);
  //! Forgets the lists from node id `bound` on, which must all be empty, and hands back
  //! the room of the tables beyond what they hold.
  void trimTo(std::size_t bound);
  //! Rebuilds the array without free blocks when they are an eighth of it or more: for a
  //! phase about to need much memory, after the grid stopped growing.
  void compact();

 private:
  //! 6 bytes, read unaligned: a list's block and how much of it is used.
  struct [[gnu::packed]] List {
    std::uint32_t offset = 0;
    std::uint8_t sizeClass = 0;
    //! Capacity minus size; kFarUnused when the size is in `farSizes_`.
    std::uint8_t unused = 0;
  };
  static_assert(sizeof(List) == 6);
  static constexpr std::uint32_t kNone = UINT32_MAX;
  static constexpr std::uint8_t kFarUnused = UINT8_MAX;

  //! Records the size of list `id` (of its current class).
  void setSize(std::size_t id, std::size_t size);

  //! The first slot of a free block of class c, taken off its free list or newly added.
  std::uint32_t allocate(unsigned c);
  void release(std::uint32_t offset, unsigned c);
  //! Puts every list in a block that fits it and `extra[id]` more slots (none when `extra`
  //! is empty), in node order.
  void rebuild(const std::vector<std::uint8_t>& extra = {});

  PodArray<edge> slots_;
  PodArray<List> lists_;
  //! The sizes of the lists with kFarUnused, by node id (looked up, never walked in order).
  std::unordered_map<unsigned, std::uint32_t> farSizes_;
  std::vector<std::uint32_t> freeHeads_;
  //! Slots in free blocks.
  std::size_t freeSlots_ = 0;
};

}  // namespace syb
