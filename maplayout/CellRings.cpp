/*
 * Refines a triangle mesh inside chosen cells and later undoes it. Both directions rest on new
 * nodes, triangles and edges being appended after the old ones, so old indices stay valid and
 * cutting at the old node count restores the mesh. Adding collects the new edges over all cells
 * and rebuilds the neighbour lists once at the end; removing compacts those lists in place.
 */
#include "maplayout/CellRings.h"

#include <algorithm>
#include <array>
#include <utility>

namespace landweave {

using syb::Vec2d;

namespace {

//! Where `v` is in `cycle`, or cycle.size() when it is not there.
std::size_t placeIn(const std::vector<unsigned>& cycle, unsigned v) {
  return static_cast<std::size_t>(std::find(cycle.begin(), cycle.end(), v) - cycle.begin());
}

}  // namespace

std::vector<long> addCellRings(AreaMesh& mesh, std::vector<AreaRegion>& regions,
                               const std::vector<CellRing>& cells) {
  std::vector<long> first(cells.size(), -1);
  if (cells.empty()) return first;
  // Built once before the loop, so a later cell's fan check does not see the triangles that
  // earlier cells append.
  indexTrianglesAround(mesh);
  std::vector<std::pair<unsigned, unsigned>> edges;
  std::vector<std::array<unsigned, 3>> fan;
  for (std::size_t c = 0; c < cells.size(); ++c) {
    const CellRing& cell = cells[c];
    AreaRegion& region = regions[cell.region];
    const std::vector<unsigned>& cycle = cell.corners;
    const std::size_t m = cycle.size();
    // The triangles at the site, turned so that the site comes first: a fan when there is
    // one per side of the cycle, each on two corners that follow each other in it.
    fan.clear();
    bool isFan = m >= 3;
    for (std::size_t i = mesh.trianglesAroundStart[cell.site];
         isFan && i < mesh.trianglesAroundStart[cell.site + 1]; ++i) {
      std::array<unsigned, 3> t = mesh.triangles[mesh.trianglesAround[i]];
      while (t[0] != cell.site) std::rotate(t.begin(), t.begin() + 1, t.end());
      const std::size_t a = placeIn(cycle, t[1]), b = placeIn(cycle, t[2]);
      // Either direction round the cycle passes, with wrap-around: for m = 6, places 5 and 0
      // follow each other.
      isFan = a < m && b < m && (b == (a + 1) % m || a == (b + 1) % m);
      fan.push_back(t);
    }
    if (!isFan || fan.size() != m) continue;
    // placeIn finds only the first match, so a repeated corner would send two spokes to one ring
    // node.
    std::vector<unsigned> uniqueCorners(cycle);
    std::sort(uniqueCorners.begin(), uniqueCorners.end());
    if (std::adjacent_find(uniqueCorners.begin(), uniqueCorners.end()) != uniqueCorners.end())
      continue;

    // Valid only once this cell's m nodes are appended: with 100 nodes before and m = 6, the size
    // is 106 and the corner at place 2 gives 102.
    const auto ringNode = [&](unsigned corner) {
      return static_cast<unsigned>(mesh.positions.size() - m + placeIn(cycle, corner));
    };
    const Vec2d site = mesh.positions[cell.site];
    first[c] = static_cast<long>(mesh.positions.size());
    for (unsigned corner : cycle) {
      mesh.positions.push_back(site + (mesh.positions[corner] - site) * cell.scale);
      mesh.fixed.push_back(0);
    }
    // The strip between ring and side is cut along ma-b, which therefore needs an edge too; all
    // three triangles keep the turn of (s, a, b).
    for (const auto& [s, a, b] : fan) {
      const unsigned ma = ringNode(a), mb = ringNode(b);
      mesh.triangles.push_back({s, ma, mb});
      mesh.triangles.push_back({ma, a, b});
      mesh.triangles.push_back({ma, b, mb});
      edges.emplace_back(ma, mb);
      edges.emplace_back(ma, b);
    }
    for (unsigned corner : cycle) {
      edges.emplace_back(cell.site, ringNode(corner));
      edges.emplace_back(ringNode(corner), corner);
    }
    std::vector<unsigned> ring(m);
    for (std::size_t i = 0; i < m; ++i) ring[i] = static_cast<unsigned>(first[c] + long(i));
    region.cycle = std::move(ring);
    region.inside.assign(1, cell.site);
  }

  // The neighbours again: the old lists, each new edge added at both its ends.
  const std::size_t nodes = mesh.positions.size();
  // adjacencyStart has not been touched yet, so this is still the node count before the rings.
  const std::size_t oldNodes = mesh.adjacencyStart.size() - 1;
  std::vector<unsigned> count(nodes, 0);
  for (std::size_t v = 0; v < oldNodes; ++v)
    count[v] = mesh.adjacencyStart[v + 1] - mesh.adjacencyStart[v];
  for (const auto& [a, b] : edges) {
    ++count[a];
    ++count[b];
  }
  // Running sums of the counts: 2, 3, 1 give starts 0, 2, 5, 6. `at` holds each node's next free
  // place.
  std::vector<unsigned> start(nodes + 1, 0);
  for (std::size_t v = 0; v < nodes; ++v) start[v + 1] = start[v] + count[v];
  std::vector<unsigned> adjacency(start[nodes]);
  std::vector<unsigned> at(start.begin(), start.end() - 1);
  for (std::size_t v = 0; v < oldNodes; ++v)
    for (std::size_t i = mesh.adjacencyStart[v]; i < mesh.adjacencyStart[v + 1]; ++i)
      adjacency[at[v]++] = mesh.adjacency[i];
  for (const auto& [a, b] : edges) {
    adjacency[at[a]++] = b;
    adjacency[at[b]++] = a;
  }
  mesh.adjacencyStart = std::move(start);
  mesh.adjacency = std::move(adjacency);
  indexTrianglesAround(mesh);
  return first;
}

void removeCellRings(AreaMesh& mesh, std::size_t nodes) {
  if (mesh.positions.size() <= nodes) return;
  mesh.positions.resize(nodes);
  mesh.fixed.resize(nodes);
  std::size_t at = 0;
  // Compacting in place works because `at` never passes `begin`, and both bounds are read before a
  // start is overwritten.
  for (std::size_t v = 0; v < nodes; ++v) {
    const std::size_t begin = mesh.adjacencyStart[v], end = mesh.adjacencyStart[v + 1];
    mesh.adjacencyStart[v] = static_cast<unsigned>(at);
    for (std::size_t i = begin; i < end; ++i)
      if (mesh.adjacency[i] < nodes) mesh.adjacency[at++] = mesh.adjacency[i];
  }
  mesh.adjacencyStart[nodes] = static_cast<unsigned>(at);
  mesh.adjacencyStart.resize(nodes + 1);
  mesh.adjacency.resize(at);
  std::erase_if(mesh.triangles, [nodes](const std::array<unsigned, 3>& t) {
    return t[0] >= nodes || t[1] >= nodes || t[2] >= nodes;
  });
  // This index still names triangles that were just erased.
  mesh.trianglesAroundStart.clear();
  mesh.trianglesAround.clear();
}

}  // namespace landweave
