/*
 * Folds in two stages: first it counts children and finds the top of each record's chain, then it
 * writes one record per top in input order. The tops must all be known before writing, because a
 * parent may stand after its child in the input.
 */
#include "app/ChainFolding.h"

#include <string>
#include <vector>

#include "app/TreeValidation.h"

namespace landweave {

TreeData foldChains(const TreeData& tree) {
  const TreeOrder order = orderTree(tree);
  const std::size_t count = tree.records.size();
  std::vector<std::size_t> childCount(count, 0);
  // Holds the last child met, so it names the only child just where childCount is 1.
  std::vector<std::size_t> onlyChild(count, TreeOrder::none);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t parent = order.parent[i];
    if (parent == TreeOrder::none) continue;
    ++childCount[parent];
    onlyChild[parent] = i;
  }
  // A record is absorbed into the chain of its parent when the parent has no other child.
  auto absorbed = [&](std::size_t i) {
    return order.parent[i] != TreeOrder::none && childCount[order.parent[i]] == 1;
  };
  // The top of the chain each record belongs to; preorder visits every parent first.
  std::vector<std::size_t> top(count);
  for (std::size_t i : order.order) top[i] = absorbed(i) ? top[order.parent[i]] : i;

  TreeData folded;
  folded.source = tree.source;
  folded.records.reserve(count);
  folded.foldedIds.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    if (absorbed(i)) continue;
    const TreeRecord& first = tree.records[i];
    if (childCount[i] != 1) {
      TreeRecord copy = first;
      // The parent may itself have been folded away: for a -> b with b's children c and d, the
      // parent of c becomes a.
      if (copy.parent) copy.parent = tree.records[top[order.parent[i]]].id;
      folded.records.push_back(std::move(copy));
      // The empty entry keeps foldedIds in step with records, index by index.
      folded.foldedIds.emplace_back();
      continue;
    }
    TreeRecord record;
    record.id = first.id;
    if (first.parent) record.parent = tree.records[top[order.parent[i]]].id;
    record.line = first.line;
    std::vector<std::string>& ids = folded.foldedIds.emplace_back();
    std::size_t last = i;
    for (std::size_t n = i;; n = onlyChild[n]) {
      const TreeRecord& member = tree.records[n];
      if (n != i) record.name += kChainSeparator;
      record.name += member.hasName ? member.name : member.id;
      record.hasName = record.hasName || member.hasName;
      ids.push_back(member.id);
      last = n;
      if (childCount[n] != 1) break;
    }
    record.weight = tree.records[last].weight;
    // Ids stand in for missing names while joining, but a chain without a single name stays
    // unnamed.
    if (!record.hasName) record.name.clear();
    folded.records.push_back(std::move(record));
  }
  return folded;
}

}  // namespace landweave
