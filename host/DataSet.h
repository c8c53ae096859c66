#pragma once
// Named parameter values of any copyable type.

#include <any>
#include <map>
#include <string>
#include <vector>

namespace syb {

class DataSet {
 public:
  //! False when the key is absent or holds another type; `value` is then left unchanged.
  template <typename T>
  bool get(const std::string& name, T& value) const {
    auto it = values_.find(name);
    if (it == values_.end()) return false;
    const T* stored = std::any_cast<T>(&it->second);
    if (!stored) return false;
    value = *stored;
    return true;
  }
  template <typename T>
  void set(const std::string& name, const T& value) {
    values_[name] = value;
  }
  bool exists(const std::string& name) const { return values_.count(name) != 0; }
  void remove(const std::string& name) { values_.erase(name); }
  std::vector<std::string> keys() const {
    std::vector<std::string> out;
    for (const auto& [key, value] : values_) out.push_back(key);
    return out;
  }

 private:
  std::map<std::string, std::any> values_;
};

}  // namespace syb
