#include "tools/MergePolygon.h"

#include <cmath>
#include <cstddef>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "host/Elements.h"
#include "host/VectorGraph.h"
#include "tools/AdjustPolygon.h"
#include "tools/PolygonUnion.h"

namespace landweave {

using syb::Coord;
using syb::edge;
using syb::node;
using syb::VectorGraph;

namespace {

//! The relative difference in area below which the walk's ring and the overlay's outline
//! are taken to enclose the same.
constexpr double kSameArea = 1e-6;
//! How far, relative to the inputs' areas, the one ring the walk leaves may enclose more or
//! less than they do together before it is taken for a ring that cuts across (points moved
//! within the tolerance change the area a little).
constexpr double kWalkedArea = 0.01;

//! The merge graph: the two rings' points and sides.
struct MergeGraph {
  VectorGraph graph;
  syb::NodeProperty<Coord> position;
  //! Points equal within FLOAT_ERROR share one key, hence one node.
  std::map<Coord, node> nodeOfPoint;

  MergeGraph() { graph.alloc(position); }

  //! The node of point p, made at p when no node lies within the tolerance.
  node nodeAt(const Coord& p) {
    auto it = nodeOfPoint.lower_bound(p);
    if (it != nodeOfPoint.end() && !(p < it->first)) return it->second;
    const node n = graph.addNode();
    nodeOfPoint.emplace_hint(it, p, n);
    position[n] = p;
    return n;
  }

  //! Every side of the ring, the closing one included, becomes an edge, even when the same
  //! two nodes are joined already. Each point is looked up once; the side that leaves it
  //! reuses the node found for the side that arrives.
  //! Returns whether the ring met a point of the rings added before it.
  bool addRing(const std::vector<Coord>& ring) {
    if (ring.empty()) return false;
    const std::size_t before = graph.numberOfNodes();
    bool met = false;
    const auto at = [&](const Coord& p) {
      const node n = nodeAt(p);
      met = met || n.id < before;
      return n;
    };
    const node first = at(ring[0]);
    node previous = first;
    for (std::size_t i = 1; i <= ring.size(); ++i) {
      const node current = i < ring.size() ? at(ring[i]) : first;
      graph.addEdge(previous, current);
      previous = current;
    }
    return met;
  }

  //! The ring with every point put where the graph took it: points within the tolerance of
  //! one another become the same point.
  std::vector<Coord> placed(const std::vector<Coord>& ring) const {
    std::vector<Coord> out;
    out.reserve(ring.size());
    for (const Coord& p : ring) {
      const auto it = nodeOfPoint.lower_bound(p);
      out.push_back(it != nodeOfPoint.end() && !(p < it->first) ? it->first : p);
    }
    return out;
  }
};

//! True when n's neighbours, listed once per incident edge, are exactly two distinct nodes.
bool hasTwoDistinctNeighbours(const VectorGraph& graph, node n) {
  node first;
  node second;
  for (edge e : graph.star(n)) {
    const node m = graph.opposite(e, n);
    if (!first.isValid() || m == first) {
      first = m;
    } else if (!second.isValid() || m == second) {
      second = m;
    } else {
      return false;
    }
  }
  return second.isValid();
}

//! A point inside a chain of sides that both rings share has the same two neighbours on
//! both rings and four edge ends; the chain's ends have three or more neighbours and stay.
void removeSharedChainInteriors(VectorGraph& graph) {
  std::vector<node> interior;
  for (node n : graph.nodes())
    if (graph.deg(n) >= 3 && hasTwoDistinctNeighbours(graph, n)) interior.push_back(n);
  for (node n : interior) graph.delNode(n);
}

//! A shared chain of a single side has no interior point: both copies of the side join two
//! nodes of degree 4. Degrees are read as they stand after the deletions made so far, so the
//! second copy goes as well and its ends drop to degree 2.
void removeDoubledSides(VectorGraph& graph) {
  std::vector<edge> incident;
  for (node n : graph.nodes()) {
    if (graph.deg(n) < 3) continue;
    incident.assign(graph.star(n).begin(), graph.star(n).end());
    for (edge e : incident)
      if (graph.deg(graph.opposite(e, n)) >= 3) graph.delEdge(e);
  }
}

//! Whether the sides left form one ring and the walk went round all of it.
bool isOneRing(const VectorGraph& graph, std::size_t walked) {
  if (walked < graph.numberOfNodes()) return false;
  for (node n : graph.nodes())
    if (graph.deg(n) != 2) return false;
  return true;
}

//! The area the ring encloses, whatever its orientation.
double enclosedArea(const std::vector<Coord>& ring) {
  double twice = 0;
  for (std::size_t i = 0, j = ring.size() - 1; i < ring.size(); j = i++)
    twice += double(ring[j].x) * ring[i].y - double(ring[i].x) * ring[j].y;
  return std::abs(twice) / 2;
}

//! The positions along the ring through the first node of the node sequence, always moving
//! to the first neighbour not yet visited.
std::vector<Coord> walkRing(const MergeGraph& merge) {
  const VectorGraph& graph = merge.graph;
  std::vector<Coord> ring;
  if (graph.numberOfNodes() == 0) return ring;
  ring.reserve(graph.numberOfNodes());
  // One byte per mark: NodeProperty<bool> cannot hand out a reference into the bit-packed
  // std::vector<bool> it would hold.
  syb::NodeProperty<char> visited;
  graph.alloc(visited);
  for (node current = graph[0]; current.isValid();) {
    ring.push_back(merge.position.get(current));
    visited[current] = 1;
    node next;
    for (edge e : graph.star(current)) {
      const node m = graph.opposite(e, current);
      if (!visited.get(m)) {
        next = m;
        break;
      }
    }
    current = next;
  }
  return ring;
}

}  // namespace

std::vector<Coord> mergePolygon(const std::vector<Coord>& a, const std::vector<Coord>& b) {
  MergeGraph merge;
  merge.addRing(a);
  const bool meet = merge.addRing(b);
  removeSharedChainInteriors(merge.graph);
  removeDoubledSides(merge.graph);
  std::vector<Coord> result = walkRing(merge);
  // Rings that meet may leave more than one ring (around a hole, touching at points, or
  // crossing where one of them has a sliver into the other); the walk then goes round one
  // of them only, which may be a hole's or a sliver's, or through a touching point into the
  // wrong ring. And where an input runs out and back along points closer than the tolerance
  // (a sliver), the graph takes the two sides for a shared chain and drops them, and the
  // one ring left cuts across, enclosing more or less than the inputs do together. Either
  // way a region would lose its outline. The union is then taken by polygon overlay, of
  // the rings as the graph placed their points (or as they stand: placed, a side shorter
  // than the tolerance is a point, and rings that share only such sides touch at points),
  // and its outer ring is the outline, unless the walk's ring encloses the same (then it
  // was the outline, with every point the overlay may leave out). Unions that do not come
  // out in one piece keep the walk's ring.
  if (meet) {
    const double inputs = enclosedArea(a) + enclosedArea(b), walked = enclosedArea(result);
    if (!isOneRing(merge.graph, result.size()) ||
        std::abs(walked - inputs) > kWalkedArea * inputs) {
      std::optional<std::vector<Coord>> outline = overlayOutline(merge.placed(a), merge.placed(b));
      if (!outline) outline = overlayOutline(a, b);
      if (outline && std::abs(enclosedArea(*outline) - walked) > kSameArea * walked)
        result = std::move(*outline);
    }
  }
  adjustPolygon(result);
  return result;
}

}  // namespace landweave
