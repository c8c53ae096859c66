#pragma once
// The elements of one graph in the order they entered it, with O(1) membership and removal.
// Removal leaves a tombstone; the list is compacted lazily, the next time it is read whole,
// so the order of the remaining elements never changes.

#include <algorithm>
#include <climits>
#include <vector>

namespace syb {

template <typename T>
class ElementList {
 public:
  bool contains(T e) const { return e.id < pos_.size() && pos_[e.id] != UINT_MAX; }
  unsigned size() const { return count_; }

  void add(T e) {
    if (e.id >= pos_.size()) {
      growByHalf(pos_, std::size_t(e.id) + 1);
      pos_.resize(e.id + 1, UINT_MAX);
    }
    pos_[e.id] = static_cast<unsigned>(items_.size());
    growByHalf(items_, items_.size() + 1);
    items_.push_back(e);
    ++count_;
  }

  void remove(T e) {
    items_[pos_[e.id]] = T();
    pos_[e.id] = UINT_MAX;
    --count_;
  }

  //! The live elements in order; compacts the list first when it holds tombstones.
  const std::vector<T>& items() const {
    if (items_.size() != count_) compact();
    return items_;
  }

  //! The i-th live element (i < size()).
  T at(unsigned i) const { return items()[i]; }

  void clear() {
    items_.clear();
    pos_.clear();
    count_ = 0;
  }

  void reserve(std::size_t n) { items_.reserve(n); }
  //! Room for `more` elements beyond the slots used now.
  void reserveMore(std::size_t more) { items_.reserve(items_.size() + more); }
  //! Room for ids below `bound` without regrowing the position table.
  void reserveIds(std::size_t bound) { pos_.reserve(bound); }

  //! Makes room for `size` entries, growing by half the capacity rather than doubling it:
  //! these tables hold an entry per id of graphs with millions of elements.
  template <typename V>
  static void growByHalf(std::vector<V>& values, std::size_t size) {
    if (size <= values.capacity()) return;
    values.reserve(std::max(size, values.capacity() + values.capacity() / 2 + 8));
  }

 private:
  void compact() const {
    std::size_t out = 0;
    for (std::size_t i = 0; i < items_.size(); ++i) {
      const T e = items_[i];
      if (!e.isValid()) continue;
      pos_[e.id] = static_cast<unsigned>(out);
      items_[out++] = e;
    }
    items_.resize(out);
  }

  mutable std::vector<T> items_;
  mutable std::vector<unsigned> pos_;
  unsigned count_ = 0;
};

}  // namespace syb
