// The floor of every grid benchmark: one bare Delaunay triangulation through Triangle of
// uniformly random sites, including the copy of the result into the triangle list.

#include <benchmark/benchmark.h>

#include <array>
#include <random>
#include <vector>

#include "grid/Delaunay.h"

namespace {

std::vector<syb::Coord> randomSites(std::size_t count) {
  std::mt19937 rng(20240601);
  std::uniform_real_distribution<float> u(0.0f, 1000.0f);
  std::vector<syb::Coord> sites;
  sites.reserve(count);
  for (std::size_t i = 0; i < count; ++i) sites.emplace_back(u(rng), u(rng));
  return sites;
}

void BM_RunTriangle(benchmark::State& state) {
  const std::vector<syb::Coord> sites = randomSites(static_cast<std::size_t>(state.range(0)));
  std::size_t triangleCount = 0;
  for (auto _ : state) {
    std::vector<std::array<unsigned, 3>> triangles;
    syb::runTriangle(sites, triangles);
    triangleCount = triangles.size();
    benchmark::DoNotOptimize(triangles.data());
  }
  state.counters["triangles"] = static_cast<double>(triangleCount);
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RunTriangle)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
