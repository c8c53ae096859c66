// Chords inside the bounded faces of the embedded grid: around every node off the outer
// face, two consecutive neighbours that are not joined get an edge when the corner between
// them is convex enough, pass after pass, until the faces around the interior nodes are
// triangles.

#include <algorithm>
#include <cmath>
#include <vector>

#include "maplayout/Contours.h"
#include "maplayout/MapLayout.h"

namespace landweave {

using syb::edge;
using syb::node;

namespace {

//! Corners flatter than this (the sine of the angle between the two unit directions) or
//! reflex ones get no chord in this pass.
constexpr float kMinCornerSine = 0.01f;

//! True when some edge of the graph joins y and z; O(deg y), without allocation.
bool joined(const syb::Graph* graph, node y, node z) {
  for (edge e : graph->rootAdjacency(y))
    if (graph->isElement(e) && graph->opposite(e, y) == z) return true;
  return false;
}

//! The sine of the turn at p from the direction towards y to the direction towards z:
//! positive when z follows y counter-clockwise by less than half a turn.
float cornerSine(const syb::Coord& p, const syb::Coord& y, const syb::Coord& z) {
  const syb::Coord toY = y - p;
  const syb::Coord toZ = z - p;
  const syb::Coord a = toY / toY.norm();
  const syb::Coord b = toZ / toZ.norm();
  return a.x * b.y - a.y * b.x;
}

//! The node ids of `queued` in ascending order, each once.
void sortUnique(std::vector<unsigned>& queued) {
  std::sort(queued.begin(), queued.end());
  queued.erase(std::unique(queued.begin(), queued.end()), queued.end());
}

}  // namespace

void MapLayout::triangulate() {
  syb::Graph* const grid = gridGraph;
  const std::list<edge> contour = findContours(grid);

  std::vector<char> onBorder(grid->nodeIdBound(), 0);
  for (edge e : contour) {
    onBorder[grid->source(e).id] = 1;
    onBorder[grid->target(e).id] = 1;
  }

  std::vector<unsigned> work;
  work.reserve(grid->numberOfNodes());
  for (node n : grid->nodes())
    if (!onBorder[n.id]) work.push_back(n.id);
  sortUnique(work);

  // With finite positions an embedded node stays in order until its edges change, and each
  // chord re-embeds both its ends: a node embedded once in this call needs no repeat.
  bool finite = true;
  for (node n : grid->nodes()) {
    const syb::Coord& p = layout->getNodeValue(n);
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) finite = false;
  }
  std::vector<char> embedded(grid->nodeIdBound(), 0);

  std::vector<unsigned> next;
  std::vector<node> neighbours;
  while (!work.empty()) {
    next.clear();
    bool chordAdded = false;
    for (unsigned id : work) {
      const node v(id);
      neighbours.clear();
      for (edge e : grid->rootAdjacency(v))
        if (grid->isElement(e)) neighbours.push_back(grid->opposite(e, v));
      const std::size_t k = neighbours.size();
      const syb::Coord& p = layout->getNodeValue(v);
      for (std::size_t i = 0; i < k; ++i) {
        const node y = neighbours[i];
        const node z = neighbours[(i + 1) % k];
        if (joined(grid, y, z)) continue;
        if (cornerSine(p, layout->getNodeValue(y), layout->getNodeValue(z)) < kMinCornerSine) {
          next.push_back(id);
          continue;
        }
        grid->addEdge(y, z);
        layout->computeEmbedding(y, grid);
        layout->computeEmbedding(z, grid);
        if (!finite || !embedded[v.id]) layout->computeEmbedding(v, grid);
        embedded[y.id] = embedded[z.id] = embedded[v.id] = 1;
        chordAdded = true;
        if (!onBorder[y.id]) next.push_back(y.id);
        if (!onBorder[z.id]) next.push_back(z.id);
      }
    }
    // A pass without a chord leaves the grid as it was, so every later pass would visit
    // the same nodes with the same outcome: the faces are as triangulated as they get.
    if (!chordAdded) break;
    sortUnique(next);
    work.swap(next);
  }
}

}  // namespace landweave
