#pragma once
// A growable array of plain values (copied bit for bit, dropped without a destructor) in
// one block from malloc, grown and shrunk with realloc.
//
// The host's tables indexed by element id (edge ends, adjacency slots, dense property
// values) reach hundreds of megabytes. A std::vector grows by allocating a new block and
// copying into it, so for a moment it holds both: growing a 200 MB table costs 500 MB. The C
// library's realloc moves a block of that size by remapping its pages instead, without a
// copy and without the moment of both. Room reserved and not yet written costs no memory
// either way.

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace syb {

template <typename T>
class PodArray {
  // realloc moves the values bit for bit, and nothing runs when they are dropped.
  static_assert(std::is_trivially_copy_constructible_v<T> && std::is_trivially_destructible_v<T>);

 public:
  PodArray() = default;
  PodArray(const PodArray& other) { *this = other; }
  PodArray(PodArray&& other) noexcept { swap(other); }
  PodArray& operator=(const PodArray& other) {
    if (this == &other) return *this;
    size_ = 0;
    reserveExactly(other.size_);
    std::uninitialized_copy_n(other.data_, other.size_, data_);
    size_ = other.size_;
    return *this;
  }
  PodArray& operator=(PodArray&& other) noexcept {
    PodArray moved(std::move(other));
    swap(moved);
    return *this;
  }
  ~PodArray() { std::free(data_); }

  void swap(PodArray& other) noexcept {
    std::swap(data_, other.data_);
    std::swap(size_, other.size_);
    std::swap(capacity_, other.capacity_);
  }

  std::size_t size() const { return size_; }
  std::size_t capacity() const { return capacity_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_; }
  const T* data() const { return data_; }
  T* begin() { return data_; }
  T* end() { return data_ + size_; }
  const T* begin() const { return data_; }
  const T* end() const { return data_ + size_; }
  T& operator[](std::size_t i) { return data_[i]; }
  const T& operator[](std::size_t i) const { return data_[i]; }
  T& back() { return data_[size_ - 1]; }

  //! Room for `count` values in all (never shrinks).
  void reserve(std::size_t count) {
    if (count > capacity_) reserveExactly(count);
  }

  //! Appends, growing the room by half when full.
  void push_back(const T& value) {
    if (size_ == capacity_) reserveExactly(std::max(size_ + 1, capacity_ + capacity_ / 2 + 8));
    data_[size_++] = value;
  }
  template <typename... Args>
  void emplace_back(Args&&... args) {
    push_back(T(std::forward<Args>(args)...));
  }

  //! Grows (filling with `fill`) or shrinks to `count` values; the room grows by half at
  //! least when it must grow, and never shrinks here.
  void resize(std::size_t count, const T& fill = T()) {
    if (count > capacity_) reserveExactly(std::max(count, capacity_ + capacity_ / 2 + 8));
    for (std::size_t i = size_; i < count; ++i) data_[i] = fill;
    size_ = count;
  }

  void clear() { size_ = 0; }

  //! Gives back the room beyond the values held (all of it when empty).
  void shrinkToFit() {
    if (size_ == capacity_) return;
    reserveExactly(size_);
  }

 private:
  void reserveExactly(std::size_t count) {
    if (count == 0) {
      std::free(data_);
      data_ = nullptr;
      capacity_ = 0;
      return;
    }
    // The values move bit for bit: for the types allowed here, what a copy would do.
    void* grown = std::realloc(static_cast<void*>(data_), count * sizeof(T));
    if (!grown) throw std::bad_alloc();
    data_ = static_cast<T*>(grown);
    capacity_ = count;
  }

  T* data_ = nullptr;
  std::size_t size_ = 0;
  std::size_t capacity_ = 0;
};

}  // namespace syb
