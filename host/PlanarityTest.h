#pragma once
// Whether the current cyclic edge orders of a graph describe a planar map.

namespace syb {

class Graph;

class PlanarityTest {
 public:
  //! True when the rotation system given by g's cyclic orders (g->incidentEdges(n) for every
  //! node n) is a planar map: every connected component, traced face by face, satisfies
  //! V - E + F = 2 (an isolated node is a component with one face). Loops and parallel
  //! edges are allowed. O(n + m), no recursion.
  //!
  //! Faces are traced with this convention: a dart is an edge taken in one direction, and
  //! after arriving at v along edge e the face leaves v along the edge that follows e in v's
  //! cyclic order (wrapping around). Following the preceding edge instead traces the same
  //! faces backwards, so the count does not depend on the choice.
  static bool isPlanarEmbedding(const Graph* g);
};

}  // namespace syb
