#pragma once
// A set of element ids as a bit set: one bit per id below the largest one entered, so a
// graph's membership of a million nodes takes 125 kB. Tests and changes are O(1).

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace syb {

class IdSet {
 public:
  bool test(unsigned id) const {
    const std::size_t word = id / kBits;
    return word < words_.size() && (words_[word] >> (id % kBits) & 1u);
  }
  void set(unsigned id) {
    const std::size_t word = id / kBits;
    if (word >= words_.size()) {
      // Grown by half at least, as the id tables of graphs with millions of elements are.
      if (word >= words_.capacity())
        words_.reserve(std::max(word + 1, words_.capacity() + words_.capacity() / 2 + 8));
      words_.resize(word + 1, 0);
    }
    words_[word] |= std::uint64_t(1) << (id % kBits);
  }
  void reset(unsigned id) {
    const std::size_t word = id / kBits;
    if (word < words_.size()) words_[word] &= ~(std::uint64_t(1) << (id % kBits));
  }
  void clear() { words_.clear(); }
  //! One more than the largest id in the set (0 when empty).
  unsigned bound() const {
    for (std::size_t word = words_.size(); word-- > 0;)
      if (words_[word] != 0)
        return static_cast<unsigned>(word * kBits + kBits - std::countl_zero(words_[word]));
    return 0;
  }
  //! Gives back the room of the words above the largest id.
  void trim() {
    std::size_t used = words_.size();
    while (used > 0 && words_[used - 1] == 0) --used;
    words_.resize(used);
    words_.shrink_to_fit();
  }
  //! Calls f(id) for every id in the set, in increasing order.
  template <typename F>
  void forEach(F f) const {
    for (std::size_t word = 0; word < words_.size(); ++word)
      for (std::uint64_t bits = words_[word]; bits != 0; bits &= bits - 1)
        f(static_cast<unsigned>(word * kBits + static_cast<unsigned>(std::countr_zero(bits))));
  }
  //! Room for ids below `bound` without regrowing.
  void reserve(std::size_t bound) { words_.reserve((bound + kBits - 1) / kBits); }

 private:
  static constexpr unsigned kBits = 64;
  std::vector<std::uint64_t> words_;
};

}  // namespace syb
