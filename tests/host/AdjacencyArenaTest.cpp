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

TEST(AdjacencyArena, ALargeListThatLostMostOfItsEdgesReadsBackThroughGrowthClearAndTrim) {
  // A list keeps its size as the count of its block's unused slots, in a byte; a large
  // list that loses most of its edges has hundreds unused, and keeps its size apart.
  AdjacencyArena arena;
  std::vector<std::vector<edge>> reference(3);
  for (int k = 0; k < 3; ++k) arena.addNode();
  const auto expectSame = [&](const char* when) {
    for (unsigned id = 0; id < reference.size(); ++id) {
      ASSERT_EQ(arena.size(node(id)), reference[id].size()) << when << " node " << id;
      ASSERT_TRUE(arena.of(node(id)) == reference[id]) << when << " node " << id;
    }
  };
  unsigned nextEdge = 0;
  const auto append = [&](unsigned id, unsigned count) {
    for (unsigned k = 0; k < count; ++k) {
      arena.append(node(id), edge(nextEdge));
      reference[id].push_back(edge(nextEdge++));
    }
  };
  append(1, 2000);
  append(0, 5);
  append(2, 7);
  expectSame("grown");
  const auto sparse = [](edge e) { return e.id % 10 != 0; };
  arena.removeIf(node(1), sparse);
  std::erase_if(reference[1], sparse);
  expectSame("most removed");
  // Growing inside its block, the list comes back under the byte's reach, then past it.
  append(1, 1500);
  expectSame("regrown");
  for (unsigned k = 0; k < 400; ++k) {
    const edge e = reference[1][k];
    arena.remove(node(1), e);
    std::erase(reference[1], e);
  }
  expectSame("removed one by one");
  // A rebuild puts it in a block that fits, where its size fits the byte again.
  arena.compact();
  arena.compactIfSparse();
  expectSame("rebuilt");
  arena.removeIf(node(1), [](edge) { return true; });
  reference[1].clear();
  expectSame("emptied");
  append(1, 3);
  expectSame("reused");
  // The last list emptied in its large block and trimmed away: ids handed out again after
  // the trim start empty.
  append(2, 3000);
  arena.removeIf(node(2), [](edge) { return true; });
  reference[2].clear();
  arena.trimTo(2);
  arena.extendTo(3);
  expectSame("trimmed and extended");
  append(2, 4);
  expectSame("after trim");
  arena.clear(node(1));
  reference[1].clear();
  expectSame("cleared");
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

//! Room made for a batch of edges, or for a list's coming edges, takes them without moving
//! a list, and every list reads back as the same appends without the room do. Two rounds:
//! the first finds lists scattered by moves, the second the lists laid out by the first.
TEST(AdjacencyArena, RoomMadeAheadTakesTheEdgesWithoutMovingAList) {
  AdjacencyArena arena;
  std::vector<std::vector<edge>> reference(40);
  for (std::size_t id = 0; id < reference.size(); ++id) arena.addNode();
  std::mt19937 random(11);
  unsigned nextEdge = 0;
  // Scattered lists: appended in random node order, some emptied (left without a block).
  for (int k = 0; k < 400; ++k) {
    const std::size_t id = random() % reference.size();
    arena.append(node(static_cast<unsigned>(id)), edge(nextEdge));
    reference[id].push_back(edge(nextEdge++));
  }
  for (std::size_t id : {3u, 17u}) {
    arena.clear(node(static_cast<unsigned>(id)));
    reference[id].clear();
  }
  for (int round = 0; round < 2; ++round) {
    std::vector<std::pair<node, node>> ends;
    for (int k = 0; k < 300; ++k)
      ends.emplace_back(node(random() % 40), node(k % 7 == 0 ? 5 : random() % 40));
    arena.makeRoomFor(ends);
    std::vector<const edge*> blocks;
    for (unsigned id = 0; id < reference.size(); ++id) blocks.push_back(arena.of(node(id)).data());
    for (const auto& [s, t] : ends) {
      for (node end : {s, t}) {
        arena.append(end, edge(nextEdge));
        reference[end.id].push_back(edge(nextEdge));
      }
      ++nextEdge;
    }
    for (unsigned id = 0; id < reference.size(); ++id) {
      EXPECT_EQ(arena.of(node(id)).data(), blocks[id]) << "node " << id << " round " << round;
      EXPECT_TRUE(arena.of(node(id)) == reference[id]) << "node " << id << " round " << round;
    }
  }
  const node fresh(static_cast<unsigned>(reference.size()));
  arena.addNode();
  arena.reserveList(fresh, 4);
  const edge* block = arena.of(fresh).data();
  for (unsigned k = 0; k < 4; ++k) arena.append(fresh, edge(nextEdge + k));
  EXPECT_EQ(arena.of(fresh).data(), block);
  EXPECT_EQ(arena.size(fresh), 4u);
}

}  // namespace
}  // namespace syb
