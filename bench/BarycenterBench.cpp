// The "Barycenter" relaxation of a triangulated lattice pinned at its four corners (the
// hull vertices), every other node free: the hardest case for the solver, since the
// solution differs from the start positions over the whole lattice. Reports the run time
// and the heap growth of one relaxation.

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <memory>
#include <string>
#include <vector>

#include "host/Graph.h"
#include "host/Property.h"

namespace {

using syb::Coord;
using syb::node;

void BM_BarycenterLattice(benchmark::State& state) {
  const unsigned side = static_cast<unsigned>(state.range(0));
  std::unique_ptr<syb::Graph> g(syb::newGraph());
  std::vector<node> nodes;
  g->addNodes(side * side, &nodes);
  for (unsigned i = 0; i < side; ++i)
    for (unsigned j = 0; j < side; ++j) {
      const unsigned v = i * side + j;
      if (j + 1 < side) g->addEdge(nodes[v], nodes[v + 1]);
      if (i + 1 < side) g->addEdge(nodes[v], nodes[v + side]);
      if (i + 1 < side && j + 1 < side) g->addEdge(nodes[v], nodes[v + side + 1]);
    }
  auto* layout = g->getProperty<syb::LayoutProperty>("viewLayout");
  double heapGrowth = 0;
  for (auto _ : state) {
    state.PauseTiming();
    for (unsigned v = 0; v < side * side; ++v)
      layout->setNodeValue(nodes[v], Coord(float(v % side), float(v / side)));
    const double before = double(mallinfo2().uordblks + mallinfo2().hblkhd);
    state.ResumeTiming();
    std::string message;
    if (!g->applyPropertyAlgorithm("Barycenter", layout, message)) state.SkipWithError("failed");
    state.PauseTiming();
    const struct mallinfo2 after = mallinfo2();
    heapGrowth = std::max(heapGrowth, double(after.uordblks + after.hblkhd) - before);
    state.ResumeTiming();
  }
  state.counters["nodes"] = double(side) * side;
  state.counters["heap_left_MB"] = heapGrowth / 1e6;
}

BENCHMARK(BM_BarycenterLattice)
    ->Arg(1000)
    ->Arg(3163)
    ->Unit(benchmark::kSecond)
    ->Iterations(1)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
