/*
 * Tests each node's neighbour list on its own, in parallel with one flag per node, then gathers
 * the flagged indices in a serial pass.
 */
#include "maplayout/MeshEmbedding.h"

#include <cmath>
#include <cstddef>

#include "host/Property.h"
#include "host/Threads.h"

namespace landweave {

namespace {

constexpr std::size_t kNodesPerThread = 20000;

// Layout positions are single precision; comparing the unrounded doubles could order two nearly
// equal directions differently.
syb::Coord coordOf(const syb::Vec2d& p) {
  return {static_cast<float>(p.x), static_cast<float>(p.y)};
}

bool inAngleOrder(const AreaMesh& mesh, std::size_t v) {
  const std::size_t begin = mesh.adjacencyStart[v], end = mesh.adjacencyStart[v + 1];
  const syb::Coord centre = coordOf(mesh.positions[v]);
  if (std::isnan(centre.x) || std::isnan(centre.y)) return false;
  for (std::size_t i = begin; i < end; ++i) {
    const syb::Coord p = coordOf(mesh.positions[mesh.adjacency[i]]);
    if (std::isnan(p.x) || std::isnan(p.y)) return false;
    // Comparing consecutive entries is enough: angles 10, 50, 30 fail at the third. The last entry
    // is not compared with the first.
    if (i > begin &&
        syb::LayoutProperty::angleBefore(centre, p, coordOf(mesh.positions[mesh.adjacency[i - 1]])))
      return false;
  }
  return true;
}

}  // namespace

std::vector<unsigned> nodesOutOfAngleOrder(const AreaMesh& mesh) {
  const std::size_t nodes = mesh.positions.size();
  // Chars, since threads writing neighbouring elements of a bit-packed vector<bool> would race.
  std::vector<char> out(nodes, 0);
#pragma omp parallel for num_threads(syb::threadsFor(nodes, kNodesPerThread)) schedule(static, 4096)
  for (std::size_t v = 0; v < nodes; ++v) out[v] = !inAngleOrder(mesh, v);
  std::vector<unsigned> list;
  for (std::size_t v = 0; v < nodes; ++v)
    if (out[v]) list.push_back(static_cast<unsigned>(v));
  return list;
}

}  // namespace landweave
