#include "host/AdjacencyArena.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

namespace syb {
namespace {

//! The arena against a vector per node, over random appends, removals, rewrites, clears and
//! requested compactions: enough of them for lists to move between size classes, free
//! blocks to be reused and the array to be rebuilt many times over.
TEST(AdjacencyArena, ListsReadBackThroughMovesReuseAndRebuilds) {
  AdjacencyArena arena;
  std::vector<std::vector<edge>> reference;
  std::mt19937 random(5);
  unsigned nextEdge = 0;
  const auto expectSame = [&](std::size_t id, int step) {
    const node n(static_cast<unsigned>(id));
    ASSERT_EQ(arena.size(n), reference[id].size()) << "node " << id << " step " << step;
    ASSERT_TRUE(arena.of(n) == reference[id]) << "node " << id << " step " << step;
  };
  for (int step = 0; step < 200000; ++step) {
    const unsigned choice = random() % 100;
    if (reference.size() < 50 || choice < 5) {
      arena.addNode();
      reference.emplace_back();
      continue;
    }
    const std::size_t id = random() % reference.size();
    const node n(static_cast<unsigned>(id));
    std::vector<edge>& list = reference[id];
    if (choice < 70) {
      // Mostly short lists, now and then one of a few hundred edges.
      const unsigned count = choice < 69 ? 1 : 100;
      for (unsigned k = 0; k < count; ++k) {
        const edge e(nextEdge++);
        arena.append(n, e);
        list.push_back(e);
      }
    } else if (choice < 85 && !list.empty()) {
      const edge e = list[random() % list.size()];
      arena.remove(n, e);
      std::erase(list, e);
    } else if (choice < 90 && !list.empty()) {
      std::vector<edge> order(list.rbegin(), list.rend());
      arena.overwrite(n, order);
      list = order;
    } else if (choice < 95) {
      arena.clear(n);
      list.clear();
    } else if (choice < 96) {
      // Asked for between changes: a rebuild whenever an eighth of the array is free.
      arena.compact();
    }
    expectSame(id, step);
  }
  for (std::size_t id = 0; id < reference.size(); ++id) expectSame(id, -1);
  // Most lists emptied at once leave most of the array free: it is rebuilt, and the lists
  // that stay, and those that grow after, read back all the same.
  for (std::size_t id = 0; id < reference.size(); ++id)
    if (id % 4 != 0) {
      arena.clear(node(static_cast<unsigned>(id)));
      reference[id].clear();
    }
  for (std::size_t id = 0; id < reference.size(); ++id) expectSame(id, -2);
  for (std::size_t id = 0; id < reference.size(); id += 3) {
    const edge e(nextEdge++);
    arena.append(node(static_cast<unsigned>(id)), e);
    reference[id].push_back(e);
  }
  for (std::size_t id = 0; id < reference.size(); ++id) expectSame(id, -3);
}

TEST(AdjacencyArena, RemovingMarkedEdgesKeepsTheOrderOfTheRest) {
  AdjacencyArena arena;
  arena.addNode();
  const node n(0);
  std::vector<char> doomed(8, 0);
  for (unsigned e = 0; e < 8; ++e) arena.append(n, edge(e));
  doomed[1] = doomed[4] = doomed[7] = 1;
  arena.removeMarked(n, doomed);
  EXPECT_TRUE(arena.of(n) == (std::vector<edge>{edge(0), edge(2), edge(3), edge(5), edge(6)}));
}

}  // namespace
}  // namespace syb
