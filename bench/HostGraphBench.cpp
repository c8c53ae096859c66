// The host graph against a plain adjacency array: a triangulated lattice of ten million
// nodes and thirty million edges, held once by a root graph with a clone subgraph and once
// by a std::vector<std::vector<unsigned>>. Measures the time to visit every node's
// neighbours, the time to read and write a position per node, and the memory of both.

#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

#include "host/Graph.h"
#include "host/Property.h"

namespace {

using syb::Coord;
using syb::Graph;
using syb::node;

// A node's number is its row times kWidth plus its column, so kWidth is also the step from a node
// to the one above it. The product stays far below the 32-bit limit, so unsigned numbers are
// enough.
constexpr unsigned kWidth = 3163;
constexpr unsigned kHeight = 3162;  // 10,001,406 nodes, 29,997,352 edges

//! Bytes the allocator has handed out and not taken back.
double heapBytes() {
  // Small blocks are counted in uordblks, while large ones that malloc maps straight from the
  // system appear only in hblkhd. The big arrays here are of the second kind, so leaving out
  // either term would lose much of the total.
  const struct mallinfo2 info = mallinfo2();
  return double(info.uordblks) + double(info.hblkhd);
}

double residentBytes() {
  long pages = 0, resident = 0;
  // The first two fields of statm are the total and the resident size, both in pages, hence the
  // multiplication by the page size below. If the file can't be opened or read, the result is 0.
  if (FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return double(resident) * double(sysconf(_SC_PAGESIZE));
}

struct Footprint {
  double heap = 0, resident = 0;
};

// The cost of `build` is the difference between readings taken before and after it. What it builds
// must therefore outlive the call, in storage its caller owns. Temporaries freed inside it drop
// out of the heap figure, but may still show in the resident one if the allocator keeps their
// pages.
template <typename Build>
Footprint measure(Build build) {
  const double heap = heapBytes(), resident = residentBytes();
  build();
  return {heapBytes() - heap, residentBytes() - resident};
}

//! Calls `join(a, b)` for every lattice edge: right, up and up-right neighbours.
template <typename Join>
void latticeEdges(Join join) {
  for (unsigned i = 0; i < kHeight; ++i)
    for (unsigned j = 0; j < kWidth; ++j) {
      // Each edge is reported once, from its lower-numbered end. Node 0 gives 0-1, 0-3163 and
      // 0-3164. The bounds checks matter at the last column, where v + 1 would wrap round to the
      // start of the next row, and at the last row, where v + kWidth would pass the last node.
      const unsigned v = i * kWidth + j;
      if (j + 1 < kWidth) join(v, v + 1);
      if (i + 1 < kHeight) join(v, v + kWidth);
      if (i + 1 < kHeight && j + 1 < kWidth) join(v, v + kWidth + 1);
    }
}

// Holds both forms of the same lattice side by side, with the memory each took to build. The
// pointers sub and layout are obtained from root and aren't deleted here, so they are to be used
// only while root lives.
struct World {
  std::vector<std::vector<unsigned>> adjacency;
  std::vector<Coord> positions;
  std::unique_ptr<Graph> root;
  Graph* sub = nullptr;
  syb::LayoutProperty* layout = nullptr;
  Footprint baselineMemory, graphMemory, baselineLayoutMemory, layoutMemory;
  unsigned long long darts = 0;

  World() {
    const unsigned count = kWidth * kHeight;
    baselineMemory = measure([&] {
      adjacency.resize(count);
      latticeEdges([&](unsigned a, unsigned b) {
        // The array form stores an edge at both its ends, as the graph's in-and-out neighbours
        // also show it from both ends. Without the second push the two would not visit the same
        // number of neighbours.
        adjacency[a].push_back(b);
        adjacency[b].push_back(a);
      });
    });
    baselineLayoutMemory = measure([&] { positions.assign(count, Coord()); });
    graphMemory = measure([&] {
      root.reset(syb::newGraph());
      // This list maps lattice numbers to graph nodes. It is freed before the second heap reading,
      // so it doesn't count towards the graph's heap figure.
      std::vector<node> nodes;
      root->addNodes(count, &nodes);
      latticeEdges([&](unsigned a, unsigned b) { root->addEdge(nodes[a], nodes[b]); });
      sub = root->addCloneSubGraph("clone", false, false);
    });
    layoutMemory = measure([&] {
      layout = root->getProperty<syb::LayoutProperty>("viewLayout");
      // Writing a value for every node makes the measurement cover a filled property rather than
      // one holding only its default.
      for (node n : root->nodes()) layout->setNodeValue(n, Coord(float(n.id), 0));
    });
    // An edge adds one entry to each of two lists, so this ends as twice the number of edges: the
    // count of neighbour visits in one full pass.
    for (const auto& list : adjacency) darts += list.size();
  }
};

// The first call builds the world and later calls return the same one, so the costly construction
// happens once. The benchmarks call this before their timing loop, which keeps it out of their
// times.
World& world() {
  static World instance;
  return instance;
}

void reportMemory(benchmark::State& state, const Footprint& memory) {
  state.counters["heap_MB"] = memory.heap / 1e6;
  state.counters["rss_MB"] = memory.resident / 1e6;
}

void perNeighbour(benchmark::State& state, unsigned long long visits) {
  // A rate divides the count by the elapsed seconds, and inverting it gives seconds per visit. For
  // example, 60 million visits in 0.6 s are reported as 10 ns.
  state.counters["per_neighbour"] =
      benchmark::Counter(double(visits) * double(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Summing the neighbour numbers makes the loop depend on every entry, and the caller hands the sum
// to DoNotOptimize, so the compiler can't drop the traversal.
unsigned long long baselineNeighbours(const World& w) {
  unsigned long long sum = 0;
  for (const auto& list : w.adjacency)
    for (unsigned m : list) sum += m;
  return sum;
}

unsigned long long iteratorNeighbours(const World& w) {
  unsigned long long sum = 0;
  // Walks the subgraph through getInOutNodes, wrapped by range for use in a loop. Apart from that
  // access path it does the same work as viewNeighbours, so a time difference between them comes
  // from the access.
  for (node n : w.sub->nodes())
    for (node m : syb::range(w.sub->getInOutNodes(n))) sum += m.id;
  return sum;
}

// Takes a plain graph pointer so that the same loop can run on the root and on the clone subgraph.
unsigned long long viewNeighbours(const Graph* g) {
  unsigned long long sum = 0;
  for (node n : g->nodes())
    for (node m : g->inOutNodes(n)) sum += m.id;
  return sum;
}

void BM_BaselineNeighbours(benchmark::State& state) {
  const World& w = world();
  for (auto _ : state) benchmark::DoNotOptimize(baselineNeighbours(w));
  perNeighbour(state, w.darts);
  reportMemory(state, w.baselineMemory);
}

void BM_SubgraphNeighboursIterator(benchmark::State& state) {
  const World& w = world();
  for (auto _ : state) benchmark::DoNotOptimize(iteratorNeighbours(w));
  perNeighbour(state, w.darts);
  reportMemory(state, w.graphMemory);
}

void BM_SubgraphNeighboursView(benchmark::State& state) {
  const World& w = world();
  for (auto _ : state) benchmark::DoNotOptimize(viewNeighbours(w.sub));
  perNeighbour(state, w.darts);
  reportMemory(state, w.graphMemory);
}

void BM_RootNeighboursView(benchmark::State& state) {
  const World& w = world();
  for (auto _ : state) benchmark::DoNotOptimize(viewNeighbours(w.root.get()));
  perNeighbour(state, w.darts);
  reportMemory(state, w.graphMemory);
}

void BM_BaselineLayoutReadWrite(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    // This changes the shared world for good, one step per iteration. The neighbour benchmarks
    // never read positions, so the order in which the benchmarks run doesn't affect their sums.
    for (Coord& c : w.positions) c.x += 1;
    benchmark::DoNotOptimize(w.positions.data());
  }
  state.counters["per_node"] =
      benchmark::Counter(double(w.positions.size()) * double(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  reportMemory(state, w.baselineLayoutMemory);
}

void BM_LayoutReadWrite(benchmark::State& state) {
  World& w = world();
  for (auto _ : state) {
    for (node n : w.sub->nodes()) {
      // The value is copied out, changed and stored again, so each node costs one read and one
      // write through the property. The nodes come from the subgraph although the property was
      // obtained from the root.
      Coord c = w.layout->getNodeValue(n);
      c.x += 1;
      w.layout->setNodeValue(n, c);
    }
    // Makes the compiler treat the stored values as visible elsewhere, so the writes must really
    // happen in each iteration.
    benchmark::ClobberMemory();
  }
  state.counters["per_node"] =
      benchmark::Counter(double(w.sub->numberOfNodes()) * double(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  reportMemory(state, w.layoutMemory);
}

//! The targets side by side in one pass: time ratios to the baseline (best of three runs)
//! and the memory ratio.
void BM_Ratios(benchmark::State& state) {
  const World& w = world();
  auto best = [](auto run) {
    // Starts above any real duration, so the first run always replaces it. Taking the minimum
    // rather than the mean keeps one disturbed run from shifting the ratio.
    double fastest = 1e300;
    for (int k = 0; k < 3; ++k) {
      const auto start = std::chrono::steady_clock::now();
      benchmark::DoNotOptimize(run());
      fastest = std::min(
          fastest, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return fastest;
  };
  double baseline = 0, iterator = 0, view = 0;
  for (auto _ : state) {
    baseline = best([&] { return baselineNeighbours(w); });
    iterator = best([&] { return iteratorNeighbours(w); });
    view = best([&] { return viewNeighbours(w.sub); });
  }
  // Both ratios share the baseline as divisor: 1 means as fast as the plain array and 2 means
  // twice as slow.
  state.counters["iterator_time_ratio"] = iterator / baseline;
  state.counters["view_time_ratio"] = view / baseline;
  state.counters["heap_ratio"] = w.graphMemory.heap / w.baselineMemory.heap;
  state.counters["rss_ratio"] = w.graphMemory.resident / w.baselineMemory.resident;
}

BENCHMARK(BM_BaselineNeighbours)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubgraphNeighboursIterator)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SubgraphNeighboursView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RootNeighboursView)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BaselineLayoutReadWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LayoutReadWrite)->Unit(benchmark::kMillisecond);
// One iteration already holds nine full traversals, three for each way of access, so it isn't
// repeated.
BENCHMARK(BM_Ratios)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
