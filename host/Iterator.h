#pragma once
// Host iterators: `hasNext()` / `next()`, allocated by the graph and deleted by the caller.
// New code wraps them in `range(...)`, which owns the iterator and offers a range-for.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <utility>
#include <vector>

namespace syb {

template <typename T>
class Iterator {
 public:
  virtual ~Iterator() = default;
  virtual bool hasNext() = 0;
  virtual T next() = 0;
  //! Moves up to `capacity` next elements into `out` and returns how many; 0 at the end.
  //! `range` pulls through it, so that an iterator able to hand out several elements per
  //! call saves a virtual call per element. The default hands out one at a time, exactly
  //! as hasNext() / next() would.
  virtual std::size_t nextBatch(T* out, std::size_t capacity) {
    if (capacity == 0 || !hasNext()) return 0;
    out[0] = next();
    return 1;
  }
};

//! Copies up to `capacity` elements of `values` from `pos` on into `out`, advancing `pos`.
template <typename T>
std::size_t copyBatch(const std::vector<T>& values, std::size_t& pos, T* out,
                      std::size_t capacity) {
  const std::size_t count = std::min(capacity, values.size() - pos);
  std::copy_n(values.begin() + static_cast<std::ptrdiff_t>(pos), count, out);
  pos += count;
  return count;
}

//! Iterates a vector it owns.
template <typename T>
class VectorIterator final : public Iterator<T> {
 public:
  explicit VectorIterator(std::vector<T> values) : values_(std::move(values)) {}
  bool hasNext() override { return pos_ < values_.size(); }
  T next() override { return values_[pos_++]; }
  std::size_t nextBatch(T* out, std::size_t capacity) override {
    return copyBatch(values_, pos_, out, capacity);
  }

 private:
  std::vector<T> values_;
  std::size_t pos_ = 0;
};

//! A snapshot of another iterator's sequence: safe while the graph changes. It takes
//! ownership of the iterator it copies and deletes it at once.
template <typename T>
class StableIterator final : public Iterator<T> {
 public:
  explicit StableIterator(Iterator<T>* source) {
    while (source->hasNext()) values_.push_back(source->next());
    delete source;
  }
  bool hasNext() override { return pos_ < values_.size(); }
  T next() override { return values_[pos_++]; }
  std::size_t nextBatch(T* out, std::size_t capacity) override {
    return copyBatch(values_, pos_, out, capacity);
  }
  const std::vector<T>& values() const { return values_; }

 private:
  std::vector<T> values_;
  std::size_t pos_ = 0;
};

//! Owns a host iterator and exposes it as an input range. Elements are pulled in batches
//! (see Iterator::nextBatch) into a small buffer held by the range.
template <typename T>
class IteratorRange {
 public:
  explicit IteratorRange(Iterator<T>* it) : it_(it) {}
  IteratorRange(const IteratorRange&) = delete;
  IteratorRange& operator=(const IteratorRange&) = delete;
  IteratorRange(IteratorRange&&) = default;

  class iterator {
   public:
    iterator() = default;
    explicit iterator(IteratorRange* range) : range_(range) { advance(); }
    T operator*() const { return current_; }
    iterator& operator++() {
      advance();
      return *this;
    }
    bool operator==(const iterator& o) const { return done() == o.done(); }
    bool operator!=(const iterator& o) const { return done() != o.done(); }

   private:
    bool done() const { return range_ == nullptr; }
    void advance() {
      if (range_ && range_->pull(current_)) return;
      range_ = nullptr;
    }
    IteratorRange* range_ = nullptr;
    T current_{};
  };

  iterator begin() { return iterator(it_ ? this : nullptr); }
  iterator end() { return iterator(); }

 private:
  static constexpr std::size_t kBatch = 16;

  bool pull(T& value) {
    if (next_ == count_) {
      next_ = 0;
      count_ = it_->nextBatch(buffer_, kBatch);
      if (count_ == 0) return false;
    }
    value = buffer_[next_++];
    return true;
  }

  std::unique_ptr<Iterator<T>> it_;
  T buffer_[kBatch];
  std::size_t next_ = 0;
  std::size_t count_ = 0;
};

template <typename T>
IteratorRange<T> range(Iterator<T>* it) {
  return IteratorRange<T>(it);
}

//! Drains an iterator into a vector and deletes it.
template <typename T>
std::vector<T> toVector(Iterator<T>* it) {
  std::vector<T> out;
  while (it->hasNext()) out.push_back(it->next());
  delete it;
  return out;
}

}  // namespace syb
