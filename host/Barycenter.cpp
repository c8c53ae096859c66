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

#include <Eigen/Sparse>
#include <algorithm>
#include <climits>
#include <cmath>
#include <string>
#include <vector>

#include "host/Algorithm.h"
#include "host/ConvexHull.h"
#include "host/Graph.h"
#include "host/PluginLister.h"
#include "host/Property.h"
#include "host/RelaxationSolver.h"
#include "host/Threads.h"

namespace syb {

namespace {

//! Exact lexicographic order of plane positions, to find the nodes standing on a hull vertex.
bool lessXY(const Coord& a, const Coord& b) { return a.x < b.x || (a.x == b.x && a.y < b.y); }

//! Per node id: true for the nodes that keep their position.
std::vector<char> fixedNodes(const Graph* g, const LayoutProperty& layout) {
  const std::vector<node>& nodes = g->nodes();
  std::vector<Coord> points;
  points.reserve(nodes.size());
  for (node n : nodes) points.push_back(layout.getNodeValue(n));
  std::vector<Coord> corners;
  for (unsigned index : convexHull(points)) corners.push_back(points[index]);
  std::sort(corners.begin(), corners.end(), lessXY);

  // A node standing exactly on a hull vertex is on the hull, duplicates included.
  std::vector<char> fixed(g->nodeIdBound(), 0);
  for (std::size_t i = 0; i < nodes.size(); ++i) {
    auto it = std::lower_bound(corners.begin(), corners.end(), points[i], lessXY);
    if (it != corners.end() && it->x == points[i].x && it->y == points[i].y) fixed[nodes[i].id] = 1;
  }

  // Components without a fixed node have nothing to hold them: they keep their positions.
  std::vector<char> reached(g->nodeIdBound(), 0);
  std::vector<node> component;
  for (node start : nodes) {
    if (reached[start.id]) continue;
    component.assign(1, start);
    reached[start.id] = 1;
    bool anchored = false;
    for (std::size_t head = 0; head < component.size(); ++head) {
      const node n = component[head];
      anchored = anchored || fixed[n.id];
      for (node m : g->inOutNodes(n)) {
        if (reached[m.id]) continue;
        reached[m.id] = 1;
        component.push_back(m);
      }
    }
    if (!anchored)
      for (node n : component) fixed[n.id] = 1;
  }
  return fixed;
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
    const std::vector<node>& nodes = graph->nodes();
    const std::vector<char> fixed = fixedNodes(graph, *layout);

    // Unknowns: the moving nodes, numbered in node order.
    std::vector<unsigned> unknown(graph->nodeIdBound(), UINT_MAX);
    std::vector<node> moving;
    for (node n : nodes)
      if (!fixed[n.id]) {
        unknown[n.id] = static_cast<unsigned>(moving.size());
        moving.push_back(n);
      }
    if (moving.empty()) return true;
    const Eigen::Index size = static_cast<Eigen::Index>(moving.size());

    // Row of node n: deg(n) x_n - sum of moving neighbours = sum of fixed neighbours. The
    // matrix is symmetric, so column n is row n; it is filled column by column in place,
    // without the list of entries and the transposed copy an assembly from triplets needs
    // (together twice the matrix).
    Eigen::MatrixX2d rhs = Eigen::MatrixX2d::Zero(size, 2);
    Eigen::MatrixX2d guess(size, 2);
    // The fixed neighbours' positions of each moving node, for its local edge length.
    std::vector<Eigen::Index> fixedStart(static_cast<std::size_t>(size) + 1, 0);
    std::vector<Eigen::Vector2d> fixedAt;
    std::vector<unsigned> neighbours;
    //! The moving neighbours of moving node n, ascending, each once per edge to it.
    const auto movingNeighbours = [&](node n) {
      neighbours.clear();
      for (node m : graph->inOutNodes(n))
        if (m != n && !fixed[m.id]) neighbours.push_back(unknown[m.id]);
      std::sort(neighbours.begin(), neighbours.end());
    };
    Eigen::VectorXi columnSizes(size);
    for (Eigen::Index column = 0; column < size; ++column) {
      movingNeighbours(moving[column]);
      const auto distinct = std::unique(neighbours.begin(), neighbours.end()) - neighbours.begin();
      columnSizes[column] = static_cast<int>(distinct) + 1;
    }
    Eigen::SparseMatrix<double> laplacian(size, size);
    laplacian.reserve(columnSizes);
    for (Eigen::Index column = 0; column < size; ++column) {
      const node n = moving[column];
      unsigned degree = 0;
      for (node m : graph->inOutNodes(n)) {
        if (m == n) continue;  // a loop pulls nowhere
        ++degree;
        if (fixed[m.id]) {
          const Coord& p = layout->getNodeValue(m);
          rhs(column, 0) += p.x;
          rhs(column, 1) += p.y;
          fixedAt.emplace_back(p.x, p.y);
        }
      }
      fixedStart[static_cast<std::size_t>(column) + 1] = static_cast<Eigen::Index>(fixedAt.size());
      movingNeighbours(n);
      bool diagonalDone = false;
      for (std::size_t k = 0; k < neighbours.size();) {
        const unsigned row = neighbours[k];
        std::size_t end = k;
        while (end < neighbours.size() && neighbours[end] == row) ++end;
        if (!diagonalDone && row > column) {
          laplacian.insert(column, column) = double(degree);
          diagonalDone = true;
        }
        laplacian.insert(row, column) = -double(end - k);
        k = end;
      }
      if (!diagonalDone) laplacian.insert(column, column) = double(degree);
      const Coord& p = layout->getNodeValue(n);
      guess(column, 0) = p.x;
      guess(column, 1) = p.y;
    }
    laplacian.makeCompressed();

    // The mean length of each moving node's edges, its moving neighbours read from the
    // matrix (an entry -k for k edges), its fixed ones from their list.
    const auto localLengths = [&](const Eigen::MatrixX2d& at) {
      Eigen::VectorXd lengths(size);
      const int* outer = laplacian.outerIndexPtr();
      const int* inner = laplacian.innerIndexPtr();
      const double* values = laplacian.valuePtr();
#pragma omp parallel for num_threads(threadCount()) schedule(static, 1024) if (size > 250000)
      for (Eigen::Index i = 0; i < size; ++i) {
        double total = 0, degree = 0;
        for (int k = outer[i]; k < outer[i + 1]; ++k) {
          if (inner[k] == i) {
            degree = values[k];
            continue;
          }
          total += -values[k] * (at.row(inner[k]) - at.row(i)).norm();
        }
        const auto begin = static_cast<std::size_t>(fixedStart[static_cast<std::size_t>(i)]);
        const auto end = static_cast<std::size_t>(fixedStart[static_cast<std::size_t>(i) + 1]);
        for (std::size_t k = begin; k < end; ++k)
          total += (fixedAt[k] - at.row(i).transpose()).norm();
        lengths[i] = degree > 0 ? total / degree : 0.0;
      }
      return lengths;
    };
    Eigen::MatrixX2d solution = guess;
    int iterations = 0;
    if (!RelaxationSolve::solve(laplacian, rhs, localLengths, solution, iterations)) return false;

    for (Eigen::Index row = 0; row < size; ++row) {
      Coord p = layout->getNodeValue(moving[row]);
      p.x = static_cast<float>(solution(row, 0));
      p.y = static_cast<float>(solution(row, 1));
      layout->setNodeValue(moving[row], p);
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
