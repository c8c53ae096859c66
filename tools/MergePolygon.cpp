#include "tools/MergePolygon.h"

#include <cstddef>
#include <map>
#include <vector>

#include "host/Elements.h"
#include "host/VectorGraph.h"
#include "tools/AdjustPolygon.h"

namespace landweave {

using syb::Coord;
using syb::edge;
using syb::node;
using syb::VectorGraph;

namespace {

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
  void addRing(const std::vector<Coord>& ring) {
    if (ring.empty()) return;
    const node first = nodeAt(ring[0]);
    node previous = first;
    for (std::size_t i = 1; i <= ring.size(); ++i) {
      const node current = i < ring.size() ? nodeAt(ring[i]) : first;
      graph.addEdge(previous, current);
      previous = current;
    }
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
  merge.addRing(b);
  removeSharedChainInteriors(merge.graph);
  removeDoubledSides(merge.graph);
  std::vector<Coord> result = walkRing(merge);
  adjustPolygon(result);
  return result;
}

}  // namespace landweave
