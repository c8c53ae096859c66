// Exact areas: the relaxed grid is deformed until every leaf's region has the area its
// weight asks for. The grid becomes a triangle mesh (its faces, read off the embedding),
// every leaf a region whose boundary is the cycle of grid nodes its polygon will be rebuilt
// from (the outer ring of its border band, the union of its shares' cells where it has no
// band, or the cell of a leaf that is a site itself), and the equaliser moves the nodes. The
// grid's outer contour stays where it is, so the area outside the leaves (the sea of filler
// cells) keeps its total. No face turns over, so every polygon read off the grid afterwards
// stays simple and regions keep their nesting. A leaf of one cell that must shrink well
// below it is given a ring of nodes inside the cell, which becomes its polygon (see
// CellRings.h), so that it shrinks on its own instead of with its neighbours.

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <utility>
#include <vector>

#include "host/Threads.h"
#include "maplayout/AreaEqualiser.h"
#include "maplayout/CellRings.h"
#include "maplayout/Contours.h"
#include "maplayout/LeafAreaTargets.h"
#include "maplayout/MapLayout.h"
#include "maplayout/MeshEmbedding.h"
#include "tools/AdjustPolygon.h"
#include "tools/SiblingMerge.h"

namespace landweave {

using syb::node;

namespace {

constexpr unsigned kNoIndex = std::numeric_limits<unsigned>::max();
//! Loops over the grid's nodes go to threads in pieces of at least this many.
constexpr std::size_t kNodesPerThread = 20000;

//! The grid as a mesh: node k of the mesh is grid node nodes[k].
struct GridMesh {
  std::vector<node> nodes;
  std::vector<unsigned> index;  //!< by node id; kNoIndex outside the grid
  //! The nodes with a loop, which the mesh leaves out of their neighbours.
  std::vector<unsigned> looped;
  AreaMesh mesh;
};

bool adjacent(const AreaMesh& mesh, unsigned a, unsigned b) {
  for (std::size_t i = mesh.adjacencyStart[a]; i < mesh.adjacencyStart[a + 1]; ++i)
    if (mesh.adjacency[i] == b) return true;
  return false;
}

double orientation(const syb::Vec2d& a, const syb::Vec2d& b, const syb::Vec2d& c) {
  return (b.x - a.x) * (c.y - a.y) - (b.y - a.y) * (c.x - a.x);
}

GridMesh gridMesh(syb::Graph* grid, const syb::LayoutProperty* layout) {
  GridMesh g;
  g.nodes = grid->nodes();
  g.index.assign(grid->nodeIdBound(), kNoIndex);
  for (std::size_t k = 0; k < g.nodes.size(); ++k) g.index[g.nodes[k].id] = unsigned(k);
  AreaMesh& mesh = g.mesh;
  // Every node's neighbours in the embedding's counter-clockwise order (loops carry no
  // area), counted first and then written at the node's place on all threads: the graph is
  // only read, so the mesh is the same for any thread count.
  const std::size_t count = g.nodes.size();
  const int threads = syb::threadsFor(count, kNodesPerThread);
  mesh.positions.resize(count);
  mesh.adjacencyStart.assign(count + 1, 0);
  std::vector<char> loop(count, 0);
#pragma omp parallel for num_threads(threads) schedule(static, 4096)
  for (std::size_t k = 0; k < count; ++k) {
    const node n = g.nodes[k];
    const syb::Coord& p = layout->getNodeValue(n);
    mesh.positions[k] = {p.x, p.y};
    unsigned degree = 0;
    for (node m : grid->inOutNodes(n)) {
      if (m != n) {
        ++degree;
      } else {
        loop[k] = 1;
      }
    }
    mesh.adjacencyStart[k + 1] = degree;
  }
  for (std::size_t k = 0; k < count; ++k) {
    mesh.adjacencyStart[k + 1] += mesh.adjacencyStart[k];
    if (loop[k]) g.looped.push_back(static_cast<unsigned>(k));
  }
  mesh.adjacency.resize(mesh.adjacencyStart[count]);
#pragma omp parallel for num_threads(threads) schedule(static, 4096)
  for (std::size_t k = 0; k < count; ++k) {
    const node n = g.nodes[k];
    std::size_t at = mesh.adjacencyStart[k];
    for (node m : grid->inOutNodes(n))
      if (m != n) mesh.adjacency[at++] = g.index[m.id];
  }

  // The faces: two consecutive neighbours of a node that are joined make a triangle with
  // it, listed once, from its lowest node, when it turns counter-clockwise. Each node's
  // triangles are found on their own (on all threads), counted first and then written at
  // their node's place, so the list is the same for any thread count.
  const std::size_t nodes = g.nodes.size();
  const auto trianglesFrom = [&mesh](unsigned v, auto&& take) {
    const std::size_t begin = mesh.adjacencyStart[v], end = mesh.adjacencyStart[v + 1];
    for (std::size_t i = begin; i < end; ++i) {
      const unsigned a = mesh.adjacency[i];
      const unsigned b = mesh.adjacency[i + 1 < end ? i + 1 : begin];
      if (a == b || a < v || b < v || !adjacent(mesh, a, b)) continue;
      if (!(orientation(mesh.positions[v], mesh.positions[a], mesh.positions[b]) > 0)) continue;
      take(std::array<unsigned, 3>{v, a, b});
    }
  };
  std::vector<std::size_t> firstTriangle(nodes + 1, 0);
#pragma omp parallel for num_threads(syb::threadsFor(nodes, kNodesPerThread)) \
    schedule(dynamic, 4096)
  for (std::size_t v = 0; v < nodes; ++v) {
    std::size_t count = 0;
    trianglesFrom(static_cast<unsigned>(v), [&count](const std::array<unsigned, 3>&) { ++count; });
    firstTriangle[v + 1] = count;
  }
  for (std::size_t v = 0; v < nodes; ++v) firstTriangle[v + 1] += firstTriangle[v];
  mesh.triangles.resize(firstTriangle[nodes]);
#pragma omp parallel for num_threads(syb::threadsFor(nodes, kNodesPerThread)) \
    schedule(dynamic, 4096)
  for (std::size_t v = 0; v < nodes; ++v) {
    std::size_t at = firstTriangle[v];
    trianglesFrom(static_cast<unsigned>(v),
                  [&](const std::array<unsigned, 3>& t) { mesh.triangles[at++] = t; });
  }
  std::vector<char> inTriangle(nodes, 0);
  for (const auto& t : mesh.triangles) inTriangle[t[0]] = inTriangle[t[1]] = inTriangle[t[2]] = 1;

  // The outer contour keeps the map's outline; a node in no face has nothing to guard it.
  mesh.fixed.assign(g.nodes.size(), 0);
  for (syb::edge e : findContours(grid)) {
    mesh.fixed[g.index[grid->source(e).id]] = 1;
    mesh.fixed[g.index[grid->target(e).id]] = 1;
  }
  for (std::size_t v = 0; v < g.nodes.size(); ++v)
    if (!inTriangle[v]) mesh.fixed[v] = 1;
  return g;
}

//! The nodes reached from the seeds without crossing the boundary (marked in `stamp` with
//! `mark`); empty when the walk leaks: it reaches a fixed node, a node another region
//! holds, or more nodes than a region of this size can hold.
std::vector<unsigned> insideNodes(const AreaMesh& mesh, const std::vector<unsigned>& seeds,
                                  std::vector<std::uint32_t>& stamp, std::uint32_t mark,
                                  const std::vector<char>& owned, std::size_t limit) {
  std::vector<unsigned> inside;
  for (unsigned s : seeds) {
    if (stamp[s] == mark) continue;
    stamp[s] = mark;
    inside.push_back(s);
  }
  for (std::size_t head = 0; head < inside.size(); ++head) {
    const unsigned v = inside[head];
    if (mesh.fixed[v] || owned[v] || inside.size() > limit) return {};
    for (std::size_t i = mesh.adjacencyStart[v]; i < mesh.adjacencyStart[v + 1]; ++i) {
      const unsigned w = mesh.adjacency[i];
      if (stamp[w] == mark) continue;
      stamp[w] = mark;
      inside.push_back(w);
    }
  }
  return inside;
}

//! Polishing steps come out of a fixed amount of work, counted in node moves, so that a
//! small map gets many and a large one none: the step count never depends on the time.
constexpr std::size_t kPolishWork = 128'000'000;
constexpr unsigned kMostPolishSteps = 200;
//! Fewer steps than this are not worth their cost; maps of more than about four million
//! nodes take none.
constexpr unsigned kFewestPolishSteps = 32;

//! A leaf of one cell gets a ring inside it when it must shrink to less than this share of
//! its area; the ring starts at the square root of the share its cell must shrink to along
//! the spokes, but no nearer the site than kNearestRing and no farther than kFarthestRing.
constexpr double kRingedShare = 0.25;
constexpr double kNearestRing = 0.2;
constexpr double kFarthestRing = 0.8;

unsigned polishSteps(std::size_t nodes) {
  const std::size_t steps =
      std::min<std::size_t>(kMostPolishSteps, kPolishWork / std::max<std::size_t>(nodes, 1));
  return steps < kFewestPolishSteps ? 0 : static_cast<unsigned>(steps);
}

}  // namespace

void MapLayout::equaliseLeafAreas() {
  std::cout << "exact areas : " << std::flush;
  // The outer rings of the border bands, walked on the relaxed grid: the cycles the inner
  // polygons (leaves with share nodes among them) are rebuilt from after this stage. The
  // walks are kept, so that the bands are written from the moved grid without a second.
  walkBorderBands();
  GridMesh g = gridMesh(gridGraph, layout);
  AreaMesh& mesh = g.mesh;

  const std::set<node> shares(shareNodes_.begin(), shareNodes_.end());
  const auto meshCycle = [&](const std::vector<node>& cycle) {
    std::vector<unsigned> indices;
    for (node m : cycle)
      if (g.index[m.id] != kNoIndex) indices.push_back(g.index[m.id]);
    return indices;
  };
  // The polygon of a leaf with shares is the outer ring of its border band; the
  // walk closes on its first node, so the last entry is not part of it.
  const auto outerCycle = [&](node n) {
    std::vector<node> cycle;
    const std::vector<node>& ring = outerRings[n];
    for (std::size_t i = 0; i + 1 < ring.size(); ++i)
      if (cycle.empty() || cycle.back() != ring[i]) cycle.push_back(ring[i]);
    return meshCycle(cycle);
  };
  // A leaf with shares below the band levels has no ring: its polygon is the union of its
  // shares' cells, merged from the positions of their grid nodes, which the union copies;
  // the positions lead back to the nodes. The cycle is kept: the leaf's polygon is read
  // from it after the move, which keeps it simple, where a merge of the moved cells could
  // join points that the move brought closer than the merge's tolerance.
  std::vector<syb::Coord> cell;
  const auto mergedCycle = [&](node n) {
    std::map<std::pair<float, float>, node> nodeAt;
    std::optional<SiblingMerge> merged;
    for (node c : syb::range(treeGraph->getOutNodes(n))) {
      cell.clear();
      if (gridGraph->isElement(c))
        for (node m : cellWithGaps(c)) {
          const syb::Coord& p = layout->getNodeValue(m);
          cell.push_back(p);
          nodeAt.emplace(std::make_pair(p.x, p.y), m);
        }
      adjustPolygon(cell);
      if (!merged) {
        merged.emplace(cell);
      } else {
        merged->merge(cell);
      }
    }
    std::vector<node> cycle;
    if (merged)
      for (const syb::Coord& p : merged->ring())
        if (const auto it = nodeAt.find({p.x, p.y});
            it != nodeAt.end() && g.index[it->second.id] != kNoIndex)
          cycle.push_back(it->second);
    return cycle;
  };

  // A site's cell: its grid neighbours, in the embedding's order (loops carry no area).
  const auto siteCell = [&](node site) {
    std::vector<node> cell;
    for (node m : gridGraph->inOutNodes(site))
      if (m != site) cell.push_back(m);
    return meshCycle(cell);
  };

  std::vector<AreaRegion> regions;
  std::vector<node> regionNodes;
  //! Per region holding one cell (a leaf that is a site, or a leaf with one share node), the
  //! mesh index of that cell's site.
  std::vector<unsigned> siteOf;
  std::vector<double> weights;
  std::vector<std::uint32_t> stamp(g.nodes.size(), 0);
  std::vector<char> owned(g.nodes.size(), 0);
  for (node n : treeGraph->nodes()) {
    if (shares.count(n)) continue;
    std::vector<unsigned> seeds;
    AreaRegion region;
    if (treeGraph->outdeg(n) == 0) {
      // A leaf that is a site itself: its polygon is its cell.
      if (g.index[n.id] == kNoIndex) continue;
      seeds.push_back(g.index[n.id]);
      region.cycle = siteCell(n);
    } else {
      // A leaf with share nodes: all its children are shares.
      bool leaf = true;
      for (node c : syb::range(treeGraph->getOutNodes(n)))
        if (shares.count(c)) {
          if (g.index[c.id] != kNoIndex) seeds.push_back(g.index[c.id]);
        } else {
          leaf = false;
        }
      if (!leaf) continue;
      if (outerRings[n].empty()) {
        std::vector<node> cycle = mergedCycle(n);
        region.cycle = meshCycle(cycle);
        if (region.cycle.size() >= 3) mergedCycles_[n] = std::move(cycle);
      } else {
        region.cycle = outerCycle(n);
      }
    }
    if (region.cycle.size() < 3) continue;

    const std::uint32_t mark = static_cast<std::uint32_t>(regions.size() + 1);
    for (unsigned v : region.cycle) stamp[v] = mark;
    const std::size_t limit = 64 * (seeds.size() + region.cycle.size());
    region.inside = insideNodes(mesh, seeds, stamp, mark, owned, limit);
    for (unsigned v : region.inside) owned[v] = 1;
    regions.push_back(std::move(region));
    regionNodes.push_back(n);
    siteOf.push_back(seeds.size() == 1 ? seeds.front() : kNoIndex);
    weights.push_back(parameters_.leafSize ? parameters_.leafSize->getNodeValue(n) : 1.0);
  }

  // The leaves share the area they cover now; what lies outside them keeps its total.
  const std::vector<double> shareOfArea = leafAreaShares(weights, parameters_.minimumArea);
  const auto shareOutLeafArea = [&] {
    double leafArea = 0;
    for (const AreaRegion& region : regions)
      leafArea += std::abs(signedArea(mesh.positions, region.cycle));
    for (std::size_t k = 0; k < regions.size(); ++k) regions[k].target = shareOfArea[k] * leafArea;
  };
  shareOutLeafArea();

  // A leaf of one cell that must shrink well below it gets a ring of its own inside the
  // cell, where it starts at about the area asked for; the leaves then share their area
  // again.
  std::vector<CellRing> cells;
  for (std::size_t k = 0; k < regions.size(); ++k) {
    if (siteOf[k] == kNoIndex) continue;
    const double area = std::abs(signedArea(mesh.positions, regions[k].cycle));
    if (!(regions[k].target < kRingedShare * area)) continue;
    CellRing cell{k, siteOf[k], siteCell(g.nodes[siteOf[k]]), 0};
    const double cellArea = std::abs(signedArea(mesh.positions, cell.corners));
    if (!(cellArea > 0)) continue;
    cell.scale = std::clamp(std::sqrt(regions[k].target / cellArea), kNearestRing, kFarthestRing);
    cells.push_back(std::move(cell));
  }
  const std::size_t gridNodes = mesh.positions.size();
  const std::vector<long> rings = addCellRings(mesh, regions, cells);
  if (mesh.positions.size() > gridNodes) shareOutLeafArea();

  AreaSettings settings;
  settings.polishSteps = polishSteps(mesh.positions.size());
  equaliseAreas(mesh, regions, settings);

  // A ringed leaf's polygon is its ring, as moved; the ring's nodes are the equaliser's
  // alone, and the grid's nodes keep their neighbours.
  for (std::size_t c = 0; c < cells.size(); ++c) {
    if (rings[c] < 0) continue;
    const node leaf = regionNodes[cells[c].region];
    std::vector<syb::Coord>& polygon = ringPolygons_[leaf];
    for (unsigned v : regions[cells[c].region].cycle)
      polygon.push_back(
          {static_cast<float>(mesh.positions[v].x), static_cast<float>(mesh.positions[v].y), 0.0f});
    mergedCycles_.erase(leaf);
  }
  removeCellRings(mesh, gridNodes);
  for (std::size_t k = 0; k < g.nodes.size(); ++k) {
    syb::Coord p = layout->getNodeValue(g.nodes[k]);
    p.x = static_cast<float>(mesh.positions[k].x);
    p.y = static_cast<float>(mesh.positions[k].y);
    layout->setNodeValue(g.nodes[k], p);
  }
  // Only the nodes whose edges the move has put out of the order of their directions are
  // embedded again (the same result as embedding every node, which leaves the rest as
  // they are), and those with a loop, which the check does not see.
  std::vector<unsigned> reorder = nodesOutOfAngleOrder(mesh);
  reorder.insert(reorder.end(), g.looped.begin(), g.looped.end());
  for (unsigned v : reorder) layout->computeEmbedding(g.nodes[v], gridGraph);
  std::cout << "[completed]" << std::endl;
}

}  // namespace landweave
