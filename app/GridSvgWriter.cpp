/*
 * Draws a layout's grid as an SVG picture. A first walk over the grid nodes finds the bounding box
 * and the lowest id of a Voronoi vertex; the edges then go out as one path, and a second walk
 * sorts the nodes into kinds by id range and nodetype. Each kind becomes a coloured group of
 * circles. Without a grid or a layout, only the white background is drawn.
 */
#include "app/GridSvgWriter.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>

#include "host/BoundingBox.h"
#include "host/Property.h"

namespace landweave {

namespace {

// The values index kColours and kNames, so all three must keep the same order; KindCount sizes the
// arrays.
enum Kind { TreeSite, Filler, VoronoiVertex, Bend, RingNode, KindCount };

constexpr std::array<const char*, KindCount> kColours = {"#d62728", "#7f7f7f", "#1f77b4",
                                                         "#2ca02c", "#ff7f0e"};
constexpr std::array<const char*, KindCount> kNames = {"tree sites", "filler nodes",
                                                       "Voronoi vertex nodes", "bend nodes",
                                                       "border ring nodes"};

}  // namespace

void writeGridSvg(std::ostream& out, const syb::Graph* graph, const GridIdRanges& ranges) {
  const auto& children = graph->subGraphs();
  const syb::Graph* grid = children.size() >= 2 ? children[1] : nullptr;
  const auto* layout = dynamic_cast<const syb::LayoutProperty*>(graph->getProperty("viewLayout"));
  const auto* nodetype =
      grid ? dynamic_cast<const syb::DoubleProperty*>(grid->getProperty("nodetype")) : nullptr;

  syb::BoundingBox box;
  // Stays at the maximum when no vertex is found, and every grid-phase node then counts as a
  // filler.
  unsigned firstVertex = UINT_MAX;
  if (grid && layout) {
    for (syb::node n : grid->nodes()) {
      box.expand(layout->getNodeValue(n));
      if (nodetype && nodetype->getNodeValue(n) == 8) firstVertex = std::min(firstVertex, n.id);
    }
  }
  if (!box.isValid()) box = syb::BoundingBox(syb::Coord(0, 0, 0), syb::Coord(1, 1, 0));
  // The lower bound keeps a grid of no width from causing a division by zero in the picture's
  // height.
  const double width = std::max<double>(box.width(), 1e-6);
  const double height = std::max<double>(box.height(), 1e-6);
  const double margin = 0.02 * std::max(width, height);
  const double radius = 0.002 * std::max(width, height);

  // SVG's y axis points down, so the group below flips y and the view starts at the negated top: y
  // from 0 to 100 with margin 2 starts at -102 and is 104 high.
  out << "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"" << box.min.x - margin << ' '
      << -(box.max.y + margin) << ' ' << width + 2 * margin << ' ' << height + 2 * margin
      << "\" width=\"1600\" height=\"" << std::lround(1600 * (height + 2 * margin) / (width + 2 * margin))
      << "\">\n<rect x=\"" << box.min.x - margin << "\" y=\"" << -(box.max.y + margin)
      << "\" width=\"" << width + 2 * margin << "\" height=\"" << height + 2 * margin
      << "\" fill=\"white\"/>\n<g transform=\"scale(1,-1)\">\n";
  if (grid && layout) {
    out << "<path fill=\"none\" stroke=\"#999\" stroke-width=\"" << radius / 2 << "\" d=\"";
    for (syb::edge e : grid->edges()) {
      const syb::Coord& a = layout->getNodeValue(grid->source(e));
      const syb::Coord& b = layout->getNodeValue(grid->target(e));
      out << 'M' << a.x << ' ' << a.y << 'L' << b.x << ' ' << b.y;
    }
    out << "\"/>\n";
    std::array<std::vector<syb::node>, KindCount> byKind;
    for (syb::node n : grid->nodes()) {
      Kind kind = TreeSite;
      // The ring range is tested first and so wins over the nodetype; a node that meets no test
      // stays a tree site.
      if (n.id >= ranges.ringsFrom && n.id < ranges.ringsTo) {
        kind = RingNode;
      } else if (nodetype && nodetype->getNodeValue(n) == 8) {
        kind = VoronoiVertex;
      } else if (n.id >= ranges.fillersFrom && n.id < ranges.gridTo) {
        // With fillersFrom 10, gridTo 40 and a first vertex at 25, node 12 is a filler and node
        // 30, unless a vertex, a bend.
        kind = n.id < firstVertex ? Filler : Bend;
      }
      byKind[kind].push_back(n);
    }
    for (int kind = 0; kind < KindCount; ++kind) {
      out << "<g fill=\"" << kColours[kind] << "\"><title>" << kNames[kind] << "</title>\n";
      for (syb::node n : byKind[kind]) {
        const syb::Coord& p = layout->getNodeValue(n);
        out << "<circle cx=\"" << p.x << "\" cy=\"" << p.y << "\" r=\"" << radius << "\"/>\n";
      }
      out << "</g>\n";
    }
  }
  out << "</g>\n</svg>\n";
}

}  // namespace landweave
