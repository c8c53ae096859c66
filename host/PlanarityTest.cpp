#include "host/PlanarityTest.h"

#include <omp.h>

#include <atomic>
#include <climits>
#include <utility>
#include <cstdint>
#include <vector>

#include "host/Graph.h"
#include "host/Threads.h"

namespace syb {

namespace {

// Dart 2e runs from source(e) to target(e), dart 2e + 1 back. The dart leaving v through
// a slot of v's cyclic order is the one whose origin is v; for a loop (listed twice) the
// first slot gives 2e and the second 2e + 1.
//
// Every step below reads the graph only and gives one answer however its work is split:
// each node writes the successors of its own darts, each face is counted at its smallest
// dart, and components are counted at their roots once every edge has joined its ends.

//! Below this many items per thread, a loop runs on one thread.
constexpr std::size_t kItemsPerThread = 16384;

//! The number of connected components of g that hold at least one edge, and the number of
//! nodes without any edge of g.
struct Components {
  std::uint64_t withEdges = 0;
  std::uint64_t isolated = 0;
};

//! The successor of every dart in the cyclic order of its origin (UINT_MAX for darts of
//! edges not in g).
std::vector<unsigned> rotationOf(const Graph* g, const std::vector<node>& nodes) {
  std::vector<unsigned> rotation(std::size_t(g->edgeIdBound()) * 2, UINT_MAX);
  const auto count = static_cast<long>(nodes.size());
#pragma omp parallel num_threads(threadsFor(nodes.size(), kItemsPerThread))
  {
    std::vector<unsigned> darts;
#pragma omp for schedule(static)
    for (long i = 0; i < count; ++i) {
      const node n = nodes[static_cast<std::size_t>(i)];
      darts.clear();
      for (edge e : g->inOutEdges(n)) {
        const auto& [s, t] = g->ends(e);
        unsigned d = 2 * e.id;
        if (s == t) {
          // The second slot of a loop: its first slot has already taken dart 2e.
          if (rotation[d] != UINT_MAX) ++d;
          rotation[d] = d;  // marks 2e as taken until the real successor is written
        } else if (t == n) {
          ++d;
        }
        darts.push_back(d);
      }
      for (std::size_t k = 0; k < darts.size(); ++k)
        rotation[darts[k]] = darts[(k + 1) % darts.size()];
    }
  }
  return rotation;
}

//! The number of faces: orbits of d -> rotation[reverse of d]. An orbit is counted at its
//! smallest dart; threads that trace one orbit at once agree on that dart.
std::uint64_t countFaces(const Graph* g, const std::vector<unsigned>& rotation) {
  const std::vector<edge>& edges = g->edges();
  // One byte per dart holds both marks. It starts cleared: std::atomic value-initialises.
  constexpr unsigned char kTraced = 1;
  constexpr unsigned char kSmallest = 2;
  std::vector<std::atomic<unsigned char>> marks(rotation.size());
  const auto count = static_cast<long>(edges.size());
#pragma omp parallel for num_threads(threadsFor(edges.size(), kItemsPerThread)) schedule(static)
  for (long i = 0; i < count; ++i) {
    const unsigned id = edges[static_cast<std::size_t>(i)].id;
    for (unsigned first : {2 * id, 2 * id + 1}) {
      if (marks[first].load(std::memory_order_relaxed) & kTraced) continue;
      unsigned least = first;
      unsigned d = first;
      do {
        marks[d].fetch_or(kTraced, std::memory_order_relaxed);
        if (d < least) least = d;
        d = rotation[d ^ 1u];
      } while (d != first);
      marks[least].fetch_or(kSmallest, std::memory_order_relaxed);
    }
  }
  std::uint64_t faces = 0;
  const auto darts = static_cast<long>(rotation.size());
#pragma omp parallel for num_threads(threadsFor(rotation.size(), kItemsPerThread)) \
    schedule(static) reduction(+ : faces)
  for (long d = 0; d < darts; ++d)
    faces += (marks[static_cast<std::size_t>(d)].load(std::memory_order_relaxed) & kSmallest) != 0;
  return faces;
}

//! The root of n's set, halving the path on the way: every link a thread writes points
//! to an ancestor, so concurrent finds and links keep the forest a forest of the same sets.
unsigned findRoot(std::vector<std::atomic<unsigned>>& parent, unsigned n) {
  while (true) {
    const unsigned p = parent[n].load(std::memory_order_relaxed);
    if (p == n) return n;
    const unsigned grand = parent[p].load(std::memory_order_relaxed);
    // n is no root, so nothing but such halving writes its link.
    if (grand != p) parent[n].store(grand, std::memory_order_relaxed);
    n = grand;
  }
}

Components countComponents(const Graph* g, const std::vector<node>& nodes) {
  std::vector<std::atomic<unsigned>> parent(g->nodeIdBound());
  for (node n : nodes) parent[n.id].store(n.id, std::memory_order_relaxed);
  const std::vector<edge>& edges = g->edges();
  const auto edgeCount = static_cast<long>(edges.size());
  // Sets are joined by linking the larger root under the smaller one, with a compare and
  // swap that fails when another thread linked that root first: then both are found again.
#pragma omp parallel for num_threads(threadsFor(edges.size(), kItemsPerThread)) schedule(static)
  for (long i = 0; i < edgeCount; ++i) {
    const auto& [s, t] = g->ends(edges[static_cast<std::size_t>(i)]);
    unsigned a = s.id;
    unsigned b = t.id;
    while (true) {
      a = findRoot(parent, a);
      b = findRoot(parent, b);
      if (a == b) break;
      if (a < b) std::swap(a, b);
      unsigned expected = a;
      if (parent[a].compare_exchange_strong(expected, b, std::memory_order_relaxed)) break;
    }
  }
  const auto nodeCount = static_cast<long>(nodes.size());
  std::uint64_t isolated = 0;
  std::uint64_t roots = 0;
#pragma omp parallel for num_threads(threadsFor(nodes.size(), kItemsPerThread)) \
    schedule(static) reduction(+ : isolated, roots)
  for (long i = 0; i < nodeCount; ++i) {
    const node n = nodes[static_cast<std::size_t>(i)];
    if (g->deg(n) == 0) {
      ++isolated;
    } else if (parent[n.id].load(std::memory_order_relaxed) == n.id) {
      ++roots;
    }
  }
  return {roots, isolated};
}

}  // namespace

bool PlanarityTest::isPlanarEmbedding(const Graph* g) {
  // The lists are read whole here, before any thread reads the graph.
  const std::vector<node>& nodes = g->nodes();
  g->edges();
  // The rotation (8 bytes per edge id) goes before the components' table is made.
  const std::uint64_t faces = countFaces(g, rotationOf(g, nodes));

  // Summed over components, V - E + F = 2C holds exactly when it holds for each one, since
  // each component's V - E + F is at most 2 (it is 2 - 2 * genus).
  const Components components = countComponents(g, nodes);
  const std::int64_t euler = std::int64_t(g->numberOfNodes()) - std::int64_t(g->numberOfEdges()) +
                             std::int64_t(faces + components.isolated);
  return euler == std::int64_t(2 * (components.withEdges + components.isolated));
}

}  // namespace syb
