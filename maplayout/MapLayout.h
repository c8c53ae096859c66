#pragma once
// The map layout algorithm: draws a rooted tree as a map of nested regions.
//
// Every leaf becomes a region whose area grows with its weight, every inner node the union
// of its children's regions; inner regions get a border band just inside their outline,
// regions with more than five polygon points a label path, and every region the normalised
// data the host's glyphs are drawn from. Results are node properties of the input graph.
//
// Parameters (read from the parameter set by name; nothing is declared to the host):
//
// | key              | type              | default               | meaning                      |
// |------------------|-------------------|-----------------------|------------------------------|
// | "discretisation" | int               | 100                   | how finely leaf weights turn |
// |                  |                   |                       | into shares; below 2 means 1 |
// | "leafsize"       | DoubleProperty*   | the graph's "size"    | leaf weights (null = absent) |
// | "cleanup"        | bool              | false                 | remove the grid and the      |
// |                  |                   |                       | working subgraphs at the end |
// | "glyphdata"      | bool              | true                  | write the eleven glyph-data  |
// |                  |                   |                       | properties ("viewPolygon-    |
// |                  |                   |                       | CoordsNormalized" and the    |
// |                  |                   |                       | others of GlyphData.h); with |
// |                  |                   |                       | false nothing else changes   |
// | "exactareas"     | bool              | false                 | deform the relaxed grid so   |
// |                  |                   |                       | that leaf areas are          |
// |                  |                   |                       | proportional to the weights  |
// | "minimumarea"    | double            | 0.01                  | with "exactareas", the least |
// |                  |                   |                       | area of a leaf, as a share   |
// |                  |                   |                       | of the mean leaf area        |
// | "bandlevels"     | int               | no limit              | only inner nodes at depth    |
// |                  |                   |                       | below this (root: 0) get a   |
// |                  |                   |                       | border ring and band; deeper |
// |                  |                   |                       | ones keep outline and label; |
// |                  |                   |                       | negative means no limit      |
//
// Without "exactareas" a leaf's area follows its weight only roughly: its number of grid
// cells grows with the weight (leaves under a hundredth of the heaviest get one cell at the
// default discretisation) and the relaxation makes cells of unequal size. Use it where the
// map's areas are read as quantities (sizes, counts, money); it costs an extra stage after
// the relaxation. Leaves lighter than "minimumarea" of the mean keep that much area so that
// they stay visible; their areas then overstate their weights. With "exactareas" the
// discretisation is raised where the heaviest leaf would get fewer than about two cells per
// mean leaf weight, so that the grid starts near the areas asked for.
//
// Every level of nesting puts one more band along a shared stretch of outline, so in a deep
// tree the bands take most of the map. "bandlevels" K keeps the bands of the top K levels
// only: the leaves then get the room the deeper bands took, and the regions below keep their
// outlines (merged from their children's after the relaxation) and labels, with empty
// "viewPolygonCoords2", "viewTriangles" and no glyph data of a band.
//
// One MapLayout serves one run. Conditions that make the layout impossible stop the run:
// the message is printed, everything the run added to the graph is removed and `run`
// returns false.

#include <map>
#include <string>
#include <vector>

#include "host/Algorithm.h"
#include "host/Elements.h"
#include "host/Graph.h"
#include "host/Property.h"
#include "host/Vector.h"
#include "maplayout/Parameters.h"
#include "maplayout/RingSplit.h"
#include "tools/PositionIndex.h"

namespace landweave {

class MapLayout : public syb::Algorithm {
 public:
  explicit MapLayout(const syb::PluginContext* context);
  ~MapLayout() override;

  std::string name() const override { return "Landweave"; }
  std::string group() const override { return "Tree"; }
  std::string author() const override { return "The Landweave developers"; }
  std::string date() const override { return "10/09/2010"; }
  std::string info() const override { return "Alpha"; }
  std::string release() const override { return "1.0"; }
  std::string sybraRelease() const override { return "5.3.0"; }

  bool run() override;
  bool check(std::string& errorMessage) override;

  // ---- The pipeline's stages, in order; `run` calls them one after the other. Each may
  // stop the run by throwing RunStopped (caught by `run` only). --------------------------
  //! Tree test, working subgraphs, parameters, share nodes, curve level, properties. False
  //! when the graph is not a tree.
  bool prepareTree();
  //! The curve and the first positions of all tree nodes.
  void placeLeaves();
  //! Stops the run when the tree nests deeper than single-precision positions can keep
  //! rings apart on this map (see NestingLimit.h).
  void refuseTooDeepNesting();
  //! The grid subgraph: sites, filler rings, Voronoi grid, trimming, cleaning, bends.
  void buildGrid();
  //! The first part of buildGrid: the tree sites enter the grid, the tree's edge orders are
  //! saved, the position index is built and the filler rings are added.
  void seedGrid();
  //! Leaf polygons, merged inner polygons, polygon check, border rings.
  void buildRegions();
  //! Hull closing, chords, relaxation.
  void finishGrid();
  //! The ring nodes back on the edges they split, at their fractions of them, and the grid
  //! embedded again: the relaxation alone would pull nested rings together.
  void settleRingNodes();
  //! With "exactareas": the relaxed grid deformed until every leaf's area is proportional
  //! to its weight, no grid triangle turned over.
  void equaliseLeafAreas();
  //! Border bands, relaxed polygons, centres and sizes; share nodes deleted.
  void finishRegions();
  //! With "cleanup" the grid removed first; then label paths, areas and centroids, glyph
  //! data unless "glyphdata" is false, and with "cleanup" the tree subgraph removed.
  void labelAndFinish();

  // ---- Phases (public so that each can be run alone on a hand-made graph) ----------------
  //! Places the leaves below n on consecutive curve points and every inner node at the mean
  //! of its children (post-order, children in host order).
  void geoDraw(syb::node n, syb::Graph* graph, syb::LayoutProperty* layout, int& counter);
  //! Surrounds every grid node with a ring of filler nodes on the curve's lattice, `rings`
  //! times over: one call with `rings` = k adds what k calls with 1 add, in the same order.
  void expandgrid(syb::Graph* grid, std::vector<syb::node>& addedNodes, unsigned rings = 1);
  //! Every leaf of `tree` gets its grid cell's corners as its region polygon.
  void leavesContourBuilding(syb::Graph* tree);
  //! The leaves the exact areas gave a ring inside their cells get that ring as their
  //! polygon, and no band: their cells, which their parents' unions are made of, are theirs
  //! no longer.
  void placeRingedLeaves();
  //! Every inner node below n gets the union of its children's polygons.
  void dfsMerging(syb::Graph* tree, syb::node n);
  //! Every inner node at a depth of "bandlevels" or more gets the union of its children's
  //! polygons, deepest first: after the relaxation, once the leaves' polygons are rebuilt.
  void mergeUnbandedRegions();
  //! Clears the selection marks of the leaf contour pass.
  void checkAllPolygons();
  //! Builds the border ring of every inner node below n at a depth under "bandlevels".
  void dfsExpand(syb::Graph* tree, syb::node n, double depth);
  //! Puts every ring node back at its fraction of the edge it split, between the relaxed
  //! positions of that edge's ends (see RingSplit).
  void placeRingNodes();
  //! Adds chords inside the grid's bounded faces until they are triangles.
  void triangulate();
  //! triangulate's passes over the nodes of `work` (ascending ids off the border) for a
  //! grid whose positions are all finite and whose nodes are all embedded.
  void triangulateEmbedded(std::vector<unsigned> work, const std::vector<char>& onBorder);
  //! Label paths of every region with more than five polygon points.
  void labelize();
  //! Removes the grid and the two working subgraphs from the input graph (the grid unless
  //! `removeGrid` took it already).
  void cleanup();
  //! Removes the grid's nodes outside the tree, with their edges, and the grid subgraph;
  //! the tree subgraph stays.
  void removeGrid();

  // Grid finishing steps, in the order the driver runs them.
  //! The Voronoi grid trimmed to the sites' box and cleaned; not embedded.
  void voronoiAndTrim();
  //! Splits the edges between the cells of two tree sites. `embedded` tells whether every
  //! grid node's edges are in the order computeEmbedding gives them; if not, the bends take
  //! the two sites in that order all the same, which needs finite positions.
  void addBends(bool embedded);
  void rebuildPositionIndex();
  void closeHull();
  void relaxGrid();
  //! Border bands, outer rings and the inner polygons rebuilt from the relaxed grid. The
  //! bands and rings are walked from the embedding, unless walkBorderBands() walked them
  //! already: those are used (and released), with the positions the grid has now.
  void buildBorderBands();
  //! Walks the border bands and fills the outer rings, keeping the bands for the next
  //! buildBorderBands(): for a stage that moves grid nodes in between and needs the rings.
  void walkBorderBands();
  //! Positions, sizes and shapes follow the region polygons.
  void computeCentersAndSizes();
  //! Signed areas and centroids of the region polygons.
  void computeAreasAndCentroids();

  //! The Gosper level chosen by prepareTree; the share nodes while they exist.
  unsigned curveLevelChosen() const { return level_; }
  const std::vector<syb::node>& shareNodes() const { return shareNodes_; }

  // ---- State shared by the phases --------------------------------------------------------
  // Each table is released after its last reader: the position index and the curve before
  // the relaxation, the rings once the border bands are built.
  PositionIndex positionIndex;
  std::vector<syb::Vec2f> curvePoints;
  std::map<syb::node, std::vector<syb::node>> borderRings;
  std::map<syb::node, std::vector<syb::node>> outerRings;
  //! The border bands walkBorderBands() kept, one per inner tree node in node order: their
  //! triangles' corners, three per triangle, whether each corner is on the border ring,
  //! and the notes of the walk.
  struct WalkedBand {
    std::vector<syb::node> corners;
    std::vector<bool> onRing;
    std::vector<const char*> notes;
  };
  std::vector<WalkedBand> walkedBands_;
  //! With "exactareas" and "bandlevels": the grid nodes around each leaf with share nodes
  //! below the band levels, as the area equaliser moved them; its polygon is read from
  //! them (see ExactAreas.cpp).
  std::map<syb::node, std::vector<syb::node>> mergedCycles_;
  //! With "exactareas": the polygons of the leaves that the equaliser gave a ring inside
  //! their cells (see CellRings.h), as it moved them.
  std::map<syb::node, std::vector<syb::Coord>> ringPolygons_;
  //! Every ring node made by dfsExpand, in creation order, with the edge it split.
  RingSplits ringSplits;
  syb::LayoutProperty* layout = nullptr;
  syb::CoordVectorProperty* polygonCoords = nullptr;
  syb::Graph* treeGraph = nullptr;
  syb::Graph* gridGraph = nullptr;

 private:
  //! The pipeline itself; `run` wraps it to undo a stopped run.
  bool runPipeline();
  //! Removes what a stopped run added: share nodes, grid nodes, working subgraphs.
  void undoStoppedRun();

  //! A leaf's cell after the relaxation, as its polygon's grid nodes, widened by the gaps
  //! that rings leave: see PolygonMerging.cpp.
  std::vector<syb::node> cellWithGaps(syb::node site) const;

  syb::node root_;
  Parameters parameters_;
  //! The edges the triangulation adds (its chords) have ids from here on.
  unsigned firstChord_ = 0;
  //! With "bandlevels": by node id, whether the node is a ring node; kept past the ring
  //! placement for the merge of the regions without a band.
  std::vector<bool> ringNode_;
  unsigned level_ = 3;
  std::vector<syb::node> shareNodes_;
  //! Every node's incident edges as they stood before the grid was built: one flat list,
  //! and per node id where its stretch starts and how long it is.
  std::vector<syb::edge> savedEdges_;
  std::vector<std::pair<std::size_t, unsigned>> savedEdgeRanges_;
};

}  // namespace landweave
