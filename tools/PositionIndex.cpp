#include "tools/PositionIndex.h"

#include <algorithm>
#include <cmath>

namespace landweave {

using syb::node;
using syb::Vec2f;

namespace {

//! Side of the square cells positions are hashed by. Much wider than the tolerance, so a
//! lookup nearly always reads one cell, and narrower than the grid's spacing (lattice steps
//! are 2 to 4 long), so a cell holds about one position.
constexpr double kCellSide = PositionIndex::kCellSide;

//! Cells are hashed in square blocks of 16 x 16 whose cells take consecutive slots: the
//! grid's passes walk the plane in spatially coherent order, so lookups in a row read the
//! same few cache lines instead of one line each anywhere in a table larger than the cache.
constexpr int kBlockBits = 4;
constexpr std::size_t kBlockSlots = std::size_t{1} << (2 * kBlockBits);

//! Half the width of the band a lookup searches. A little wider than the tolerance: the
//! tolerant comparison rounds the difference of the coordinates, the band must hold every
//! position it can accept. Positions the band lets through are tested by the comparison.
constexpr double kReach = syb::FLOAT_ERROR * (1.0 + 1e-9);

constexpr double kCellsPerUnit = 1.0 / kCellSide;

//! Cells beyond about 4.7e7 from the origin are clamped to the outermost ones; there the
//! positions share cells (slower lookups, the same answers). NaN coordinates get a cell of
//! their own.
constexpr double kCellLimit = 2147483646.0;
constexpr std::int32_t kNaNCell = INT32_MIN;

std::int32_t cellNumber(double v) {
  // Rounding is monotonic, so a coordinate inside a band has its cell inside the cells of
  // the band's ends.
  const double k = std::floor(v * kCellsPerUnit);
  if (std::isnan(k)) return kNaNCell;
  return static_cast<std::int32_t>(std::clamp(k, -kCellLimit, kCellLimit));
}

bool sameWithinTolerance(const Vec2f& a, const Vec2f& b) {
  return syb::detail::tolerantCompare(a.x, b.x) == 0 &&
         syb::detail::tolerantCompare(a.y, b.y) == 0;
}

std::uint64_t mix(std::uint64_t h) {
  h ^= h >> 30;
  h *= 0xbf58476d1ce4e5b9ULL;
  h ^= h >> 27;
  h *= 0x94d049bb133111ebULL;
  h ^= h >> 31;
  return h;
}

}  // namespace

PositionIndex::Cell PositionIndex::cellOf(const Vec2f& p) {
  return {cellNumber(p.x), cellNumber(p.y)};
}

std::size_t PositionIndex::homeSlot(const Cell& c) const {
  // Arithmetic shifts and masks give the block and the place in it for negative cells too.
  const std::uint64_t block =
      static_cast<std::uint64_t>(static_cast<std::uint32_t>(c.x >> kBlockBits)) << 32 |
      static_cast<std::uint32_t>(c.y >> kBlockBits);
  const std::size_t within = static_cast<std::size_t>((c.y & ((1 << kBlockBits) - 1)) << kBlockBits |
                                                      (c.x & ((1 << kBlockBits) - 1)));
  return (mix(block) * kBlockSlots + within) & (slots_.size() - 1);
}

void PositionIndex::prefetch(const Vec2f& p) const {
  if (!slots_.empty()) __builtin_prefetch(&slots_[homeSlot(cellOf(p))]);
}

std::size_t PositionIndex::slotOf(const Cell& c) const {
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = homeSlot(c);
  while (slots_[slot].head != kNone && !(slots_[slot].cell == c)) slot = (slot + 1) & mask;
  return slot;
}

std::uint32_t PositionIndex::match(const Vec2f& p) const {
  if (records_.empty()) return kNone;
  const std::int32_t x0 = cellNumber(double(p.x) - kReach), x1 = cellNumber(double(p.x) + kReach);
  const std::int32_t y0 = cellNumber(double(p.y) - kReach), y1 = cellNumber(double(p.y) + kReach);
  std::uint32_t best = kNone;
  // A NaN coordinate makes both ends of its range the NaN cell: one cell is searched.
  for (std::int32_t cx = x0;; ++cx) {
    for (std::int32_t cy = y0;; ++cy) {
      const std::uint32_t head = slots_[slotOf({cx, cy})].head;
      for (std::uint32_t i = head; i != kNone; i = records_[i].next)
        if (i < best && sameWithinTolerance(records_[i].entry.position, p)) best = i;
      if (cy == y1) break;
    }
    if (cx == x1) break;
  }
  return best;
}

node PositionIndex::find(const Vec2f& p) const {
  const std::uint32_t i = match(p);
  return i == kNone ? node() : records_[i].entry.n;
}

std::pair<node, bool> PositionIndex::insert(const Vec2f& p, node n) {
  const std::uint32_t i = match(p);
  if (i != kNone) return {records_[i].entry.n, false};
  append(p, n);
  return {n, true};
}

void PositionIndex::assign(const Vec2f& p, node n) {
  const std::uint32_t i = match(p);
  if (i != kNone) {
    records_[i].entry.n = n;
    return;
  }
  append(p, n);
}

void PositionIndex::append(const Vec2f& p, node n) {
  if (2 * (usedSlots_ + 1) > slots_.size()) grow();
  const auto index = static_cast<std::uint32_t>(records_.size());
  records_.push_back({{p, n}, kNone});
  const Cell cell = cellOf(p);
  Slot& slot = slots_[slotOf(cell)];
  if (slot.head == kNone) {
    slot = {cell, index};
    ++usedSlots_;
    return;
  }
  // The cell's first entry stays its head; later ones follow it, newest first.
  const std::uint32_t head = slot.head;
  records_[index].next = records_[head].next;
  records_[head].next = index;
}

void PositionIndex::grow() { rehash(std::max(kBlockSlots, slots_.size() * 2)); }

void PositionIndex::rehash(std::size_t slotCount) {
  std::vector<Slot> old(slotCount);
  old.swap(slots_);
  for (const Slot& s : old)
    if (s.head != kNone) slots_[slotOf(s.cell)] = s;
}

void PositionIndex::reserve(std::size_t entries) {
  records_.reserve(entries);
  std::size_t slotCount = std::max(kBlockSlots, slots_.size());
  while (slotCount < 2 * entries) slotCount *= 2;
  if (slotCount != slots_.size()) rehash(slotCount);
}

void PositionIndex::clear() {
  records_.clear();
  slots_.assign(slots_.size(), Slot());
  usedSlots_ = 0;
}

}  // namespace landweave
