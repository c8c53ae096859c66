#pragma once
// A table from plane positions to nodes that matches positions the way the host's tolerant
// comparison does: two positions are one when each coordinate differs by at most
// FLOAT_ERROR. It answers what an ordered map keyed by `Vec2f` answers whenever that map's
// keys form a consistent order, at the cost of a hash probe instead of a tree descent.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "host/Elements.h"
#include "host/Vector.h"

namespace landweave {

//! How many positions ahead of a lookup loops prefetch the table's slots.
inline constexpr std::size_t kPrefetchDistance = 8;

class PositionIndex {
 public:
  //! Side of the square cells the table hashes positions by.
  static constexpr double kCellSide = 0.5;

  //! One recorded position and the node it stands for.
  struct Entry {
    syb::Vec2f position;
    syb::node n;
  };

  //! The node recorded at a position equal to p within the tolerance, or an invalid node.
  //! When several recorded positions qualify, the one recorded first answers.
  syb::node find(const syb::Vec2f& p) const;

  //! Records n at p unless a position equal to p within the tolerance is recorded already.
  //! Returns the node recorded there (n when it was inserted) and whether n was inserted.
  std::pair<syb::node, bool> insert(const syb::Vec2f& p, syb::node n);

  //! Records n at p; when a position equal to p is recorded, that entry takes n instead.
  void assign(const syb::Vec2f& p, syb::node n);

  void clear();
  void reserve(std::size_t entries);
  std::size_t size() const { return records_.size(); }
  bool empty() const { return records_.empty(); }

  //! The i-th entry in the order the entries were first recorded.
  const Entry& entry(std::size_t i) const { return records_[i].entry; }

  //! Starts loading the memory a lookup of p reads first. Loops that know their next
  //! positions ahead call it a few positions early; it changes nothing else.
  void prefetch(const syb::Vec2f& p) const;

 private:
  static constexpr std::uint32_t kNone = 0xffffffffu;

  struct Cell {
    std::int32_t x, y;
    bool operator==(const Cell& o) const { return x == o.x && y == o.y; }
  };
  //! A cell with its first entry; the cell is kept here so that probing reads no entry.
  struct Slot {
    Cell cell;
    std::uint32_t head = kNone;
  };

  static Cell cellOf(const syb::Vec2f& p);
  //! Where probing for the cell starts.
  std::size_t homeSlot(const Cell& c) const;
  //! The slot holding the first entry of the cell, or the empty slot where it would go.
  std::size_t slotOf(const Cell& c) const;
  //! Index of the first-recorded entry matching p, or kNone.
  std::uint32_t match(const syb::Vec2f& p) const;
  void append(const syb::Vec2f& p, syb::node n);
  void grow();
  //! Moves the cells into a table of `slotCount` slots (a power of two).
  void rehash(std::size_t slotCount);

  //! An entry and the next entry of the same cell (kNone at the end of the cell's chain).
  struct Record {
    Entry entry;
    std::uint32_t next;
  };
  std::vector<Record> records_;
  //! Open addressing over cells: each used slot holds one cell and its first entry.
  std::vector<Slot> slots_;
  std::size_t usedSlots_ = 0;
};

}  // namespace landweave
