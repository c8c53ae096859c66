// Rings of filler nodes on the curve's hexagonal lattice around the grid's nodes, so that
// the leaves at the edge of the placement get closed Voronoi cells too.

#include <array>
#include <iostream>
#include <map>

#include "maplayout/MapLayout.h"
#include "maplayout/RunStopped.h"

namespace landweave {

using syb::node;
using syb::Vec2f;

void MapLayout::expandgrid(syb::Graph* grid, std::vector<node>& addedNodes) {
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

  std::map<Vec2f, node> seen;
  const std::vector<node> before = grid->nodes();
  for (node n : before) {
    const syb::Coord& p = positions->getNodeValue(n);
    if (!seen.emplace(Vec2f(p.x, p.y), n).second) {
      std::cerr << "error" << std::endl;
      throw RunStopped("two grid nodes share a position");
    }
  }

  // Whether every new position went into `seen`: the table then holds the grid's nodes in
  // node order, each one inserted, exactly as the rebuild below would make it.
  bool everyNodeEntered = true;
  for (node n : before) {
    const syb::Coord p = positions->getNodeValue(n);
    for (const Vec2f& step : steps) {
      const Vec2f q(p.x + step.x, p.y + step.y);
      if (seen.count(q)) continue;
      const node t = grid->addNode();
      positions->setNodeValue(t, syb::Coord(q.x, q.y, 0));
      positionIndex[q] = t;
      if (!seen.emplace(q, t).second) everyNodeEntered = false;
      addedNodes.push_back(t);
    }
  }

  // Nodes that ended up on one position within the tolerance keep the first only. Rebuilding
  // the table inserts the same keys in the same order as above; when every insertion above
  // succeeded, each one succeeds again and no node is deleted.
  if (everyNodeEntered) return;
  seen.clear();
  const std::vector<node> after = grid->nodes();
  for (node n : after) {
    const syb::Coord& p = positions->getNodeValue(n);
    if (!seen.emplace(Vec2f(p.x, p.y), n).second) grid->delNode(n, false);
  }
}

}  // namespace landweave
