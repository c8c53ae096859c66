#pragma once
// The elements of one graph in the order they entered it, with O(1) membership and removal.
//
// Layout, per graph: a membership bit set over the ids (1 bit per id) and the list of
// elements in entry order (4 bytes per element). Removal only clears the bit; the list
// drops the removed elements lazily, the next time it is read whole, so the order of the
// rest never changes. An element removed and entered again before that appears twice in the
// list for a while; only its last entry, the one that tells its new place, is kept.
//
// While the elements have entered in increasing id order (always so in a root graph, whose
// ids are handed out in that order, and in the subgraphs that only take new elements), the
// list is the bit set read in id order. It is then only a cache: it is made the first time
// the list is read, kept up to date from then on, and `releaseOrder` drops it until the
// next read. The relaxation's copy of the grid, the grid and the root thus hold their bit
// sets alone at the run's peak.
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
  bool contains(T e) const { return members_.test(e.id); }
  unsigned size() const { return count_; }

  void add(T e) {
    if (idOrdered_ && e.id >= nextOrderedId_) {
      // The id order still is the entry order.
      nextOrderedId_ = e.id + 1;
      members_.set(e.id);
      ++count_;
      if (items_) append(e);
      return;
    }
    // From now on the order has to be stored.
    if (!items_) materialize();
    idOrdered_ = false;
    members_.set(e.id);
    ++count_;
    append(e);
    if (removedPending_) mayRepeat_ = true;
  }

  void remove(T e) {
    members_.reset(e.id);
    --count_;
    removedPending_ = true;
    // An empty list gives its storage back at once: a graph emptied by a phase (the
    // grid's copies once the grid is deleted) keeps nothing of its former size.
    if (count_ == 0) clear();
  }

  //! The live elements in order; drops the removed ones first (or rebuilds the list from the
  //! bit set after `releaseOrder`).
  const std::vector<T>& items() const {
    if (!items_) {
      materialize();
    } else if (items_->size() != count_) {
      compact();
    }
    return *items_;
  }

  //! The i-th live element (i < size()).
  T at(unsigned i) const { return items()[i]; }

  //! Becomes a copy of `other`: the same elements in the same order, the storage of the
  //! order shared until one of the two changes (or, when `other` holds its order as its bit
  //! set alone, as a bit set too).
  void shareFrom(const ElementList& other) {
    if (other.items_) {
      other.items();
      items_ = other.items_;
    } else {
      items_.reset();
    }
    members_ = other.members_;
    count_ = other.count_;
    idOrdered_ = other.idOrdered_;
    nextOrderedId_ = other.nextOrderedId_;
    removedPending_ = mayRepeat_ = false;
  }

  void clear() {
    items_.reset();
    members_.clear();
    count_ = 0;
    idOrdered_ = true;
    nextOrderedId_ = 0;
    removedPending_ = mayRepeat_ = false;
  }

  //! Drops the stored list when the bit set tells the same order; the next read rebuilds
  //! it. References to the list are invalid afterwards.
  void releaseOrder() {
    if (!idOrdered_) return;
    items_.reset();
    removedPending_ = mayRepeat_ = false;
  }

  //! One more than the largest id held (0 when empty). Also gives back the bit set's room
  //! above it.
  unsigned idBound() {
    members_.trim();
    return members_.bound();
  }

  //! Whether the list is stored now (and not only its bit set).
  bool holdsOrder() const { return items_ != nullptr; }

  //! Room for `more` elements beyond the slots used now (nothing to do while the order is
  //! the bit set's).
  void reserveMore(std::size_t more) {
    if (!items_) return;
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

  void append(T e) {
    std::vector<T>& items = ownItems();
    growByHalf(items, items.size() + 1);
    items.push_back(e);
  }

  //! The list rebuilt from the bit set (only called while the id order is the entry order).
  void materialize() const {
    auto list = std::make_shared<std::vector<T>>();
    list->reserve(count_);
    members_.forEach([&](unsigned id) { list->push_back(T(id)); });
    items_ = std::move(list);
    removedPending_ = mayRepeat_ = false;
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

  //! The stored list; null while the list is the bit set read in id order.
  mutable std::shared_ptr<std::vector<T>> items_;
  IdSet members_;
  unsigned count_ = 0;
  //! Every element so far entered with a larger id than all before it.
  bool idOrdered_ = true;
  //! One more than the largest id entered so far.
  unsigned nextOrderedId_ = 0;
  //! Elements were removed since the list was last compacted.
  mutable bool removedPending_ = false;
  //! And some element entered since then, so it may be listed twice.
  mutable bool mayRepeat_ = false;
};

}  // namespace syb
