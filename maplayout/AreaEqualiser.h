#pragma once
// Moves the nodes of a plane triangle mesh until a set of regions, each a closed cycle of
// mesh nodes, have the areas asked of them, without turning any triangle over.
//
// Each iteration is a Gauss-Newton step of smallest norm: with J the derivatives of the
// region areas by the free nodes' positions and r the area each region lacks, the
// boundary nodes move by Jt mu where (J Jt) mu = r. J Jt couples the regions that share
// boundary nodes, like a graph Laplacian over the regions, so one solve spreads a region's
// growth over the whole map, the way a density-equalising flow would, but at the mesh's
// own resolution. Nodes inside a region follow the best affine map of its boundary's
// motion; nodes on no region's boundary are then smoothed towards the mean of their
// neighbours; then the whole motion is blended a little (damped smoothing of every node),
// so that boundaries that share no node but face each other across a thin band of
// triangles move together, and scaled to meet the area changes asked for. Every boundary
// node is also pulled a little towards the midpoint of its neighbours along the boundary,
// which the area step alone leaves ragged: a ragged boundary is long, its region far from
// compact, and the next step makes up the area the pull costs (harder on the boundaries of
// regions that must shrink several times over, which can only shrink from their rims and
// would be drawn out into thin wedges); every other node is pulled
// towards the centre of its neighbours, which costs no region area and gives back their
// shape to the triangles the steps squeeze. Finally every
// triangle is checked: where a triangle would shrink below a fraction of its area or turn
// over, the motion of its corners is halved, round after round, and stopped at last; so no
// step can flip a triangle.
//
// Polishing steps may follow the iterations: the same steps, each also corrected region by
// region with a second solve, so that the regions keep their shares while the pulls round
// them off. In them a node where three or more walls meet is pulled as in a froth, by every
// wall alike whatever its length, so that a small region at a junction of big ones rounds
// off instead of being pressed into a wedge by their long walls. And a node that the guard
// held back to a small part of its step has no say in the areas in the next step: the
// solve leaves it out, and it is only pulled towards the centre of its neighbours, out of
// the slivers that would hold it back again and again; what that costs the regions is asked
// of their other nodes. (The iterations before keep every node's step: there the areas are
// far off, and on the largest maps no polishing follows them. So do the last quarter of the
// polishing steps, which bring back to their shares the regions whose nodes sat out.) The
// last polishing step pulls nothing: it only meets the areas, region by region, so that the
// pulls of the step before do not leave the regions up to a few hundredths off.
//
// The regions are held to their shares: each step asks of a region its target's share of
// the area all the regions cover at that moment. A region that cannot reach its target
// (its triangles hold it back) then costs only its own error, not a small one for every
// other region.
//
// The work on nodes, triangles and regions is spread over threads (syb::threadCount())
// only where every result has one writer and no sum depends on the split: averaging reads
// the motions before the sweep, the guard judges each triangle and holds back each node on
// its own. So the result is the same for any thread count.

#include <array>
#include <vector>

#include "host/Vector.h"

namespace landweave {

//! The mesh the equaliser moves. Positions are kept at single precision (the values the
//! layout property stores), so that the guard checks exactly what is written.
struct AreaMesh {
  std::vector<syb::Vec2d> positions;
  //! Nodes that never move (the mesh's outer boundary, which keeps the total area).
  std::vector<char> fixed;
  //! Triangles of node indices, counter-clockwise with positive area at the start.
  std::vector<std::array<unsigned, 3>> triangles;
  //! Neighbours of node v: adjacency[adjacencyStart[v] .. adjacencyStart[v + 1]).
  std::vector<unsigned> adjacencyStart;
  std::vector<unsigned> adjacency;
  //! The triangles at node v: trianglesAround[trianglesAroundStart[v] .. [v + 1]); filled by
  //! indexTrianglesAround (guardedMove does so when they do not fit the mesh).
  std::vector<std::size_t> trianglesAroundStart;
  std::vector<unsigned> trianglesAround;
};

struct AreaRegion {
  //! The boundary, in either orientation; a node may appear more than once.
  std::vector<unsigned> cycle;
  //! Nodes strictly inside that follow the boundary's motion; no two regions share one.
  std::vector<unsigned> inside;
  //! The area asked for (positive).
  double target = 0;
};

struct AreaSettings {
  unsigned maxIterations = 20;
  //! Steps taken once the iterations stop. Each still asks every region for its share (and
  //! corrects its motion region by region so that the linearised changes meet it), and its
  //! pulls straighten the boundaries further: step by step the regions round off like the
  //! cells of a foam, whose walls are as short as the areas allow, and the areas come closer
  //! to their shares. The last one only meets the areas.
  unsigned polishSteps = 0;
  //! The iterations stop when every region's relative area error (against its share) is at
  //! most `tolerance`;
  //! or when the mean error is at most `meanTolerance` and no more than `outlierShare` of
  //! the regions are off by more than `regionTolerance`; or when the mean error stops
  //! falling.
  double tolerance = 2e-3;
  double meanTolerance = 0.017;
  double regionTolerance = 0.04;
  double outlierShare = 0.05;
  //! A step may shrink a triangle to no less than this fraction of its area.
  double minTriangleRatio = 0.2;
  //! Smoothing sweeps over the nodes on no region's boundary after each step.
  unsigned smoothingSweeps = 2;
  //! Sweeps of damped smoothing over all free nodes, after which the step is rescaled.
  unsigned blendSweeps = 4;
  //! How far each step pulls every boundary node towards the midpoint of its neighbours
  //! along its cycle, as a share of the way (0 leaves the boundaries as the area step
  //! makes them: ragged, and the regions less compact).
  double boundarySmoothing = 0.4;
  //! The same pull in the polishing steps, stronger: the areas are met by then, and each
  //! step's correction keeps them so while the pull rounds the regions off further.
  double polishingSmoothing = 0.6;
  //! The same pull for the regions that must shrink to a sixteenth of their area or less
  //! (between a quarter and a sixteenth, a blend of the two by the log of the ratio).
  double shrinkingSmoothing = 1.0;
  //! How far each step pulls every free node on no boundary towards the centre of its
  //! neighbours, as a share of the way.
  double interiorSmoothing = 0.8;
  //! How far a node that the guard held to an eighth of its last polishing step or less is
  //! pulled towards the centre of its neighbours in the next one, instead of any other
  //! motion, as a share of the way. Its triangles have been squeezed into slivers that
  //! would hold it back step after step, and with it the regions whose areas it carries;
  //! the pull gives them back their shape, and the other nodes make up the area it costs.
  //! 0: such nodes are asked for their steps as any other.
  double heldSmoothing = 0.5;
};

struct AreaReport {
  unsigned iterations = 0;  //!< every step, the polishing steps included
  double meanError = 0;     //!< mean of |area - target| / target over the regions
  double maxError = 0;
};

//! The positive area of a region's cycle when it runs counter-clockwise, negative otherwise.
double signedArea(const std::vector<syb::Vec2d>& positions, const std::vector<unsigned>& cycle);

//! Lists the triangles at every node.
void indexTrianglesAround(AreaMesh& mesh);

//! Moves every node v to positions[v] + s_v * delta[v] (rounded to single precision), with
//! the largest s_v among 1, 1/2, 1/4, ... and finally 0 that keeps every triangle at no less
//! than `minRatio` of its area before the move. Returns the number of nodes whose motion was
//! cut.
std::size_t guardedMove(AreaMesh& mesh, const std::vector<syb::Vec2d>& delta, double minRatio);

//! Iterates until every region is within the tolerance of its share or the iterations run
//! out, then takes the polishing steps. The same result for any thread count.
AreaReport equaliseAreas(AreaMesh& mesh, const std::vector<AreaRegion>& regions,
                         const AreaSettings& settings = {});

}  // namespace landweave
