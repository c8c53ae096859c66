// The grid phase alone (filler rings, Voronoi grid through Triangle, trimming, cleaning,
// bends, embedding) on a star of N leaves, beside one bare Triangle call on the same sites,
// and the curve the leaves are placed on, by level (7 for 100k leaves, 8 for a million).

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <iostream>
#include <memory>
#include <sstream>

#include "grid/Delaunay.h"
#include "bench/Silence.h"
#include "host/DataSet.h"
#include "host/Property.h"
#include "maplayout/MapLayout.h"
#include "oracle/GosperCurve.h"

namespace {

long residentKiB() {
  long pages = 0, resident = 0;
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return resident * 4;
}

using landweave::bench::Silence;

std::unique_ptr<syb::Graph> star(unsigned leaves) {
  std::unique_ptr<syb::Graph> g(syb::newGraph());
  const syb::node root = g->addNode();
  for (unsigned i = 0; i < leaves; ++i) g->addEdge(root, g->addNode());
  return g;
}

void GridPhase(benchmark::State& state) {
  const unsigned sites = static_cast<unsigned>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<syb::Graph> g = star(sites);
    syb::PluginContext context;
    context.graph = g.get();
    landweave::MapLayout layout(&context);
    Silence silence;
    layout.prepareTree();
    layout.placeLeaves();
    const long before = residentKiB();
    state.ResumeTiming();
    layout.buildGrid();
    state.PauseTiming();
    state.counters["grid_nodes"] = layout.gridGraph->numberOfNodes();
    state.counters["grid_edges"] = layout.gridGraph->numberOfEdges();
    state.counters["rss_growth_MiB"] = double(residentKiB() - before) / 1024;
    state.ResumeTiming();
  }
}

void BareTriangle(benchmark::State& state) {
  const unsigned sites = static_cast<unsigned>(state.range(0));
  // The same sites as the grid phase: the tree's leaves on the curve.
  std::unique_ptr<syb::Graph> g = star(sites);
  syb::PluginContext context;
  context.graph = g.get();
  landweave::MapLayout layout(&context);
  std::vector<syb::Coord> points;
  {
    Silence silence;
    layout.prepareTree();
    layout.placeLeaves();
  }
  for (syb::node n : g->nodes())
    if (g->outdeg(n) == 0) points.push_back(layout.layout->getNodeValue(n));
  for (auto _ : state) {
    std::vector<std::array<unsigned, 3>> triangles;
    syb::runTriangle(points, triangles);
    benchmark::DoNotOptimize(triangles.data());
  }
}

void Curve(benchmark::State& state) {
  const auto level = static_cast<unsigned>(state.range(0));
  std::vector<syb::Vec2f> points;
  for (auto _ : state) {
    landweave::GosperCurve::createCurve(level, points);
    benchmark::DoNotOptimize(points.data());
  }
  state.counters["points"] = static_cast<double>(points.size());
}

}  // namespace

BENCHMARK(Curve)->Arg(7)->Arg(8)->Unit(benchmark::kMillisecond);
BENCHMARK(GridPhase)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BareTriangle)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK_MAIN();
