// Label placement and the whole SVG picture on a synthetic map of N square leaves: blocks of
// 10 x 10 leaves form the inner regions, blocks of those the top regions. Every region has a
// label path across its middle. A second argument sets the minimum label size in drawing
// units: 7 px at 1600 px is 4.55; smaller minimums let nearly every leaf try its label.

#include <benchmark/benchmark.h>

#include <cmath>
#include <sstream>
#include <string>

#include "app/LabelPlacement.h"
#include "app/SvgWriter.h"

namespace {

using landweave::MapData;
using landweave::MapPoint;
using landweave::MapRegion;

std::string nameOf(std::size_t index) {
  static const char* const syllables[] = {"ka", "lo", "mir", "sen", "ta", "vu", "dor", "ri"};
  std::string name;
  for (std::size_t k = index * 2654435761u % 97 % 4 + 1, n = index; k > 0; --k, n /= 8)
    name += syllables[n % 8];
  name[0] = static_cast<char>(name[0] - 'a' + 'A');
  return name;
}

MapRegion square(std::size_t index, int parent, int depth, bool leaf, double x, double y,
                 double side) {
  MapRegion region;
  region.id = std::to_string(index);
  region.name = nameOf(index);
  region.parent = parent;
  region.depth = depth;
  region.leaf = leaf;
  region.area = side * side;
  region.weight = side * side;
  region.polygon = {{x, y}, {x, y + side}, {x + side, y + side}, {x + side, y}};
  region.labelPath = {{x + 0.1 * side, y + side / 2}, {x + 0.9 * side, y + side / 2}};
  region.labelSizes = {side / 2, side / 2};
  return region;
}

//! About `leaves` unit squares in blocks of 10 x 10 under blocks of 100 x 100 under a root.
MapData syntheticMap(std::size_t leaves) {
  const std::size_t side =
      std::max<std::size_t>(100, std::size_t(std::sqrt(double(leaves))) / 100 * 100);
  MapData map;
  map.regions.push_back(square(0, -1, 0, false, 0, 0, double(side)));
  for (std::size_t ty = 0; ty < side; ty += 100) {
    for (std::size_t tx = 0; tx < side; tx += 100) {
      const int top = int(map.regions.size());
      map.regions.push_back(square(map.regions.size(), 0, 1, false, double(tx), double(ty), 100));
      for (std::size_t by = ty; by < ty + 100; by += 10) {
        for (std::size_t bx = tx; bx < tx + 100; bx += 10) {
          const int block = int(map.regions.size());
          map.regions.push_back(
              square(map.regions.size(), top, 2, false, double(bx), double(by), 10));
          for (std::size_t y = by; y < by + 10; ++y)
            for (std::size_t x = bx; x < bx + 10; ++x)
              map.regions.push_back(
                  square(map.regions.size(), block, 3, true, double(x), double(y), 1));
        }
      }
    }
  }
  return map;
}

void PlaceLabels(benchmark::State& state) {
  const MapData map = syntheticMap(std::size_t(state.range(0)));
  const landweave::MapFrame frame(map);
  const landweave::TextMeasure measure;
  landweave::LabelPlacementOptions options;
  options.minFontSize = double(state.range(1)) / 100;
  landweave::LabelTally tally;
  for (auto _ : state) {
    const landweave::LabelPlan plan = landweave::placeLabels(map, frame, measure, options);
    tally = plan.tally;
    benchmark::DoNotOptimize(plan.labels.data());
  }
  state.counters["regions"] = double(map.regions.size());
  state.counters["drawn"] = double(tally.drawn);
  state.counters["dropped"] = double(tally.dropped);
}
BENCHMARK(PlaceLabels)
    ->Args({10000, 455})
    ->Args({10000, 100})
    ->Args({100000, 455})
    ->Args({100000, 50})
    ->Unit(benchmark::kMillisecond);

void WriteSvg(benchmark::State& state) {
  const MapData map = syntheticMap(std::size_t(state.range(0)));
  for (auto _ : state) {
    std::ostringstream out;
    benchmark::DoNotOptimize(landweave::writeSvg(map, out));
  }
  state.counters["regions"] = double(map.regions.size());
}
BENCHMARK(WriteSvg)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
