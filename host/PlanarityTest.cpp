#include "host/PlanarityTest.h"

#include <climits>
#include <cstdint>
#include <vector>

#include "host/Graph.h"

namespace syb {

namespace {

// Dart 2e runs from source(e) to target(e), dart 2e + 1 back. The dart leaving v through
// a slot of v's cyclic order is the one whose origin is v; for a loop (listed twice) the
// first slot gives 2e and the second 2e + 1.

//! The number of connected components of g that hold at least one edge, and the number of
//! nodes without any edge of g.
struct Components {
  std::uint64_t withEdges = 0;
  std::uint64_t isolated = 0;
};

Components countComponents(const Graph* g) {
  Components result;
  std::vector<char> reached(g->nodeIdBound(), 0);
  std::vector<node> stack;
  for (node start : g->nodes()) {
    if (reached[start.id]) continue;
    if (g->deg(start) == 0) {
      reached[start.id] = 1;
      ++result.isolated;
      continue;
    }
    ++result.withEdges;
    reached[start.id] = 1;
    stack.push_back(start);
    while (!stack.empty()) {
      const node n = stack.back();
      stack.pop_back();
      for (node m : g->inOutNodes(n)) {
        if (reached[m.id]) continue;
        reached[m.id] = 1;
        stack.push_back(m);
      }
    }
  }
  return result;
}

}  // namespace

bool PlanarityTest::isPlanarEmbedding(const Graph* g) {
  const std::size_t dartBound = std::size_t(g->edgeIdBound()) * 2;
  // rotation[d]: the dart of the slot after d's slot in the cyclic order of d's origin.
  std::vector<unsigned> rotation(dartBound, UINT_MAX);
  std::vector<unsigned> darts;
  for (node n : g->nodes()) {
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
    for (std::size_t i = 0; i < darts.size(); ++i)
      rotation[darts[i]] = darts[(i + 1) % darts.size()];
  }

  // Faces: orbits of d -> rotation[reverse of d].
  std::vector<char> traced(dartBound, 0);
  std::uint64_t faces = 0;
  for (edge e : g->edges()) {
    for (unsigned first : {2 * e.id, 2 * e.id + 1}) {
      if (traced[first]) continue;
      ++faces;
      unsigned d = first;
      do {
        traced[d] = 1;
        d = rotation[d ^ 1u];
      } while (d != first);
    }
  }

  // Summed over components, V - E + F = 2C holds exactly when it holds for each one, since
  // each component's V - E + F is at most 2 (it is 2 - 2 * genus).
  const Components components = countComponents(g);
  const std::int64_t euler = std::int64_t(g->numberOfNodes()) - std::int64_t(g->numberOfEdges()) +
                             std::int64_t(faces + components.isolated);
  return euler == std::int64_t(2 * (components.withEdges + components.isolated));
}

}  // namespace syb
