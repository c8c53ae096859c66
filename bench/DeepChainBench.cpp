// The whole plug-in on a chain of single-child nodes ending in one leaf, unfolded: every
// level nests one more ring into the leaf's one cell. The time per level should stay flat
// as the chain deepens, and a chain too deep for the map's precision (a million levels)
// should be refused at once rather than run for ever.

#include <benchmark/benchmark.h>

#include <iostream>
#include <memory>
#include <sstream>

#include "bench/Silence.h"
#include "host/DataSet.h"
#include "host/Property.h"
#include "maplayout/MapLayout.h"

namespace {

using landweave::bench::Silence;

std::unique_ptr<syb::Graph> chain(unsigned length) {
  std::unique_ptr<syb::Graph> g(syb::newGraph());
  g->addNodes(length);
  const std::vector<syb::node> nodes = g->nodes();
  for (unsigned i = 1; i < length; ++i) g->addEdge(nodes[i - 1], nodes[i]);
  return g;
}

void DeepChain(benchmark::State& state) {
  const unsigned length = static_cast<unsigned>(state.range(0));
  bool mapped = false;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<syb::Graph> g = chain(length);
    syb::DataSet parameters;
    parameters.set("cleanup", true);
    syb::PluginContext context;
    context.graph = g.get();
    context.dataSet = &parameters;
    landweave::MapLayout layout(&context);
    Silence silence;
    state.ResumeTiming();
    mapped = layout.run();
  }
  state.counters["mapped"] = mapped;
  state.counters["per_level"] =
      benchmark::Counter(double(length), benchmark::Counter::kIsIterationInvariantRate |
                                             benchmark::Counter::kInvert);
}

}  // namespace

BENCHMARK(DeepChain)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(50000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);
BENCHMARK_MAIN();
