#pragma once
// Fitting a label into a region along its medial path: clearances of skeleton nodes, a
// straight box between two clearance circles, the best box over all pairs of path nodes,
// the best nearly straight run of the path, and the thinning of a run to its bends.
//
// Every function reads positions from the region graph's "viewLayout". A label of length L
// (bytes, at least 1) laid on a stretch of length len that offers the half-height h can use
// characters of size s = min(h, len / L); candidates are ranked by L * s^2.

#include <set>
#include <vector>

#include "host/Circle.h"
#include "host/Elements.h"
#include "host/Graph.h"
#include "host/Vector.h"

namespace landweave {

//! The outline nodes of a region graph, looked up by node id instead of in an ordered set:
//! every clearance measure asks it about each neighbour of a node.
class OutlineFlags {
 public:
  OutlineFlags() = default;
  explicit OutlineFlags(const std::set<syb::node>& outline);
  void insert(syb::node n);
  bool contains(syb::node n) const { return n.id < flags_.size() && flags_[n.id] != 0; }

 private:
  std::vector<char> flags_;
};

//! min(h, len / L) * min(h * L, len): the area the label covers at its largest fitting size.
double placementScore(double len, double halfHeight, double labelLength);

//! Distance from n to the nearest outline node joined to it by an edge of g, or -1 when no
//! neighbour of n is an outline node (also when n is not a node of g).
double minDist(syb::node n, syb::Graph* g, const std::set<syb::node>& outline);
double minDist(syb::node n, syb::Graph* g, const OutlineFlags& outline);

//! A straight box laid between the circles c1 and c2: its end points m1, m2 and its
//! half-height. Crossing circles give a box along the line of centres; when one circle holds
//! the other (or both have the same centre), the box is horizontal through the larger one's
//! centre. False for circles apart, with the outputs left untouched. Stops the run if the two
//! ends disagree on the half-height.
bool circleBox(const syb::Circle& c1, const syb::Circle& c2, syb::Vec2d& m1, syb::Vec2d& m2,
               double& halfHeight);

//! The best box between the clearance circles of two nodes of `path` (pairs i <= j, the j
//! loop leaving at the first pair without a box). The outputs are written only for a
//! candidate beating the best score so far, which starts at 0. Returns the best score; a path
//! node missing from g writes "CAAAAAAA" and returns 0.
double findPath5(syb::Graph* g, const std::vector<syb::node>& path,
                 const std::set<syb::node>& outline, double labelLength, syb::Vec2d& m1,
                 syb::Vec2d& m2, double& halfHeight);
double findPath5(syb::Graph* g, const std::vector<syb::node>& path, const OutlineFlags& outline,
                 double labelLength, syb::Vec2d& m1, syb::Vec2d& m2, double& halfHeight);

//! Cuts `path` into nearly straight runs of nearly even clearance, each starting at the last
//! node of the previous one (the last path node never joins a run), and returns the run of
//! the best score, written into `bestScore` (empty and 0 when none scores above 0). A path of
//! at most one node comes back as it is, `bestScore` untouched. Stops the run on two
//! coincident points.
std::vector<syb::node> pathCleaner2(syb::Graph* g, const std::vector<syb::node>& path,
                                    const std::set<syb::node>& outline, double labelLength,
                                    double& bestScore);
std::vector<syb::node> pathCleaner2(syb::Graph* g, const std::vector<syb::node>& path,
                                    const OutlineFlags& outline, double labelLength,
                                    double& bestScore);

//! The first node, the nodes where `run` bends noticeably and the last node. A run of fewer
//! than two nodes writes "INVALID PATH" and gives an empty result.
std::vector<syb::node> pathCleaner(syb::Graph* g, const std::vector<syb::node>& run);

}  // namespace landweave
