#pragma once
// Host iterators: `hasNext()` / `next()`, allocated by the graph and deleted by the caller.
// New code wraps them in `range(...)`, which owns the iterator and offers a range-for.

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
};

//! Iterates a vector it owns.
template <typename T>
class VectorIterator final : public Iterator<T> {
 public:
  explicit VectorIterator(std::vector<T> values) : values_(std::move(values)) {}
  bool hasNext() override { return pos_ < values_.size(); }
  T next() override { return values_[pos_++]; }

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
  const std::vector<T>& values() const { return values_; }

 private:
  std::vector<T> values_;
  std::size_t pos_ = 0;
};

//! Owns a host iterator and exposes it as an input range.
template <typename T>
class IteratorRange {
 public:
  explicit IteratorRange(Iterator<T>* it) : it_(it) {}

  class iterator {
   public:
    iterator() = default;
    explicit iterator(Iterator<T>* it) : it_(it), done_(false) { advance(); }
    T operator*() const { return current_; }
    iterator& operator++() {
      advance();
      return *this;
    }
    bool operator==(const iterator& o) const { return done_ == o.done_; }
    bool operator!=(const iterator& o) const { return done_ != o.done_; }

   private:
    void advance() {
      if (it_ && it_->hasNext()) {
        current_ = it_->next();
      } else {
        done_ = true;
      }
    }
    Iterator<T>* it_ = nullptr;
    T current_{};
    bool done_ = true;
  };

  iterator begin() { return iterator(it_.get()); }
  iterator end() { return iterator(); }

 private:
  std::unique_ptr<Iterator<T>> it_;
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
