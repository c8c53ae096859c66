#include "grid/Delaunay.h"

#include <cstdlib>
#include <cstring>
#include <cfenv>
#include <algorithm>
#include <cmath>
#include <mutex>
#include <shared_mutex>
#include <stdexcept>
#include <string>

// Triangle's header declares its interface for the precision it was built with; the Debian
// library is built with double. The header sets these itself and wraps its declarations in
// extern "C"; defining them first (identically) keeps us right with a header that does not.
extern "C" {
#define REAL double
#define VOID void
#define ANSI_DECLARATORS
#include <triangle.h>
}

namespace syb {
namespace {

//! Puts the floating-point state back as it was when it goes out of scope. Triangle sets the
//! x87 control word for its exact arithmetic and leaves it set: lower precision, and the
//! invalid-operation and division-by-zero traps unmasked, so that any later long double
//! arithmetic in the process (the host's, a scripting runtime's) would die of SIGFPE. The
//! environment restores the traps and rounding; the control word itself, on x87, the rest.
class FloatingPointState {
 public:
  FloatingPointState() {
    std::fegetenv(&environment_);
#if defined(__x86_64__) || defined(__i386__)
    __asm__ volatile("fnstcw %0" : "=m"(controlWord_));
#endif
  }
  ~FloatingPointState() {
    std::fesetenv(&environment_);
#if defined(__x86_64__) || defined(__i386__)
    __asm__ volatile("fldcw %0" : : "m"(controlWord_));
#endif
  }
  FloatingPointState(const FloatingPointState&) = delete;
  FloatingPointState& operator=(const FloatingPointState&) = delete;

 private:
  std::fenv_t environment_;
  unsigned short controlWord_ = 0;
};

// Null arrays and zero counts everywhere; the caller fills what it hands over.
triangulateio emptyRecord() {
  triangulateio record;
  std::memset(&record, 0, sizeof record);
  return record;
}

//! Releases one array that Triangle allocated with malloc.
template <typename T>
void release(T*& array) {
  if (array != nullptr) {
    std::free(array);
    array = nullptr;
  }
}

//! True when every site has the x and y of the first. Triangle recurses without end on
//! such input instead of reporting it, so it must never see it.
bool allAtOnePosition(const std::vector<Coord>& sites) {
  const Coord& first = sites.front();
  for (const Coord& site : sites) {
    if (site.x != first.x || site.y != first.y) return false;
  }
  return true;
}

//! True when every coordinate is finite and no two sites have the same x and y.
bool distinctFinitePositions(const std::vector<double>& points) {
  const std::size_t n = points.size() / 2;
  std::vector<std::pair<double, double>> sorted(n);
  for (std::size_t i = 0; i < n; ++i) {
    const double x = points[2 * i];
    const double y = points[2 * i + 1];
    if (!std::isfinite(x) || !std::isfinite(y)) return false;
    sorted[i] = {x, y};
  }
  std::sort(sorted.begin(), sorted.end());
  // Sorted as pairs, equal positions are neighbours (0.0 and -0.0 compare equal, as they
  // do in Triangle).
  return std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end();
}

// Triangle's state outside the record it is handed: the error bounds of its exact
// arithmetic, which every call sets to the same values, and the seed of its pseudo-random
// numbers, which every call sets to 1 and then draws from for the pivots of its sorts. The
// pivots only decide the order of sites that compare equal, that is, of sites at the same
// position: which of them it keeps. For sites at distinct finite positions the result is
// the same whatever the numbers drawn, so such calls may run together (they share the
// lock); a call with sites at one position, or with a coordinate that is not finite, must
// draw the sequence a call alone draws, and runs alone.
std::shared_mutex& triangleState() {
  static std::shared_mutex state;
  return state;
}

void triangulateLocked(char* switches, triangulateio* in, triangulateio* out,
                       triangulateio* voronoi, bool alone) {
  const FloatingPointState saved;
  if (alone) {
    const std::unique_lock<std::shared_mutex> lock(triangleState());
    triangulate(switches, in, out, voronoi);
  } else {
    const std::shared_lock<std::shared_mutex> lock(triangleState());
    triangulate(switches, in, out, voronoi);
  }
}

}  // namespace

void copyToTriangleList(const int* list, int count,
                        std::vector<std::array<unsigned, 3>>& triangles) {
  if (count <= 0) return;
  triangles.reserve(triangles.size() + static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    const int* corners = list + 3 * static_cast<std::ptrdiff_t>(k);
    triangles.push_back({static_cast<unsigned>(corners[0]), static_cast<unsigned>(corners[1]),
                         static_cast<unsigned>(corners[2])});
  }
}

void cleanupTriangle(triangulateio& record) {
  release(record.pointlist);
  release(record.pointattributelist);
  release(record.pointmarkerlist);
  release(record.trianglelist);
  release(record.triangleattributelist);
  release(record.trianglearealist);
  release(record.neighborlist);
  release(record.segmentlist);
  release(record.segmentmarkerlist);
  release(record.holelist);
  release(record.regionlist);
  release(record.edgelist);
  release(record.edgemarkerlist);
  release(record.normlist);
}

void requireOneTriangleCall(std::size_t sites) {
  if (sites <= kMostTriangleSites) return;
  throw std::length_error("the grid has " + std::to_string(sites) +
                          " sites and one Delaunay triangulation takes at most " +
                          std::to_string(kMostTriangleSites));
}

void runTriangle(const std::vector<Coord>& sites, std::vector<std::array<unsigned, 3>>& triangles,
                 std::vector<std::array<int, 3>>* neighbours) {
  const std::size_t n = sites.size();
  requireOneTriangleCall(n);
  if (n < 3 || allAtOnePosition(sites)) return;

  // The input's point array is ours; Triangle only reads it.
  std::vector<double> points(2 * n);
  for (std::size_t i = 0; i < n; ++i) {
    points[2 * i] = static_cast<double>(sites[i].x);
    points[2 * i + 1] = static_cast<double>(sites[i].y);
  }

  triangulateio in = emptyRecord();
  in.pointlist = points.data();
  in.numberofpoints = static_cast<int>(n);
  in.numberofpointattributes = 0;
  in.pointmarkerlist = nullptr;
  in.numberoftriangleattributes = 0;

  triangulateio out = emptyRecord();
  triangulateio voronoi = emptyRecord();

  // z: indices from 0; Q: quiet; P: no output segments; B: no boundary markers; n: the
  // neighbour list, which changes nothing else. Triangle takes its switches as a mutable
  // string.
  char switches[] = "zQPBn";
  if (!neighbours) switches[4] = '\0';
  triangulateLocked(switches, &in, &out, &voronoi, !distinctFinitePositions(points));

  copyToTriangleList(out.trianglelist, out.numberoftriangles, triangles);
  if (neighbours && out.numberoftriangles > 0) {
    neighbours->reserve(neighbours->size() + static_cast<std::size_t>(out.numberoftriangles));
    for (int k = 0; k < out.numberoftriangles; ++k) {
      const int* across = out.neighborlist + 3 * static_cast<std::ptrdiff_t>(k);
      neighbours->push_back({across[0], across[1], across[2]});
    }
  }

  cleanupTriangle(out);
  cleanupTriangle(voronoi);
}

}  // namespace syb
