#pragma once
// Builds the Voronoi grid of a graph's placed nodes from their Delaunay triangulation.

#include "host/Graph.h"
#include "host/Vector.h"

namespace syb {

class VoronoiGridBuilder {
 public:
  //! Makes every node of `graph` a site: adds a Voronoi vertex node at the circumcentre of
  //! each Delaunay triangle, a spoke from each of its corners to it, and an edge between the
  //! vertex nodes of two triangles sharing a side. With `markTypes`, marks the new elements
  //! with "nodetype" 8 (everything else 0). Triangles whose circumcentre is not finite add
  //! nothing.
  static void computeVoronoiDiagram(Graph* graph, bool markTypes = true);

  //! Circumcentre of three points in the plane (z of the result is 0).
  static Coord getCenter(const Coord& p1, const Coord& p2, const Coord& p3);
};

}  // namespace syb
