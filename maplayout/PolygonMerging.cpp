// Inner regions: the union of the children's regions, merged one child after the other,
// children first. A node with many children keeps its union as a SiblingMerge, so that
// each child costs what its own polygon costs, not what the union has grown to.
//
// The merge runs twice for the regions below the band levels ("bandlevels"): before the
// relaxation, for the border rings to follow, and after it, since such a region has no
// ring whose outside the relaxed outline could be read off. After the relaxation the
// children's polygons still share their grid nodes, so shared points coincide exactly, with
// one exception: where an ancestor's ring cut the edge between two cells, the chord that
// closed the cut face may skip the ring node, leaving a triangle between the cells that
// neither polygon holds. Their union would then meet in one point only. So the cells the
// union is made of take back such triangles: the one across a chord of the cell whose
// third corner is a ring node, and so on beyond its sides.

#include <algorithm>
#include <functional>
#include <optional>
#include <set>

#include "host/Threads.h"
#include "maplayout/MapLayout.h"
#include "maplayout/TreeWalk.h"
#include "tools/AdjustPolygon.h"
#include "tools/SiblingMerge.h"

namespace landweave {

using syb::edge;
using syb::node;

namespace {

//! The union of the polygons of v's children (v has at least one), in the host's order.
template <typename PolygonOf>
std::vector<syb::Coord> unionOfChildren(const syb::Graph* tree, node v, PolygonOf polygonOf) {
  std::optional<SiblingMerge> merged;
  for (node c : syb::range(tree->getOutNodes(v))) {
    if (!merged) {
      merged.emplace(polygonOf(c));
    } else {
      merged->merge(polygonOf(c));
    }
  }
  return merged->ring();
}

//! The edge of the graph joining y and z, else invalid.
edge edgeBetween(const syb::Graph* graph, node y, node z) {
  for (edge e : graph->rootAdjacency(y))
    if (graph->isElement(e) && graph->opposite(e, y) == z) return e;
  return edge();
}

}  // namespace

void MapLayout::dfsMerging(syb::Graph* tree, node n) {
  auto* polygons = graph->getProperty<syb::CoordVectorProperty>("viewPolygonCoords");
  const auto polygonOf = [&](node c) -> const std::vector<syb::Coord>& {
    return polygons->getNodeValue(c);
  };
  if (syb::threadCount() <= 1) {
    postOrder(tree, n, [&](node v, unsigned) {
      if (tree->outdeg(v) == 0) return;
      polygons->setNodeValue(v, unionOfChildren(tree, v, polygonOf));
    });
    return;
  }
  // A union reads its children's polygons only, so the inner nodes of one height (the
  // longest way down to a leaf) are merged together on several threads once the lower
  // heights are written; each is written afterwards, in walk order, on this thread.
  std::vector<unsigned> height(tree->nodeIdBound(), 0);
  std::vector<std::vector<node>> byHeight;
  postOrder(tree, n, [&](node v, unsigned) {
    if (tree->outdeg(v) == 0) return;
    unsigned h = 0;
    for (node c : syb::range(tree->getOutNodes(v))) h = std::max(h, height[c.id]);
    height[v.id] = ++h;
    if (byHeight.size() < h) byHeight.resize(h);
    byHeight[h - 1].push_back(v);
  });
  std::vector<std::vector<syb::Coord>> unions;
  for (const std::vector<node>& level : byHeight) {
    unions.assign(level.size(), {});
    const auto count = static_cast<long>(level.size());
#pragma omp parallel for num_threads(syb::threadCount()) schedule(dynamic, 1) if (count > 1)
    for (long i = 0; i < count; ++i) {
      const auto k = static_cast<std::size_t>(i);
      unions[k] = unionOfChildren(tree, level[k], polygonOf);
    }
    for (std::size_t k = 0; k < level.size(); ++k) polygons->setNodeValue(level[k], unions[k]);
  }
}

std::vector<node> MapLayout::cellWithGaps(node site) const {
  const syb::Graph* const grid = gridGraph;
  auto isRingNode = [&](node w) { return w.id < ringNode_.size() && ringNode_[w.id]; };
  std::vector<node> around;
  for (node m : grid->inOutNodes(site)) around.push_back(m);
  std::set<node> taken(around.begin(), around.end());
  taken.insert(site);
  std::vector<node> cell;
  cell.reserve(around.size());
  // Appends the gap beyond the chord y-z, away from `near`, up to z excluded: the triangle
  // across the chord when its apex is a ring node not yet in the cell, then the gaps beyond
  // its two other sides. A face that a cut left with more corners than four takes more
  // than one chord, so a gap may be several triangles.
  std::function<void(node, node, node)> widen = [&](node y, node z, node near) {
    const edge chord = edgeBetween(grid, y, z);
    if (!chord.isValid() || chord.id < firstChord_) return;
    for (node w : grid->inOutNodes(y)) {
      if (w == near || taken.count(w) || !isRingNode(w) || !edgeBetween(grid, w, z).isValid())
        continue;
      taken.insert(w);
      widen(y, w, z);
      cell.push_back(w);
      widen(w, z, y);
      return;
    }
  };
  const std::size_t k = around.size();
  for (std::size_t i = 0; i < k; ++i) {
    cell.push_back(around[i]);
    widen(around[i], around[(i + 1) % k], site);
  }
  return cell;
}

void MapLayout::mergeUnbandedRegions() {
  std::vector<syb::Coord> cell;
  auto polygonOf = [&](node c) -> const std::vector<syb::Coord>& {
    if (treeGraph->outdeg(c) != 0 || !gridGraph->isElement(c))
      return polygonCoords->getNodeValue(c);
    cell.clear();
    for (node m : cellWithGaps(c)) cell.push_back(layout->getNodeValue(m));
    adjustPolygon(cell);
    return cell;
  };
  std::vector<syb::Coord> polygon;
  postOrder(treeGraph, root_, [&](node v, unsigned depth) {
    if (treeGraph->outdeg(v) == 0 || depth < static_cast<unsigned>(parameters_.bandLevels)) return;
    // A leaf whose cycle the area equaliser moved has its polygon on that cycle.
    if (const auto it = mergedCycles_.find(v); it != mergedCycles_.end()) {
      polygon.clear();
      for (node m : it->second) polygon.push_back(layout->getNodeValue(m));
      adjustPolygon(polygon);
      polygonCoords->setNodeValue(v, polygon);
      return;
    }
    polygonCoords->setNodeValue(v, unionOfChildren(treeGraph, v, polygonOf));
  });
}

}  // namespace landweave
