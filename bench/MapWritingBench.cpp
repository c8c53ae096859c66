// The command's own work around the layout on a real tree: reading it, building its graph,
// collecting the map off the laid-out graph, placing the picture's labels and writing each
// output. The tree is LANDWEAVE_BENCH_TREE (a CSV such as bench/random-tree.py writes; default
// the bundled world population), laid out once with the plug-in from
// LANDWEAVE_PLUGIN_PATH (default build/plugins); the outputs go into a stream that only
// counts bytes, so that the disk is not measured.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <ostream>
#include <streambuf>
#include <string>

#include "Silence.h"
#include "app/ChainFolding.h"
#include "app/GeoJsonWriter.h"
#include "app/GraphBuilder.h"
#include "app/HtmlWriter.h"
#include "app/LabelPlacement.h"
#include "app/LayoutRun.h"
#include "app/MapDataBuilder.h"
#include "app/PngWriter.h"
#include "app/SvgWriter.h"
#include "app/TreeReader.h"

namespace {

using namespace landweave;

std::string setting(const char* name, const std::string& fallback) {
  const char* value = std::getenv(name);
  return value && *value ? value : fallback;
}

std::string treePath() {
  return setting("LANDWEAVE_BENCH_TREE",
                 std::string(LANDWEAVE_SOURCE_DIR) + "/examples/world-population.csv");
}

TreeData readFolded() { return foldChains(readTree(treePath(), ReadOptions{})); }

struct LaidOut {
  TreeData tree;
  LaidOutTree layout;
  MapData map;
};

const LaidOut& laidOut() {
  static const LaidOut result = [] {
    LaidOut made;
    made.tree = readFolded();
    LayoutRequest request;
    request.pluginFolder = setting("LANDWEAVE_PLUGIN_PATH", LANDWEAVE_BINARY_DIR "/plugins");
    request.cleanup = true;
    request.glyphData = true;
    const bench::Silence quiet;
    made.layout = runLayout(made.tree, request, nullptr);
    made.map = buildMapData(made.tree, made.layout.built);
    return made;
  }();
  return result;
}

//! Counts what is written and keeps none of it.
class CountingBuffer : public std::streambuf {
 public:
  std::size_t count = 0;

 protected:
  int_type overflow(int_type c) override {
    if (c != traits_type::eof()) ++count;
    return traits_type::not_eof(c);
  }
  std::streamsize xsputn(const char*, std::streamsize n) override {
    count += static_cast<std::size_t>(n);
    return n;
  }
};

template <typename Write>
void measureWriting(benchmark::State& state, Write&& write) {
  const MapData& map = laidOut().map;
  std::size_t bytes = 0;
  for (auto _ : state) {
    CountingBuffer buffer;
    std::ostream out(&buffer);
    write(map, out);
    bytes = buffer.count;
  }
  state.counters["MB"] = double(bytes) / 1e6;
  state.counters["regions"] = double(map.regions.size());
}

void ReadTree(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(readFolded().records.data());
}
BENCHMARK(ReadTree)->Unit(benchmark::kMillisecond);

void BuildGraph(benchmark::State& state) {
  const TreeData& tree = laidOut().tree;
  for (auto _ : state) benchmark::DoNotOptimize(buildGraph(tree).graph.get());
}
BENCHMARK(BuildGraph)->Unit(benchmark::kMillisecond);

void CollectMap(benchmark::State& state) {
  const LaidOut& made = laidOut();
  for (auto _ : state)
    benchmark::DoNotOptimize(buildMapData(made.tree, made.layout.built).regions.data());
}
BENCHMARK(CollectMap)->Unit(benchmark::kMillisecond);

void PlaceLabels(benchmark::State& state) {
  const MapData& map = laidOut().map;
  const MapFrame frame(map);
  const TextMeasure measure;
  LabelPlacementOptions options;
  options.minFontSize = 7 * frame.width / 1600;
  for (auto _ : state) {
    const LabelPlan plan = placeLabels(map, frame, measure, options);
    state.counters["drawn"] = double(plan.tally.drawn);
  }
}
BENCHMARK(PlaceLabels)->Unit(benchmark::kMillisecond);

void WriteGeoJson(benchmark::State& state) {
  measureWriting(state, [](const MapData& map, std::ostream& out) { writeGeoJson(map, out); });
}
BENCHMARK(WriteGeoJson)->Unit(benchmark::kMillisecond);

void WriteSvg(benchmark::State& state) {
  measureWriting(state, [](const MapData& map, std::ostream& out) { writeSvg(map, out); });
}
BENCHMARK(WriteSvg)->Unit(benchmark::kMillisecond);

void WritePng(benchmark::State& state) {
  measureWriting(state, [](const MapData& map, std::ostream& out) { writePng(map, out); });
}
BENCHMARK(WritePng)->Unit(benchmark::kMillisecond);

void WriteHtml(benchmark::State& state) {
  measureWriting(state, [](const MapData& map, std::ostream& out) { writeHtml(map, out); });
}
BENCHMARK(WriteHtml)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
