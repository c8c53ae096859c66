#pragma once
// The elements of one graph in the order they entered it, with O(1) membership and removal.
//
// Layout, per graph: a membership bit set over the ids (1 bit per id) and the list of
// elements in entry order (4 bytes per element). Removal only clears the bit; the list
// drops the removed elements lazily, the next time it is read whole, so the order of the
// rest never changes. An element removed and entered again before that appears twice in the
// list for a while; only its last entry, the one that tells its new place, is kept.
//
// A copy of another list (a clone subgraph's) shares that list's storage until either of
// the two changes, so a clone of a graph of millions of elements costs its bit set only.

#include <algorithm>
#include <climits>
#include <memory>
#include <vector>

#include "host/IdSet.h"

namespace syb {

template <typename T>
class ElementList {
 public:
  ElementList() : items_(std::make_shared<std::vector<T>>()) {}

  bool contains(T e) const { return members_.test(e.id); }
  unsigned size() const { return count_; }

  void add(T e) {
    members_.set(e.id);
    std::vector<T>& items = ownItems();
    growByHalf(items, items.size() + 1);
    items.push_back(e);
    ++count_;
    if (removedPending_) mayRepeat_ = true;
  }

  void remove(T e) {
    members_.reset(e.id);
    --count_;
    removedPending_ = true;
  }

  //! The live elements in order; drops the removed ones first.
  const std::vector<T>& items() const {
    if (items_->size() != count_) compact();
    return *items_;
  }

  //! The i-th live element (i < size()).
  T at(unsigned i) const { return items()[i]; }

  //! Becomes a copy of `other`: the same elements in the same order, the storage of the
  //! order shared until one of the two changes.
  void shareFrom(const ElementList& other) {
    other.items();
    items_ = other.items_;
    members_ = other.members_;
    count_ = other.count_;
    removedPending_ = mayRepeat_ = false;
  }

  void clear() {
    items_ = std::make_shared<std::vector<T>>();
    members_.clear();
    count_ = 0;
    removedPending_ = mayRepeat_ = false;
  }

  void reserve(std::size_t n) { ownItems().reserve(n); }
  //! Room for `more` elements beyond the slots used now.
  void reserveMore(std::size_t more) {
    std::vector<T>& items = ownItems();
    items.reserve(items.size() + more);
  }
  //! Room for ids below `bound` without regrowing the membership set.
  void reserveIds(std::size_t bound) { members_.reserve(bound); }

  //! Makes room for `size` entries, growing by half the capacity rather than doubling it:
  //! these tables hold an entry per element of graphs with millions of elements.
  template <typename V>
  static void growByHalf(std::vector<V>& values, std::size_t size) {
    if (size <= values.capacity()) return;
    values.reserve(std::max(size, values.capacity() + values.capacity() / 2 + 8));
  }

 private:
  //! The list, copied first when another list shares it.
  std::vector<T>& ownItems() {
    if (items_.use_count() > 1) items_ = std::make_shared<std::vector<T>>(*items_);
    return *items_;
  }

  void compact() const {
    const std::vector<T>& from = *items_;
    // A shared list is left to its other holders: the live elements go into a new one.
    const bool shared = items_.use_count() > 1;
    std::shared_ptr<std::vector<T>> target =
        shared ? std::make_shared<std::vector<T>>() : items_;
    std::vector<T>& out = *target;
    if (mayRepeat_) {
      // Keep each live element's last entry: walk backwards, then restore the order.
      IdSet seen;
      std::vector<T> kept;
      kept.reserve(count_);
      for (std::size_t i = from.size(); i-- > 0;) {
        const T e = from[i];
        if (!members_.test(e.id) || seen.test(e.id)) continue;
        seen.set(e.id);
        kept.push_back(e);
      }
      std::reverse(kept.begin(), kept.end());
      out = std::move(kept);
    } else if (shared) {
      out.reserve(count_);
      for (const T e : from)
        if (members_.test(e.id)) out.push_back(e);
    } else {
      std::size_t write = 0;
      for (std::size_t i = 0; i < out.size(); ++i)
        if (members_.test(out[i].id)) out[write++] = out[i];
      out.resize(write);
    }
    items_ = std::move(target);
    removedPending_ = mayRepeat_ = false;
  }

  mutable std::shared_ptr<std::vector<T>> items_;
  IdSet members_;
  unsigned count_ = 0;
  //! Elements were removed since the list was last compacted.
  mutable bool removedPending_ = false;
  //! And some element entered since then, so it may be listed twice.
  mutable bool mayRepeat_ = false;
};

}  // namespace syb
