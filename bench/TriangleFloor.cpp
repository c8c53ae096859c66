// The floor of the map's cost: one bare Triangle call on N random points (fixed seed).
// Prints the seconds it took. Above the most sites one call can take, it times a call on that
// many and scales the time by n log n, printing "extrapolated" after the seconds.

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "grid/Delaunay.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: TriangleFloor POINTS\n");
    return 2;
  }
  const long wanted = std::strtol(argv[1], nullptr, 10);
  const long count = std::min(wanted, static_cast<long>(syb::kMostTriangleSites));
  std::mt19937 random(20240601);
  std::uniform_real_distribution<float> coordinate(0.0f, 1000.0f);
  std::vector<syb::Coord> points;
  points.reserve(static_cast<std::size_t>(count));
  for (long i = 0; i < count; ++i) points.emplace_back(coordinate(random), coordinate(random), 0);
  std::vector<std::array<unsigned, 3>> triangles;
  const auto start = std::chrono::steady_clock::now();
  syb::runTriangle(points, triangles);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (count == wanted) {
    std::printf("%.3f\n", seconds);
  } else {
    const double scale = (static_cast<double>(wanted) * std::log(static_cast<double>(wanted))) /
                         (static_cast<double>(count) * std::log(static_cast<double>(count)));
    std::printf("%.3f extrapolated\n", seconds * scale);
  }
  return triangles.empty() ? 1 : 0;
}
