// The "Barycenter" layout: a barycentric (Tutte) relaxation of a drawing.
//
// The nodes on the convex hull of the positions keep them: the hull vertices that
// `convexHull` returns, and any node standing exactly on one of them (a node inside a hull
// side is no vertex and moves). So does every node of a connected component that holds no
// hull node. Every other node moves to the mean of its neighbours' positions, each incident
// edge counting once (parallel edges count as often as they occur, loops not at all). The
// positions are solved as one sparse linear system: the graph Laplacian restricted to the
// moving nodes, which is symmetric positive definite since each moving node reaches a fixed
// one. x and y are solved; z is left alone.
//
// The solve (RelaxationSolve) is exact to the precision positions are stored in: every
// moved position ends within 1e-4 of its local edge length of the exact solution. It is
// warm-started from the current positions and may use several threads; the result is the
// same for any number of them.
//
// The result property is both the input and the output: positions are read from it and
// written back to it.

#include <algorithm>
#include <climits>
#include <cstdint>
#include <string>
#include <vector>

#include "host/AggregationMultigrid.h"
#include "host/Algorithm.h"
#include "host/FilteredHull.h"
#include "host/Graph.h"
#include "host/GraphLaplacian.h"
#include "host/HeapTrim.h"
#include "host/PluginLister.h"
#include "host/Property.h"
#include "host/RelaxationSolver.h"
#include "host/Threads.h"

namespace syb {

namespace {

constexpr std::size_t kNodesPerThread = 50000;

//! Empties a table and hands its storage back (assigning `{}` to a vector keeps its
//! capacity).
template <typename Table>
void releaseStorage(Table& table) {
  Table().swap(table);
}

//! Exact lexicographic order of plane positions, to find the nodes standing on a hull vertex.
bool lessXY(const Coord& a, const Coord& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

//! Every node's neighbours in the graph, read from its incidence once: per node id, the
//! other end of each of its edges other than loops, in adjacency order. The graph's lists
//! are walked in place (each slot an edge, its membership and its ends: a cache miss or
//! more per slot), so they are read here over threads and everything after reads this.
struct NeighbourSpan {
  std::uint32_t first = 0;
  std::uint32_t count = 0;
};
struct NeighbourTable {
  //! Per node id: its neighbours are entry[first] to entry[first + count - 1].
  std::vector<NeighbourSpan> span;
  std::vector<std::uint32_t> entry;
};

NeighbourTable readNeighbours(const Graph* g) {
  NeighbourTable table;
  const std::size_t bound = g->nodeIdBound();
  table.span.resize(bound);
  const int threads = threadsFor(bound, kNodesPerThread);
  // Room for each node's whole list in the root, of which the graph's edges are some; the
  // gaps are never read.
#pragma omp parallel for num_threads(threads) schedule(static)
  for (std::size_t id = 0; id < bound; ++id) {
    const node n(static_cast<unsigned>(id));
    table.span[id].count = g->isElement(n) ? std::uint32_t(g->rootAdjacency(n).size()) : 0;
  }
  std::uint32_t total = 0;
  for (NeighbourSpan& s : table.span) {
    s.first = total;
    total += s.count;
  }
  table.entry.resize(total);
#pragma omp parallel for num_threads(threads) schedule(dynamic, 4096)
  for (std::size_t id = 0; id < bound; ++id) {
    NeighbourSpan& s = table.span[id];
    if (s.count == 0) continue;
    const node n(static_cast<unsigned>(id));
    std::uint32_t k = s.first;
    for (node m : g->inOutNodes(n))
      if (m != n) table.entry[k++] = m.id;
    s.count = k - s.first;
  }
  return table;
}

//! The unknowns and the fixed nodes they are coupled to.
struct Numbering {
  //! The moving nodes, the unknowns in their order: breadth first from the hull nodes, so
  //! that neighbours get near numbers.
  std::vector<std::uint32_t> moving;
  //! The nodes on the hull, each a fixed slot.
  std::vector<node> anchors;
  //! Per node id: its unknown, or kAnchor | its slot for a hull node, or kNone.
  std::vector<std::uint32_t> index;
  static constexpr std::uint32_t kNone = UINT32_MAX;
  static constexpr std::uint32_t kAnchor = 0x80000000u;
};

//! The nodes on the hull (standing exactly on one of its vertices, duplicates included).
std::vector<node> hullNodes(Graph* g, const LayoutProperty& layout) {
  std::vector<node> anchors;
  std::vector<Coord> corners;
  const std::vector<node>& nodes = g->nodes();
  std::vector<Coord> points(nodes.size());
#pragma omp parallel for num_threads(threadsFor(nodes.size(), kNodesPerThread)) schedule(static)
  for (std::size_t i = 0; i < nodes.size(); ++i) points[i] = layout.getNodeValue(nodes[i]);
  for (unsigned index : filteredConvexHull(points)) corners.push_back(points[index]);
  std::sort(corners.begin(), corners.end(), lessXY);
  // A node on a hull vertex is never strictly inside the hull's extreme polygon; the
  // search is cheap anyway.
  std::vector<char> onCorner(nodes.size(), 0);
#pragma omp parallel for num_threads(threadsFor(nodes.size(), kNodesPerThread)) schedule(static)
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    auto it = std::lower_bound(corners.begin(), corners.end(), points[i], lessXY);
    onCorner[i] = it != corners.end() && it->x == points[i].x && it->y == points[i].y;
  }
  for (std::size_t i = 0; i < nodes.size(); ++i)
    if (onCorner[i]) anchors.push_back(nodes[i]);
  return anchors;
}

//! The hull nodes hold their component; every node reached from them moves, the components
//! holding none stay. Breadth first from the anchors in their order, each node's neighbours
//! in adjacency order; the list of unknowns is the queue.
Numbering numberNodes(const NeighbourTable& table, std::vector<node> anchors) {
  Numbering result;
  result.anchors = std::move(anchors);
  result.index.assign(table.span.size(), Numbering::kNone);
  for (std::size_t k = 0; k < result.anchors.size(); ++k)
    result.index[result.anchors[k].id] = Numbering::kAnchor | std::uint32_t(k);
  std::vector<std::uint32_t>& moving = result.moving;
  std::uint32_t* index = result.index.data();
  const NeighbourSpan* span = table.span.data();
  const std::uint32_t* entry = table.entry.data();
  // Room for every node at once: growing by copies would leave the old blocks as holes.
  moving.reserve(table.span.size());
  const auto visit = [&](std::uint32_t n) {
    const NeighbourSpan s = span[n];
    for (std::uint32_t k = s.first; k < s.first + s.count; ++k) {
      const std::uint32_t m = entry[k];
      if (index[m] != Numbering::kNone) continue;
      index[m] = std::uint32_t(moving.size());
      moving.push_back(m);
    }
  };
  for (node a : result.anchors) visit(a.id);
  // The queue runs far ahead of its head: the lists of the nodes a few places on, and
  // the spans of those further on, are fetched while this one is read.
  constexpr std::size_t kListsAhead = 8, kSpansAhead = 16;
  for (std::size_t head = 0; head < moving.size(); ++head) {
    if (head + kSpansAhead < moving.size()) __builtin_prefetch(span + moving[head + kSpansAhead]);
    if (head + kListsAhead < moving.size()) {
      const NeighbourSpan& ahead = span[moving[head + kListsAhead]];
      __builtin_prefetch(entry + ahead.first);
      for (std::uint32_t k = ahead.first; k < ahead.first + ahead.count; k += 16)
        __builtin_prefetch(entry + k);
    }
    visit(moving[head]);
  }
  return result;
}

//! Row i: one column per neighbour of moving[i] in the table (its edges other than loops,
//! in adjacency order). Rows are filled independently, so the split over threads decides
//! nothing.
GraphLaplacian assemble(const NeighbourTable& table, const Numbering& numbering) {
  GraphLaplacian l;
  l.size = static_cast<int>(numbering.moving.size());
  l.fixedSlots = static_cast<int>(numbering.anchors.size());
  const std::vector<std::uint32_t>& moving = numbering.moving;
  l.start.resize(moving.size() + 1);
  l.start[0] = 0;
  for (std::size_t i = 0; i < moving.size(); ++i)
    l.start[i + 1] = l.start[i] + table.span[moving[i]].count;
  l.column.resize(l.start.back());
  const std::uint32_t slotBase = std::uint32_t(l.size);
#pragma omp parallel for num_threads(threadsFor(moving.size(), kNodesPerThread)) schedule(dynamic, 4096)
  for (std::size_t i = 0; i < moving.size(); ++i) {
    const NeighbourSpan s = table.span[moving[i]];
    std::uint32_t k = l.start[i];
    for (std::uint32_t e = s.first; e < s.first + s.count; ++e) {
      const std::uint32_t index = numbering.index[table.entry[e]];
      l.column[k++] = std::int32_t(
          index & Numbering::kAnchor ? slotBase + (index & ~Numbering::kAnchor) : index);
    }
  }
  return l;
}

class Barycenter final : public PropertyAlgorithm {
 public:
  explicit Barycenter(const PluginContext* context) : PropertyAlgorithm(context) {}

  std::string name() const override { return "Barycenter"; }
  std::string group() const override { return "Layout"; }
  std::string author() const override { return "Landweave"; }
  std::string date() const override { return "2024"; }
  std::string info() const override {
    return "Moves every node not on the convex hull to the barycenter of its neighbours.";
  }
  std::string release() const override { return "1.0"; }
  std::string sybraRelease() const override { return "1.0"; }
  std::string category() const override { return "Layout"; }

  bool check(std::string& errorMessage) override {
    if (!dynamic_cast<LayoutProperty*>(result)) {
      errorMessage = "the result of Barycenter must be a layout property";
      return false;
    }
    return true;
  }

  bool run() override {
    auto* layout = dynamic_cast<LayoutProperty*>(result);
    if (!layout || !graph) return false;
    // What the phases before left free at the end of the threads' arenas goes before the
    // relaxation's tables come.
    trimHeap();
    std::vector<node> anchors = hullNodes(graph, *layout);
    // The node list was the last thing read whole; where it is only a cache of the id
    // order it goes, so as not to sit beside the solver's tables.
    graph->compactStorage();
    NeighbourTable table = readNeighbours(graph);
    Numbering numbering = numberNodes(table, std::move(anchors));
    if (numbering.moving.empty()) return true;
    GraphLaplacian laplacian = assemble(table, numbering);
    releaseStorage(table.entry);
    releaseStorage(table.span);
    releaseStorage(numbering.index);

    // Aggregates of the finest level as runs of rows: the unknowns renumbered once.
    AggregateRuns runs = AggregationMultigrid::aggregateOrder(laplacian);
    laplacian = compactRenumbered(laplacian, runs.order);
    std::vector<node> moving(numbering.moving.size());
#pragma omp parallel for num_threads(threadsFor(moving.size(), kNodesPerThread)) schedule(static)
    for (std::size_t r = 0; r < moving.size(); ++r) moving[r] = node(numbering.moving[runs.order[r]]);
    releaseStorage(numbering.moving);
    releaseStorage(runs.order);

    std::vector<Double2> x(std::size_t(laplacian.columns()));
#pragma omp parallel for num_threads(threadsFor(moving.size(), kNodesPerThread)) schedule(static)
    for (std::size_t i = 0; i < moving.size(); ++i) {
      const Coord& p = layout->getNodeValue(moving[i]);
      x[i] = {p.x, p.y};
    }
    for (std::size_t k = 0; k < numbering.anchors.size(); ++k) {
      const Coord& p = layout->getNodeValue(numbering.anchors[k]);
      x[moving.size() + k] = {p.x, p.y};
    }
    int iterations = 0;
    if (!RelaxationSolve::solve(laplacian, std::move(runs.first), x, iterations)) return false;
    laplacian = {};
    for (std::size_t i = 0; i < moving.size(); ++i) {
      Coord p = layout->getNodeValue(moving[i]);
      p.x = static_cast<float>(x[i][0]);
      p.y = static_cast<float>(x[i][1]);
      layout->setNodeValue(moving[i], p);
    }
    return true;
  }
};

class BarycenterFactory final : public FactoryInterface {
 public:
  BarycenterFactory() { PluginLister::registerPlugin(this); }
  Algorithm* createPluginObject(PluginContext* context) override { return new Barycenter(context); }
};

BarycenterFactory registration;

}  // namespace

}  // namespace syb
