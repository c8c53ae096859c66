#pragma once
// Per-id value storage of a property: a default plus the values that were set. It starts
// as a hash map (cheap when few elements differ from the default, as for polygons stored on
// the tree nodes of a grid of millions) and switches to a dense array once a quarter of the
// ids up to the largest one set hold a value. Lookups never iterate the map, so its order
// is never observable.
//
// A dense array covers the ids from 0 up to the largest it holds; a value set far beyond it
// (more than four times the ids the array and those values cover) goes to the map instead,
// until the array comes near: the labels that the hull puts on a few grid nodes of ids in
// the millions cost a map entry each, not a string slot for every id below them.
//
// Dense layout: for numbers and flags (`bool`, `int`, `double`), one byte per id that
// indexes a table of the distinct values stored (a "nodetype" over every edge id of a grid
// costs 1 byte per id instead of 8); once a 256th distinct value arrives, a plain array of
// values. Other types go straight to the plain array. Values are told apart bit for bit
// there, so -0.0 and 0.0, or two NaNs of different payloads, stay what they were.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <unordered_map>
#include <vector>

#include "host/PodArray.h"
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
    switch (mode_) {
      case Mode::Coded:
        return id < codes_.size() ? palette_[codes_[id]].value : default_;
      case Mode::Plain:
        if (id < values_.size()) return values_[id].value;
        if (sparse_.empty()) return default_;
        break;
      case Mode::Sparse:
        break;
    }
    auto it = sparse_.find(id);
    return it == sparse_.end() ? default_ : it->second;
  }

  void set(unsigned id, const T& value) {
    if (mode_ == Mode::Coded) {
      const int code = codeOf(value);
      if (code >= 0) {
        if (id >= codes_.size()) growTo(codes_, id, std::uint8_t(0));
        codes_[id] = static_cast<std::uint8_t>(code);
        return;
      }
      widen();
    }
    if (mode_ == Mode::Plain) {
      if (id < values_.size() || reachesDensely(id)) {
        if (id >= values_.size()) growPlainTo(id);
        values_[id].value = value;
        return;
      }
      // Far beyond the array: kept apart until the array comes near.
      sparse_[id] = value;
      if (id > maxId_) maxId_ = id;
      if (id < minApart_) minApart_ = id;
      return;
    }
    sparse_[id] = value;
    if (id > maxId_) maxId_ = id;
    if (sparse_.size() >= kMinDense && sparse_.size() * 4 >= std::size_t(maxId_) + 1) densify();
  }

  //! Sets the default and forgets every stored value.
  void setAll(const T& value) {
    default_ = value;
    values_ = Values();
    codes_ = Codes();
    palette_.clear();
    sparse_.clear();
    mode_ = Mode::Sparse;
    maxId_ = 0;
    minApart_ = UINT_MAX;
  }

  const T& defaultValue() const { return default_; }

  //! Forgets the values stored for ids from `bound` on (they read the default again) and
  //! hands back the room above the rest.
  void forgetFrom(unsigned bound) {
    if (codes_.size() > bound) codes_.resize(bound);
    codes_.shrinkToFit();
    // Plain values give their room back cheaply (see PodArray.h); others only when some
    // were forgotten.
    if (values_.size() > bound || kPlainOldData) {
      if (values_.size() > bound) values_.resize(bound, Cell{default_});
      shrink(values_);
    }
    if (maxId_ >= bound) {
      std::erase_if(sparse_, [&](const auto& entry) { return entry.first >= bound; });
      maxId_ = 0;
      minApart_ = UINT_MAX;
      for (const auto& [id, value] : sparse_) {
        maxId_ = std::max(maxId_, id);
        minApart_ = std::min(minApart_, id);
      }
    }
  }
  bool isDefault(unsigned id) const { return sameValue(get(id), default_); }

 private:
  static constexpr std::size_t kMinDense = 64;
  static constexpr std::size_t kPaletteSize = 256;
  static constexpr bool kCodable =
      std::is_same_v<T, bool> || std::is_same_v<T, int> || std::is_same_v<T, double>;

  enum class Mode { Sparse, Coded, Plain };

  //! A dense table grows to hold the id; its room grows by half at least, and the room
  //! beyond the largest id set stays unwritten (so it costs no memory).
  template <typename Table, typename V>
  static void growTo(Table& table, unsigned id, const V& fill) {
    const std::size_t size = std::size_t(id) + 1;
    if (size > table.capacity())
      table.reserve(std::max(size, table.capacity() + table.capacity() / 2));
    table.resize(size, fill);
  }
  template <typename V>
  static void shrink(PodArray<V>& table) {
    table.shrinkToFit();
  }
  template <typename V>
  static void shrink(std::vector<V>& table) {
    table.shrink_to_fit();
  }
  template <typename Table, typename V>
  static void refill(Table& table, std::size_t size, const V& fill) {
    table.clear();
    table.resize(size, fill);
  }

  static bool sameBits(const T& a, const T& b) {
    if constexpr (kCodable) {
      return std::memcmp(&a, &b, sizeof(T)) == 0;
    } else {
      return false;
    }
  }

  //! The palette index of `value`, entered when new; -1 when the palette is full.
  int codeOf(const T& value) {
    // Runs of one value are the rule (a phase marks its elements alike).
    if (lastCode_ < palette_.size() && sameBits(palette_[lastCode_].value, value))
      return static_cast<int>(lastCode_);
    for (std::size_t c = 0; c < palette_.size(); ++c)
      if (sameBits(palette_[c].value, value)) return static_cast<int>(lastCode_ = c);
    if (palette_.size() == kPaletteSize) return -1;
    palette_.push_back(Cell{value});
    lastCode_ = palette_.size() - 1;
    return static_cast<int>(lastCode_);
  }

  void densify() {
    const std::size_t size = std::size_t(maxId_) + 1;
    if constexpr (kCodable) {
      mode_ = Mode::Coded;
      palette_.assign(1, Cell{default_});
      refill(codes_, size, std::uint8_t(0));
      // The map's order decides no code that anyone can observe: codes only name values.
      for (auto& [id, value] : sparse_) {
        const int code = codeOf(value);
        if (code < 0) {
          widen();
          break;
        }
        codes_[id] = static_cast<std::uint8_t>(code);
      }
      if (mode_ == Mode::Plain)
        for (auto& [id, value] : sparse_) values_[id].value = value;
    } else {
      mode_ = Mode::Plain;
      refill(values_, size, Cell{default_});
      for (auto& [id, value] : sparse_) values_[id].value = std::move(value);
    }
    sparse_.clear();
  }

  //! Whether the plain array may grow to hold `id`: it then stays a quarter full at least,
  //! counting every id it holds now and the values kept apart as full.
  bool reachesDensely(unsigned id) const {
    return (values_.size() + sparse_.size() + 1) * 4 >= std::size_t(id) + 1;
  }

  //! The plain array grown to hold `id`, taking in the values kept apart that it now covers.
  void growPlainTo(unsigned id) {
    growTo(values_, id, Cell{default_});
    if (minApart_ >= values_.size()) return;
    // The map's order decides nothing: each value goes to its own slot.
    minApart_ = UINT_MAX;
    for (auto it = sparse_.begin(); it != sparse_.end();) {
      if (it->first < values_.size()) {
        values_[it->first].value = std::move(it->second);
        it = sparse_.erase(it);
      } else {
        minApart_ = std::min(minApart_, it->first);
        ++it;
      }
    }
  }

  //! From one byte per id to a plain array of values.
  void widen() {
    refill(values_, codes_.size(), Cell{default_});
    for (std::size_t id = 0; id < codes_.size(); ++id)
      values_[id].value = palette_[codes_[id]].value;
    codes_ = Codes();
    palette_.clear();
    mode_ = Mode::Plain;
  }

  //! Wraps the value so that a dense array of bool is a real array, not a bit vector.
  struct Cell {
    T value;
  };

  T default_;
  Mode mode_ = Mode::Sparse;
  unsigned maxId_ = 0;
  //! In plain mode, the smallest id of the values kept apart in the map (UINT_MAX if none).
  unsigned minApart_ = UINT_MAX;
  std::size_t lastCode_ = 0;
  //! Plain values go in blocks that grow without a copy (see PodArray.h).
  static constexpr bool kPlainOldData =
      std::is_trivially_copy_constructible_v<T> && std::is_trivially_destructible_v<T>;
  using Values = std::conditional_t<kPlainOldData, PodArray<Cell>, std::vector<Cell>>;
  using Codes = PodArray<std::uint8_t>;

  Values values_;
  Codes codes_;
  std::vector<Cell> palette_;
  std::unordered_map<unsigned, T> sparse_;
};

}  // namespace syb
