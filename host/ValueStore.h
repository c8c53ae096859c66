#pragma once
// Per-id value storage of a property: a default plus the values that were set. It starts
// as a hash map (cheap when few elements differ from the default, as for polygons stored on
// the tree nodes of a grid of millions) and switches to a dense array once a quarter of the
// ids up to the largest one set hold a value. Lookups never iterate the map, so its order
// is never observable.

#include <unordered_map>
#include <vector>

#include "host/Vector.h"

namespace syb {

//! Exact equality used to tell a stored value from the default.
template <typename T>
bool sameValue(const T& a, const T& b) {
  return a == b;
}
inline bool sameValue(const Coord& a, const Coord& b) { return exactlyEqual(a, b); }
inline bool sameValue(const std::vector<Coord>& a, const std::vector<Coord>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (!exactlyEqual(a[i], b[i])) return false;
  return true;
}

template <typename T>
class ValueStore {
 public:
  explicit ValueStore(T defaultValue = T()) : default_(std::move(defaultValue)) {}

  const T& get(unsigned id) const {
    if (dense_) return id < values_.size() ? values_[id].value : default_;
    auto it = sparse_.find(id);
    return it == sparse_.end() ? default_ : it->second;
  }

  void set(unsigned id, const T& value) {
    if (dense_) {
      if (id >= values_.size()) {
        std::size_t size = std::max<std::size_t>(id + 1, values_.size() * 3 / 2);
        values_.resize(size, Cell{default_});
      }
      values_[id].value = value;
      return;
    }
    sparse_[id] = value;
    if (id > maxId_) maxId_ = id;
    if (sparse_.size() >= kMinDense && sparse_.size() * 4 >= std::size_t(maxId_) + 1) densify();
  }

  //! Sets the default and forgets every stored value.
  void setAll(const T& value) {
    default_ = value;
    values_.clear();
    values_.shrink_to_fit();
    sparse_.clear();
    dense_ = false;
    maxId_ = 0;
  }

  const T& defaultValue() const { return default_; }
  bool isDefault(unsigned id) const { return sameValue(get(id), default_); }

 private:
  static constexpr std::size_t kMinDense = 64;

  void densify() {
    values_.assign(std::size_t(maxId_) + 1, Cell{default_});
    for (auto& [id, value] : sparse_) values_[id].value = std::move(value);
    sparse_.clear();
    dense_ = true;
  }

  //! Wraps the value so that a dense array of bool is a real array, not a bit vector.
  struct Cell {
    T value;
  };

  T default_;
  bool dense_ = false;
  unsigned maxId_ = 0;
  std::vector<Cell> values_;
  std::unordered_map<unsigned, T> sparse_;
};

}  // namespace syb
