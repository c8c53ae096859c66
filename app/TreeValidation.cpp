#include "app/TreeValidation.h"

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <string>
#include <string_view>

#include "app/InputError.h"
#include "app/MessageText.h"
#include "app/NumberText.h"

namespace landweave {

namespace {

constexpr std::size_t none = TreeOrder::none;

std::string weightText(double weight) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%g", weight);
  return buffer;
}

//! Record index by id: open addressing over one array, no allocation per record. A node-based
//! hash map spends most of a million-record validation in allocation.
class IdIndex {
 public:
  explicit IdIndex(const std::vector<TreeRecord>& records) : records_(records) {
    std::size_t capacity = 16;
    while (capacity < 2 * records.size()) capacity *= 2;
    slots_.assign(capacity, none);
    mask_ = capacity - 1;
  }

  //! Adds record `i` under its id; returns the index of an earlier record with that id, or
  //! `none` when the id is new.
  std::size_t insert(std::size_t i) {
    std::size_t slot = slotOf(records_[i].id);
    if (slots_[slot] != none) return slots_[slot];
    slots_[slot] = i;
    return none;
  }

  std::size_t find(std::string_view id) const { return slots_[slotOf(id)]; }

 private:
  //! The slot holding `id`, or the empty slot where it would go.
  std::size_t slotOf(std::string_view id) const {
    std::size_t slot = std::hash<std::string_view>{}(id)&mask_;
    while (slots_[slot] != none && records_[slots_[slot]].id != id) slot = (slot + 1) & mask_;
    return slot;
  }

  const std::vector<TreeRecord>& records_;
  std::vector<std::size_t> slots_;
  std::size_t mask_ = 0;
};

[[noreturn]] void fail(const TreeData& tree, const TreeRecord& record, const std::string& text) {
  throw InputError(tree.source, record.line, 0, text);
}

//! Follows parents from `start`, which no walk from the root reaches, until a record repeats:
//! such a walk can only end in a cycle. Reports the cycle's record that comes first in the file.
[[noreturn]] void failCycle(const TreeData& tree, const std::vector<std::size_t>& parent,
                            std::size_t start) {
  std::vector<bool> seen(tree.records.size(), false);
  std::size_t at = start;
  while (!seen[at]) {
    seen[at] = true;
    at = parent[at];
  }
  std::size_t first = at;
  for (std::size_t member = parent[at]; member != at; member = parent[member]) {
    if (member < first) first = member;
  }
  fail(tree, tree.records[first], "cycle through " + inQuotes(tree.records[first].id));
}

//! The layout sums the leaf weights up the tree in double precision; a tree whose leaf
//! weights add up to more than a double holds would give its root an infinite weight.
//! Refuses it at the leaf where the running sum in file order passes the limit. The sum is
//! taken scaled down by 2^64, so that it cannot overflow itself, and the limit leaves room
//! for the rounding of the n - 1 additions of n positive weights in any order, here and in
//! the layout: 2^-52 for each (adding 0 is exact).
void checkWeightSum(const TreeData& tree, const std::vector<std::size_t>& childStart) {
  const auto weighedLeaf = [&](std::size_t i) {
    return childStart[i + 1] == childStart[i] && tree.records[i].weight.value_or(0) > 0;
  };
  std::size_t leaves = 0;
  for (std::size_t i = 0; i < tree.records.size(); ++i)
    if (weighedLeaf(i)) ++leaves;
  if (leaves == 0) return;
  constexpr int scale = 64;
  const double limit = std::ldexp(std::numeric_limits<double>::max(), -scale) /
                       (1 + static_cast<double>(leaves - 1) * 0x1p-52);
  double sum = 0;
  for (std::size_t i = 0; i < tree.records.size(); ++i) {
    if (!weighedLeaf(i)) continue;
    sum += std::ldexp(*tree.records[i].weight, -scale);
    if (sum > limit) {
      fail(tree, tree.records[i],
           "leaf weights add up to more than the largest number (" +
               weightText(std::numeric_limits<double>::max()) + ")");
    }
  }
}

}  // namespace

TreeOrder orderTree(const TreeData& tree) {
  const std::vector<TreeRecord>& records = tree.records;
  const std::size_t count = records.size();
  if (count == 0) throw InputError(tree.source, 0, 0, "empty tree");

  // Lookup by id. The index only answers questions; every report below walks the records in
  // file order, so the reported problem never depends on the hash order.
  IdIndex indexOf(records);
  std::vector<bool> duplicate(count, false);
  for (std::size_t i = 0; i < count; ++i) {
    if (indexOf.insert(i) != none) duplicate[i] = true;
  }

  TreeOrder result;
  result.parent.assign(count, none);
  std::size_t root = none;
  for (std::size_t i = 0; i < count; ++i) {
    const TreeRecord& record = records[i];
    if (duplicate[i]) fail(tree, record, "duplicate id " + inQuotes(record.id));
    if (record.parent) {
      const std::size_t found = indexOf.find(*record.parent);
      if (found == none) fail(tree, record, "unknown parent " + inQuotes(*record.parent));
      if (found == i) fail(tree, record, "cycle through " + inQuotes(record.id));
      result.parent[i] = found;
    } else if (root == none) {
      root = i;
    } else {
      fail(tree, record,
           "several roots: " + inQuotes(records[root].id) + " and " + inQuotes(record.id));
    }
    if (record.weight) {
      const double weight = *record.weight;
      if (!std::isfinite(weight)) {
        const NumberFault fault =
            std::isnan(weight) ? NumberFault::NotANumber : NumberFault::Infinite;
        fail(tree, record, numberFaultMessage("weight", weightText(weight), fault));
      }
      if (weight < 0) fail(tree, record, negativeWeightMessage(weightText(weight)));
    }
  }
  if (root == none) failCycle(tree, result.parent, 0);

  // Children lists in one array (counting sort by parent), so siblings keep file order.
  std::vector<std::size_t> childStart(count + 1, 0);
  for (std::size_t i = 0; i < count; ++i) {
    if (result.parent[i] != none) ++childStart[result.parent[i] + 1];
  }
  for (std::size_t i = 0; i < count; ++i) childStart[i + 1] += childStart[i];
  std::vector<std::size_t> children(count > 0 ? count - 1 : 0);
  {
    std::vector<std::size_t> fill(childStart.begin(), childStart.end() - 1);
    for (std::size_t i = 0; i < count; ++i) {
      if (result.parent[i] != none) children[fill[result.parent[i]]++] = i;
    }
  }

  // Preorder with an explicit stack; children pushed last-first so they pop in file order.
  result.order.reserve(count);
  result.depth.assign(count, 0);
  std::vector<std::size_t> stack{root};
  while (!stack.empty()) {
    const std::size_t at = stack.back();
    stack.pop_back();
    result.order.push_back(at);
    for (std::size_t k = childStart[at + 1]; k > childStart[at]; --k) {
      const std::size_t child = children[k - 1];
      result.depth[child] = result.depth[at] + 1;
      stack.push_back(child);
    }
  }

  // Whatever the walk missed hangs below a cycle.
  if (result.order.size() != count) {
    std::vector<bool> reached(count, false);
    for (const std::size_t i : result.order) reached[i] = true;
    for (std::size_t i = 0; i < count; ++i) {
      if (!reached[i]) failCycle(tree, result.parent, i);
    }
  }
  checkWeightSum(tree, childStart);
  return result;
}

void validateTree(const TreeData& tree) { static_cast<void>(orderTree(tree)); }

}  // namespace landweave
