// Rings of filler nodes on the curve's hexagonal lattice around the grid's nodes, so that
// the leaves at the edge of the placement get closed Voronoi cells too.

#include <array>
#include <iostream>
#include <optional>

#include "maplayout/MapLayout.h"
#include "maplayout/RunStopped.h"
#include "oracle/CurveLattice.h"
#include "tools/PositionIndex.h"

namespace landweave {

using syb::node;
using syb::Vec2f;

void MapLayout::expandgrid(syb::Graph* grid, std::vector<node>& addedNodes, unsigned rings) {
  if (curvePoints.size() < 198) {
    std::cerr << "error" << std::endl;
    throw RunStopped("the curve is too short to give the lattice steps");
  }
  // The six steps from a lattice point to its neighbours, read off the curve.
  const Vec2f centre = curvePoints[193];
  const std::array<Vec2f, 6> steps = {curvePoints[191] - centre, curvePoints[192] - centre,
                                      curvePoints[197] - centre, curvePoints[196] - centre,
                                      curvePoints[195] - centre, curvePoints[194] - centre};
  syb::LayoutProperty* positions = grid->getProperty<syb::LayoutProperty>("viewLayout");

  // A node of the ring, with its lattice point when it lies on the curve's lattice.
  struct RingNode {
    node n;
    std::optional<LatticePoint> point;
  };
  const std::optional<CurveLattice> lattice = CurveLattice::fit(curvePoints, 193, steps);

  std::vector<RingNode> ring;
  PositionIndex seen;
  LatticePointSet occupied;
  {
    const std::vector<node> nodes = grid->nodes();
    ring.reserve(nodes.size());
    seen.reserve(nodes.size() * 2);
    if (lattice) occupied.reserve(nodes.size() * 2);
    for (std::size_t i = 0; i < nodes.size(); ++i) {
      const node n = nodes[i];
      if (i + kPrefetchDistance < nodes.size()) {
        const syb::Coord& ahead = positions->getNodeValue(nodes[i + kPrefetchDistance]);
        seen.prefetch(Vec2f(ahead.x, ahead.y));
      }
      const syb::Coord& p = positions->getNodeValue(n);
      const Vec2f position(p.x, p.y);
      if (!seen.insert(position, n).second) {
        std::cerr << "error" << std::endl;
        throw RunStopped("two grid nodes share a position");
      }
      ring.push_back({n, lattice ? lattice->pointAt(position) : std::nullopt});
      if (ring.back().point) occupied.insert(*ring.back().point);
    }
  }

  // A lattice point is taken when a node lies there within the tolerance, or when a node
  // was made for it or sits on it by lattice coordinates: far from the origin the sum of a
  // position and a step, in single precision, can miss the node already there by more than
  // the tolerance, and every ring would then double the nodes around each site. A new
  // node's lattice point is its parent's plus the step, exactly (for a parent off the
  // lattice, the one its position lies on, as a later call would find it).
  //
  // A position the tables do not hold is entered with its new node, so they never hold two
  // equal positions and no node ever needs removing. After a node's turn all six of its
  // neighbours are taken, and they stay: the next ring can only grow around the nodes the
  // last one added, and looking at those alone adds the same nodes in the same order as
  // looking at every node again.
  std::vector<RingNode> next;
  for (unsigned r = 0; r < rings && !ring.empty(); ++r) {
    next.clear();
    for (const RingNode& from : ring) {
      const syb::Coord p = positions->getNodeValue(from.n);
      for (std::size_t k = 0; k < steps.size(); ++k) {
        const Vec2f q(p.x + steps[k].x, p.y + steps[k].y);
        std::optional<LatticePoint> point;
        if (from.point) {
          point = *from.point + lattice->offset(k);
        } else if (lattice) {
          point = lattice->pointAt(q);
        }
        if (point && occupied.contains(*point)) continue;
        // New nodes take the id bound as their id: the probe that finds q free enters it.
        if (!seen.insert(q, node(grid->nodeIdBound())).second) continue;
        const node t = grid->addNode();
        if (point) occupied.insert(*point);
        positions->setNodeValue(t, syb::Coord(q.x, q.y, 0));
        positionIndex.assign(q, t);
        addedNodes.push_back(t);
        next.push_back({t, point});
      }
    }
    ring.swap(next);
  }
}

}  // namespace landweave
