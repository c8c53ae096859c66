#pragma once
// The Gosper curve (flowsnake): a space-filling curve whose points lie on a triangular
// lattice. Leaves laid out along it in tree order end up next to each other in the plane.

#include <complex>
#include <utility>
#include <vector>

#include "host/Elements.h"
#include "host/Graph.h"
#include "host/Vector.h"
#include "tools/PositionIndex.h"

namespace landweave {

//! Builds the curve as a graph of distinct points and curve segments, then walks that graph
//! from its first point to read the points in curve order.
class GosperCurve {
 public:
  //! Starts with empty point maps; `graph` receives the curve, `points` the walk.
  GosperCurve(syb::Graph* graph, std::vector<syb::Vec2f>& points);

  //! Replaces the content of `points` with the 7^level + 1 points of the curve of that
  //! level, normalised so that the first segment has length 2 and then sheared onto the
  //! frame of the curve's first points. The level must be at least 1: level 0 (a single
  //! segment, nothing to normalise by) asserts in debug builds and leaves `points` empty
  //! otherwise.
  static void createCurve(unsigned level, std::vector<syb::Vec2f>& points);

  //! Adds the curve of depth n from a to b to the curve graph: 7^n segments as edges, in
  //! curve-building order, and every distinct end point (rounded to float, compared with
  //! FLOAT_ERROR) as one node, made when the point first occurs.
  void createCurveCPP(const std::complex<double>& a, const std::complex<double>& b, unsigned n);

  //! Writes the points of the curve graph into the output vector, in the order of a walk
  //! from `start` that always moves to the first neighbour not yet visited. The output holds
  //! one slot per node of the graph; slots the walk does not reach keep (0, 0).
  void curveReindexing(syb::node start);

 private:
  //! Segments of one createCurveCPP call, handed to the graph when the recursion is done.
  struct Pending {
    std::vector<std::pair<syb::node, syb::node>> segments;
  };

  void addSegments(const std::complex<double>& a, const std::complex<double>& b, unsigned n,
                   Pending& pending);
  //! The node of point p, made (and entered in both point tables) when p is new.
  syb::node nodeOf(const syb::Vec2f& p);

  //! The point of each curve node, by node id.
  std::vector<syb::Vec2f> pointOfId_;
  PositionIndex pointToNode_;
  std::vector<syb::Vec2f>& points_;
  syb::Graph* graph_;
};

}  // namespace landweave
