#include "host/AdjacencyArena.h"

#include <array>
#include <stdexcept>

namespace syb {

namespace {

using adjacency::kCapacity;
using adjacency::kClasses;
using adjacency::kExact;

//! The smallest class whose blocks hold `size` edges.
unsigned fittingClass(std::size_t size) {
  if (size <= kExact) return static_cast<unsigned>(size);
  unsigned c = kExact;
  while (kCapacity[c] < size) ++c;
  return c;
}

//! Below this many slots the array is never rebuilt: it costs more than it frees.
constexpr std::size_t kMinCompactSlots = 4096;

}  // namespace

AdjacencyArena::AdjacencyArena() : freeHeads_(kClasses, kNone) {}

void AdjacencyArena::addNode() { lists_.push_back(List()); }

void AdjacencyArena::reserve(std::size_t bound, std::size_t slots) {
  lists_.reserve(bound);
  slots_.reserve(slots_.size() + slots);
}

void AdjacencyArena::setSize(std::size_t id, std::size_t size) {
  List& list = lists_[id];
  const std::uint64_t unused = kCapacity[list.sizeClass] - size;
  if (unused < kFarUnused) {
    if (list.unused == kFarUnused) farSizes_.erase(static_cast<unsigned>(id));
    list.unused = static_cast<std::uint8_t>(unused);
    return;
  }
  list.unused = kFarUnused;
  farSizes_[static_cast<unsigned>(id)] = static_cast<std::uint32_t>(size);
}

std::uint32_t AdjacencyArena::allocate(unsigned c) {
  if (freeHeads_[c] != kNone) {
    const std::uint32_t offset = freeHeads_[c];
    freeHeads_[c] = slots_[offset].id;
    freeSlots_ -= kCapacity[c];
    return offset;
  }
  const std::size_t offset = slots_.size();
  const std::size_t end = offset + kCapacity[c];
  if (end > UINT32_MAX) throw std::length_error("adjacency arena full");
  if (end > slots_.capacity())
    slots_.reserve(std::max(end, slots_.capacity() + slots_.capacity() / 2 + 64));
  slots_.resize(end);
  return static_cast<std::uint32_t>(offset);
}

void AdjacencyArena::release(std::uint32_t offset, unsigned c) {
  if (c == 0) return;
  slots_[offset] = edge(freeHeads_[c]);
  freeHeads_[c] = offset;
  freeSlots_ += kCapacity[c];
}

void AdjacencyArena::compactIfSparse() {
  if (slots_.size() < kMinCompactSlots || freeSlots_ * 3 < slots_.size()) return;
  rebuild();
}

void AdjacencyArena::compact() {
  if (slots_.size() < kMinCompactSlots || freeSlots_ * 8 < slots_.size()) return;
  rebuild();
}

void AdjacencyArena::rebuild(const std::vector<std::uint8_t>& extra) {
  const auto roomOf = [&](std::size_t id) {
    return size(node(static_cast<unsigned>(id))) + (extra.empty() ? 0 : extra[id]);
  };
  // When every list lies after the previous node's and no later than its place in the new
  // layout, the lists move towards the end, the last one first, without a second array.
  // Blocks are disjoint, so such lists never overlap a list before them (an empty list of
  // no room has no block).
  std::size_t needed = 0;
  std::size_t previous = 0;
  bool inPlace = true;
  for (std::size_t id = 0; id < lists_.size(); ++id) {
    if (lists_[id].sizeClass != 0) {
      inPlace = inPlace && previous <= lists_[id].offset && lists_[id].offset <= needed;
      previous = lists_[id].offset;
    }
    needed += kCapacity[fittingClass(roomOf(id))];
  }
  if (needed > UINT32_MAX) throw std::length_error("adjacency arena full");
  if (inPlace) {
    const std::size_t oldSize = slots_.size();
    if (needed > oldSize) slots_.resize(needed);
    std::size_t end = needed;
    for (std::size_t id = lists_.size(); id-- > 0;) {
      const std::size_t size = this->size(node(static_cast<unsigned>(id)));
      const unsigned c = fittingClass(roomOf(id));
      end -= kCapacity[c];
      edge* from = slots_.data() + lists_[id].offset;
      std::copy_backward(from, from + size, slots_.data() + end + size);
      lists_[id].offset = static_cast<std::uint32_t>(end);
      lists_[id].sizeClass = static_cast<std::uint8_t>(c);
      setSize(id, size);
    }
    if (needed < oldSize) slots_.resize(needed);
  } else {
    PodArray<edge> packed;
    // The room reserved so far stays reserved (untouched room costs no memory).
    packed.reserve(std::max(needed, slots_.capacity()));
    for (std::size_t id = 0; id < lists_.size(); ++id) {
      const std::size_t size = this->size(node(static_cast<unsigned>(id)));
      const unsigned c = fittingClass(roomOf(id));
      const std::size_t offset = packed.size();
      packed.resize(offset + kCapacity[c]);
      std::copy_n(slots_.data() + lists_[id].offset, size, packed.data() + offset);
      lists_[id].offset = static_cast<std::uint32_t>(offset);
      lists_[id].sizeClass = static_cast<std::uint8_t>(c);
      setSize(id, size);
    }
    slots_ = std::move(packed);
  }
  std::fill(freeHeads_.begin(), freeHeads_.end(), kNone);
  freeSlots_ = 0;
}

void AdjacencyArena::reserveList(node n, std::size_t room) {
  const unsigned c = lists_[n.id].sizeClass;
  if (kCapacity[c] >= room) return;
  const std::size_t size = this->size(n);
  const unsigned wanted = fittingClass(room);
  const std::uint32_t offset = allocate(wanted);
  // allocate may have moved the slots.
  std::copy_n(slots_.data() + lists_[n.id].offset, size, slots_.data() + offset);
  release(lists_[n.id].offset, c);
  lists_[n.id].offset = offset;
  lists_[n.id].sizeClass = static_cast<std::uint8_t>(wanted);
  setSize(n.id, size);
  compactIfSparse();
}

void AdjacencyArena::makeRoomFor(const std::vector<std::pair<node, node>>& ends) {
  // A byte per node: a list that takes more new edges than that moves for the rest.
  std::vector<std::uint8_t> extra(lists_.size(), 0);
  for (const auto& [s, t] : ends) {
    if (extra[s.id] < UINT8_MAX) ++extra[s.id];
    if (extra[t.id] < UINT8_MAX) ++extra[t.id];
  }
  rebuild(extra);
}

void AdjacencyArena::append(node n, edge e) {
  const std::size_t size = this->size(n);
  const unsigned c = lists_[n.id].sizeClass;
  if (size == kCapacity[c]) {
    const std::uint32_t offset = allocate(c + 1);
    // allocate may have moved the slots.
    std::copy_n(slots_.data() + lists_[n.id].offset, size, slots_.data() + offset);
    release(lists_[n.id].offset, c);
    lists_[n.id].offset = offset;
    lists_[n.id].sizeClass = static_cast<std::uint8_t>(c + 1);
    slots_[offset + size] = e;
    setSize(n.id, size + 1);
    compactIfSparse();
    return;
  }
  slots_[lists_[n.id].offset + size] = e;
  setSize(n.id, size + 1);
}

void AdjacencyArena::remove(node n, edge e) {
  edge* first = slots(n);
  setSize(n.id, static_cast<std::size_t>(std::remove(first, first + size(n), e) - first));
}

void AdjacencyArena::overwrite(node n, const std::vector<edge>& order) {
  assert(order.size() == size(n));
  std::copy(order.begin(), order.end(), slots(n));
}

void AdjacencyArena::clear(node n, bool compactAfter) {
  List& list = lists_[n.id];
  release(list.offset, list.sizeClass);
  if (list.unused == kFarUnused) farSizes_.erase(n.id);
  list = List();
  if (compactAfter) compactIfSparse();
}

void AdjacencyArena::extendTo(std::size_t bound) {
  if (bound <= lists_.size()) return;
  lists_.resize(bound);
}

void AdjacencyArena::trimTo(std::size_t bound) {
  if (bound < lists_.size()) {
    lists_.resize(bound);
    // Lists from the bound on are empty, but an emptied large block may have kept its size
    // here. The map's order decides nothing.
    std::erase_if(farSizes_, [&](const auto& entry) { return entry.first >= bound; });
  }
  lists_.shrinkToFit();
  slots_.shrinkToFit();
}

}  // namespace syb
