#include "host/AdjacencyArena.h"

#include <array>
#include <stdexcept>

namespace syb {

namespace {

//! Block capacities by size class: every size up to 12 (grid nodes end with 3 to 12 edges),
//! then half as many again per class, up to what an offset of 32 bits can address.
constexpr unsigned kExact = 12;
constexpr unsigned kClasses = 64;

constexpr std::array<std::uint64_t, kClasses> capacities() {
  std::array<std::uint64_t, kClasses> table{};
  for (unsigned c = 0; c < kClasses; ++c)
    table[c] = c <= kExact ? c : table[c - 1] + table[c - 1] / 2;
  return table;
}
constexpr std::array<std::uint64_t, kClasses> kCapacity = capacities();
static_assert(kCapacity[kClasses - 1] > UINT32_MAX, "the classes reach every list size");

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

void AdjacencyArena::addNode() {
  if (lists_.size() == lists_.capacity()) {
    const std::size_t more = lists_.capacity() / 2 + 8;
    lists_.reserve(lists_.capacity() + more);
    classes_.reserve(classes_.capacity() + more);
  }
  lists_.emplace_back();
  classes_.push_back(0);
}

void AdjacencyArena::reserve(std::size_t bound, std::size_t slots) {
  lists_.reserve(bound);
  classes_.reserve(bound);
  slots_.reserve(slots_.size() + slots);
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

void AdjacencyArena::rebuild() {
  std::size_t needed = 0;
  for (const List& list : lists_) needed += kCapacity[fittingClass(list.size)];
  PodArray<edge> packed;
  // The room reserved so far stays reserved (untouched room costs no memory).
  packed.reserve(std::max(needed, slots_.capacity()));
  for (std::size_t id = 0; id < lists_.size(); ++id) {
    List& list = lists_[id];
    const unsigned c = fittingClass(list.size);
    const std::size_t offset = packed.size();
    packed.resize(offset + kCapacity[c]);
    std::copy_n(slots_.data() + list.offset, list.size, packed.data() + offset);
    list.offset = static_cast<std::uint32_t>(offset);
    classes_[id] = static_cast<std::uint8_t>(c);
  }
  slots_ = std::move(packed);
  std::fill(freeHeads_.begin(), freeHeads_.end(), kNone);
  freeSlots_ = 0;
}

void AdjacencyArena::append(node n, edge e) {
  List& list = lists_[n.id];
  const unsigned c = classes_[n.id];
  if (list.size == kCapacity[c]) {
    const std::uint32_t offset = allocate(c + 1);
    // allocate may have moved the slots; `list` is an element of lists_, which it leaves.
    std::copy_n(slots_.data() + list.offset, list.size, slots_.data() + offset);
    release(list.offset, c);
    list.offset = offset;
    classes_[n.id] = static_cast<std::uint8_t>(c + 1);
    slots_[list.offset + list.size++] = e;
    compactIfSparse();
    return;
  }
  slots_[list.offset + list.size++] = e;
}

void AdjacencyArena::remove(node n, edge e) {
  List& list = lists_[n.id];
  edge* first = slots_.data() + list.offset;
  list.size = static_cast<std::uint32_t>(std::remove(first, first + list.size, e) - first);
}


void AdjacencyArena::overwrite(node n, const std::vector<edge>& order) {
  assert(order.size() == lists_[n.id].size);
  std::copy(order.begin(), order.end(), slots(n));
}

void AdjacencyArena::clear(node n, bool compactAfter) {
  release(lists_[n.id].offset, classes_[n.id]);
  lists_[n.id] = List();
  classes_[n.id] = 0;
  if (compactAfter) compactIfSparse();
}

void AdjacencyArena::extendTo(std::size_t bound) {
  if (bound <= lists_.size()) return;
  lists_.resize(bound);
  classes_.resize(bound, 0);
}

void AdjacencyArena::trimTo(std::size_t bound) {
  if (bound < lists_.size()) {
    lists_.resize(bound);
    classes_.resize(bound);
  }
  lists_.shrinkToFit();
  classes_.shrinkToFit();
  slots_.shrinkToFit();
}

}  // namespace syb
