#include "maplayout/AreaEqualiser.h"

#include <omp.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <limits>
#include <optional>

#include "host/Threads.h"

namespace landweave {

using syb::Vec2d;

namespace {

//! Sweeps of halving before a node's motion is stopped outright.
constexpr unsigned kHalvings = 12;
//! The conjugate-gradient solve stops at this relative residual, or after kSolveSteps.
constexpr double kSolveTolerance = 1e-5;
constexpr unsigned kSolveSteps = 400;
//! A step that lowers the mean error by less than this share of it makes no progress.
constexpr double kProgress = 0.02;
//! Iterations without progress after which the equaliser gives up.
constexpr unsigned kStalledIterations = 5;
//! Added to the diagonal, relative to it, so that regions whose boundaries move together
//! (two regions with one boundary) still give a solvable system.
constexpr double kRegularisation = 1e-9;
//! The most a region's area may be asked to change in one step, relative to it.
constexpr double kStepChange = 0.3;
//! A node whose polishing step the guard cut to this share or less sits in slivers: in the
//! next one it is only pulled out of them. Only the first kHeldShare of the polishing steps
//! do so, so that in the last ones every node takes its part in meeting the areas again.
constexpr double kHeldScale = 1.0 / 8;
constexpr double kHeldShare = 0.75;
//! Loops over nodes and triangles go to threads in pieces of at least this many, loops
//! over regions or matrix rows in pieces of at least kRegionsPerThread.
constexpr std::size_t kNodesPerThread = 20000;
constexpr std::size_t kRegionsPerThread = 2000;

double cross(const Vec2d& a, const Vec2d& b) { return a.x * b.y - a.y * b.x; }

double triangleArea(const Vec2d& a, const Vec2d& b, const Vec2d& c) {
  return 0.5 * cross(b - a, c - a);
}

//! The position rounded to single precision, the values the layout property stores. The
//! rounding goes through memory: in the guard's loops the optimised build was seen to keep
//! the double value instead, so that the guard checked positions other than those written,
//! and a sliver that the write rounded over came out turned over.
Vec2d toSingle(const Vec2d& p) {
  volatile float x = static_cast<float>(p.x), y = static_cast<float>(p.y);
  return {static_cast<double>(x), static_cast<double>(y)};
}

int threadsForNodes(std::size_t n) { return syb::threadsFor(n, kNodesPerThread); }
int threadsForRegions(std::size_t n) { return syb::threadsFor(n, kRegionsPerThread); }

//! The derivatives of every region's area by the positions of its free boundary nodes, one
//! entry per cycle position, and the same entries listed per node. Which entries there are
//! depends on the cycles only; their values are taken again at every step.
struct Gradients {
  std::vector<unsigned> region;  //!< per entry
  std::vector<unsigned> node;    //!< per entry
  std::vector<unsigned> position;  //!< per entry: its place in the region's cycle
  std::vector<Vec2d> value;      //!< per entry
  std::vector<std::size_t> regionStart;  //!< entries of region k: [regionStart[k], ..[k+1])
  std::vector<std::size_t> nodeStart;    //!< per node, into byNode
  std::vector<std::size_t> byNode;       //!< entry indices grouped by node
};

Gradients gradientEntries(const AreaMesh& mesh, const std::vector<AreaRegion>& regions) {
  Gradients g;
  g.regionStart.assign(regions.size() + 1, 0);
  for (std::size_t k = 0; k < regions.size(); ++k) {
    const std::vector<unsigned>& cycle = regions[k].cycle;
    for (std::size_t i = 0; cycle.size() >= 3 && i < cycle.size(); ++i) {
      if (mesh.fixed[cycle[i]]) continue;
      g.region.push_back(static_cast<unsigned>(k));
      g.node.push_back(cycle[i]);
      g.position.push_back(static_cast<unsigned>(i));
    }
    g.regionStart[k + 1] = g.region.size();
  }
  g.value.resize(g.region.size());
  const std::size_t nodes = mesh.positions.size();
  g.nodeStart.assign(nodes + 1, 0);
  for (unsigned v : g.node) ++g.nodeStart[v + 1];
  for (std::size_t v = 0; v < nodes; ++v) g.nodeStart[v + 1] += g.nodeStart[v];
  g.byNode.resize(g.node.size());
  std::vector<std::size_t> fill(g.nodeStart.begin(), g.nodeStart.end() - 1);
  for (std::size_t e = 0; e < g.node.size(); ++e) g.byNode[fill[g.node[e]]++] = e;
  return g;
}

void takeGradients(const AreaMesh& mesh, const std::vector<AreaRegion>& regions,
                   const std::vector<double>& orientation, Gradients& g) {
  const std::vector<Vec2d>& p = mesh.positions;
#pragma omp parallel for num_threads(threadsForRegions(regions.size())) schedule(dynamic, 64)
  for (std::size_t k = 0; k < regions.size(); ++k) {
    const std::vector<unsigned>& cycle = regions[k].cycle;
    const std::size_t m = cycle.size();
    const double s = 0.5 * orientation[k];
    for (std::size_t e = g.regionStart[k]; e < g.regionStart[k + 1]; ++e) {
      const std::size_t i = g.position[e];
      const Vec2d& before = p[cycle[(i + m - 1) % m]];
      const Vec2d& after = p[cycle[(i + 1) % m]];
      g.value[e] = {s * (after.y - before.y), s * (before.x - after.x)};
    }
  }
}

//! J Jt in compressed rows, columns ascending. Its pattern is fixed by the cycles; each of
//! its entries is a sum of products of gradient entries at shared nodes, listed in `pairs`.
struct RegionMatrix {
  std::vector<std::size_t> rowStart;
  std::vector<unsigned> column;
  std::vector<double> value;
  std::vector<std::size_t> diagonalAt;  //!< per row, the index of its diagonal entry
  std::vector<std::size_t> pairStart;   //!< per entry, into pairs
  std::vector<std::pair<std::size_t, std::size_t>> pairs;
};

RegionMatrix normalPattern(const Gradients& g, std::size_t regionCount) {
  RegionMatrix a;
  a.rowStart.assign(1, 0);
  a.pairStart.assign(1, 0);
  a.diagonalAt.assign(regionCount, 0);
  std::vector<std::vector<std::pair<std::size_t, std::size_t>>> pairsOf(regionCount);
  std::vector<unsigned> touched;
  for (std::size_t k = 0; k < regionCount; ++k) {
    touched.clear();
    for (std::size_t e = g.regionStart[k]; e < g.regionStart[k + 1]; ++e) {
      const unsigned v = g.node[e];
      for (std::size_t i = g.nodeStart[v]; i < g.nodeStart[v + 1]; ++i) {
        const std::size_t f = g.byNode[i];
        const unsigned l = g.region[f];
        if (pairsOf[l].empty()) touched.push_back(l);
        pairsOf[l].emplace_back(e, f);
      }
    }
    std::sort(touched.begin(), touched.end());
    for (unsigned l : touched) {
      if (l == k) a.diagonalAt[k] = a.column.size();
      a.column.push_back(l);
      a.pairs.insert(a.pairs.end(), pairsOf[l].begin(), pairsOf[l].end());
      a.pairStart.push_back(a.pairs.size());
      pairsOf[l].clear();
    }
    a.rowStart.push_back(a.column.size());
  }
  a.value.assign(a.column.size(), 0);
  return a;
}

//! The values of J Jt, leaving out the nodes in `held` (the two entries of a pair lie at
//! the same node).
void takeNormalValues(const Gradients& g, const std::vector<char>& held, RegionMatrix& a) {
  const std::size_t entries = a.column.size();
#pragma omp parallel for num_threads(threadsForNodes(entries)) schedule(static, 4096)
  for (std::size_t j = 0; j < entries; ++j) {
    double sum = 0;
    for (std::size_t i = a.pairStart[j]; i < a.pairStart[j + 1]; ++i) {
      if (held[g.node[a.pairs[i].first]]) continue;
      const Vec2d& x = g.value[a.pairs[i].first];
      const Vec2d& y = g.value[a.pairs[i].second];
      sum += x.x * y.x + x.y * y.y;
    }
    a.value[j] = sum;
  }
}

double diagonal(const RegionMatrix& a, std::size_t k) {
  return a.rowStart[k] == a.rowStart[k + 1] ? 0.0 : a.value[a.diagonalAt[k]];
}

void multiply(const RegionMatrix& a, const std::vector<double>& x, std::vector<double>& y) {
  const std::size_t rows = a.rowStart.size() - 1;
  for (std::size_t k = 0; k < rows; ++k) {
    double sum = kRegularisation * diagonal(a, k) * x[k];
    for (std::size_t i = a.rowStart[k]; i < a.rowStart[k + 1]; ++i)
      sum += a.value[i] * x[a.column[i]];
    y[k] = sum;
  }
}

double dot(const std::vector<double>& a, const std::vector<double>& b) {
  double sum = 0;
  for (std::size_t i = 0; i < a.size(); ++i) sum += a[i] * b[i];
  return sum;
}

//! Jacobi-preconditioned conjugate gradients; rows without entries get 0. One thread: the
//! system has one row per region and converges in a few dozen steps, too little work to
//! be worth a barrier per step on a busy machine.
std::vector<double> solve(const RegionMatrix& a, const std::vector<double>& b) {
  const std::size_t n = b.size();
  std::vector<double> x(n, 0), r = b, z(n), p(n), q(n);
  std::vector<double> inverse(n, 0);
  for (std::size_t k = 0; k < n; ++k) {
    if (diagonal(a, k) > 0) {
      inverse[k] = 1.0 / (diagonal(a, k) * (1 + kRegularisation));
    } else {
      r[k] = 0;
    }
  }
  for (std::size_t k = 0; k < n; ++k) z[k] = inverse[k] * r[k];
  p = z;
  double rz = dot(r, z);
  const double goal = kSolveTolerance * kSolveTolerance * dot(r, r);
  for (unsigned step = 0; step < kSolveSteps && dot(r, r) > goal; ++step) {
    multiply(a, p, q);
    const double pq = dot(p, q);
    if (!(pq > 0)) break;
    const double alpha = rz / pq;
    for (std::size_t k = 0; k < n; ++k) {
      x[k] += alpha * p[k];
      r[k] -= alpha * q[k];
      z[k] = inverse[k] * r[k];
    }
    const double rzNext = dot(r, z);
    const double beta = rzNext / rz;
    rz = rzNext;
    for (std::size_t k = 0; k < n; ++k) p[k] = z[k] + beta * p[k];
  }
  return x;
}

//! The motion of the nodes inside a region: the affine map that best fits (least squares)
//! the motion of its boundary nodes, read from `motion`.
void followBoundary(const AreaMesh& mesh, const std::vector<unsigned>& boundary,
                    const std::vector<unsigned>& inside, const std::vector<char>& driven,
                    const std::vector<Vec2d>& motion, std::vector<Vec2d>& delta) {
  if (inside.empty() || boundary.empty()) return;
  const std::vector<Vec2d>& p = mesh.positions;
  Vec2d centre, mean;
  for (unsigned v : boundary) {
    centre = centre + p[v];
    mean = mean + motion[v];
  }
  const double count = static_cast<double>(boundary.size());
  centre = centre / count;
  mean = mean / count;
  // Normal equations of motion - mean = B (p - centre), one row of B per component.
  double sxx = 0, sxy = 0, syy = 0;
  Vec2d bx, by;  // sums of (motion - mean) times dx and dy
  for (unsigned v : boundary) {
    const Vec2d d = p[v] - centre;
    const Vec2d m = motion[v] - mean;
    sxx += d.x * d.x;
    sxy += d.x * d.y;
    syy += d.y * d.y;
    bx = bx + m * d.x;
    by = by + m * d.y;
  }
  const double det = sxx * syy - sxy * sxy;
  const bool affine = det > 1e-12 * (sxx + syy) * (sxx + syy);
  for (unsigned v : inside) {
    if (mesh.fixed[v] || driven[v]) continue;
    Vec2d move = mean;
    if (affine) {
      const Vec2d d = p[v] - centre;
      // B = [bx by] * inverse([[sxx, sxy], [sxy, syy]])
      const double ix = (syy * d.x - sxy * d.y) / det;
      const double iy = (sxx * d.y - sxy * d.x) / det;
      move = move + bx * ix + by * iy;
    }
    delta[v] = move;
  }
}

//! The motion that the multipliers `mu` (one per region) ask of the nodes: on the boundary
//! nodes not in `held` the sum of their regions' area gradients times the multipliers
//! (also written to `boundaryMotion`), inside each region the best affine fit of its
//! boundary's motion, and nothing elsewhere.
void regionMotion(const AreaMesh& mesh, const std::vector<AreaRegion>& regions,
                  const Gradients& g, const std::vector<char>& driven,
                  const std::vector<char>& held, const std::vector<double>& mu,
                  std::vector<Vec2d>& boundaryMotion, std::vector<Vec2d>& motion) {
  const std::size_t nodes = mesh.positions.size();
#pragma omp parallel for num_threads(threadsForNodes(nodes)) schedule(static, 4096)
  for (std::size_t v = 0; v < nodes; ++v) {
    Vec2d d;
    for (std::size_t i = g.nodeStart[v]; i < g.nodeStart[v + 1] && !held[v]; ++i) {
      const std::size_t e = g.byNode[i];
      d = d + g.value[e] * mu[g.region[e]];
    }
    motion[v] = d;
    boundaryMotion[v] = d;
  }
  // The regions' inside nodes are their own, so the regions can be split over threads.
#pragma omp parallel for num_threads(threadsForRegions(regions.size())) schedule(dynamic, 64)
  for (std::size_t k = 0; k < regions.size(); ++k)
    followBoundary(mesh, regions[k].cycle, regions[k].inside, driven, boundaryMotion, motion);
}

//! Sweeps of averaging over the nodes not in `skip`: each sweep puts every such node's
//! motion at `keep` of its own plus the rest of its neighbours' mean, all taken from the
//! motions before the sweep, so that the nodes can be split over threads freely.
void average(const AreaMesh& mesh, const std::vector<char>& skip, double keep, unsigned sweeps,
             std::vector<Vec2d>& delta, std::vector<Vec2d>& next) {
  const std::size_t nodes = mesh.positions.size();
  for (unsigned sweep = 0; sweep < sweeps; ++sweep) {
#pragma omp parallel for num_threads(threadsForNodes(nodes)) schedule(static, 4096)
    for (std::size_t v = 0; v < nodes; ++v) {
      const std::size_t begin = mesh.adjacencyStart[v], end = mesh.adjacencyStart[v + 1];
      if (skip[v] || begin == end) {
        next[v] = delta[v];
        continue;
      }
      Vec2d sum;
      for (std::size_t i = begin; i < end; ++i) sum = sum + delta[mesh.adjacency[i]];
      next[v] = delta[v] * keep + sum * ((1 - keep) / static_cast<double>(end - begin));
    }
    delta.swap(next);
  }
}

//! The linearised change of every region's area under the motion.
void regionChanges(const Gradients& g, const std::vector<Vec2d>& motion,
                   std::vector<double>& change) {
  const std::size_t regions = change.size();
#pragma omp parallel for num_threads(threadsForRegions(regions)) schedule(dynamic, 64)
  for (std::size_t k = 0; k < regions; ++k) {
    double sum = 0;
    for (std::size_t e = g.regionStart[k]; e < g.regionStart[k + 1]; ++e) {
      const Vec2d& d = motion[g.node[e]];
      sum += g.value[e].x * d.x + g.value[e].y * d.y;
    }
    change[k] = sum;
  }
}

struct Errors {
  double mean = 0;
  double max = 0;
  std::size_t above = 0;  //!< regions off by more than the region tolerance
};

//! The errors of the regions against their shares of the area they cover together now
//! (their targets scaled to it), and the area each lacks. Measured by shares, a region
//! that cannot reach its target does not make all the others miss theirs.
Errors regionErrors(const AreaMesh& mesh, const std::vector<AreaRegion>& regions,
                    const std::vector<double>& orientation, double regionTolerance,
                    std::vector<double>& areas, std::vector<double>& lacking) {
  Errors errors;
#pragma omp parallel for num_threads(threadsForRegions(regions.size())) schedule(dynamic, 64)
  for (std::size_t k = 0; k < regions.size(); ++k)
    areas[k] = orientation[k] * signedArea(mesh.positions, regions[k].cycle);
  double area = 0, target = 0;
  for (std::size_t k = 0; k < regions.size(); ++k) {
    area += areas[k];
    target += regions[k].target;
  }
  const double scale = target > 0 ? area / target : 1.0;
  for (std::size_t k = 0; k < regions.size(); ++k) {
    const double wanted = regions[k].target * scale;
    // A step asks for a bounded change, so that its linearisation holds.
    lacking[k] = std::clamp(wanted - areas[k], -kStepChange * areas[k], kStepChange * areas[k]);
    const double error = std::abs(wanted - areas[k]) / wanted;
    errors.mean += error;
    errors.max = std::max(errors.max, error);
    if (error > regionTolerance) ++errors.above;
  }
  if (!regions.empty()) errors.mean /= static_cast<double>(regions.size());
  return errors;
}

//! How far each region's boundary nodes are pulled towards their midpoints, by how much
//! the region must shrink at the start (its area over its share): `pull` up to 4 times its
//! share, the shrinking smoothing from 16 times, between the two by the log of the ratio.
//! A region that must shrink several times over can only do so from its rim, where its
//! neighbours shrink too; the stronger pull keeps that rim from being drawn out into thin
//! wedges.
std::vector<double> boundaryPulls(const std::vector<AreaRegion>& regions,
                                  const std::vector<double>& areas, const AreaSettings& settings,
                                  double pull) {
  double area = 0, target = 0;
  for (std::size_t k = 0; k < regions.size(); ++k) {
    area += areas[k];
    target += regions[k].target;
  }
  const double scale = target > 0 ? area / target : 1.0;
  std::vector<double> pulls(regions.size(), pull);
  for (std::size_t k = 0; k < regions.size(); ++k) {
    const double ratio = areas[k] / (regions[k].target * scale);
    const double t = ratio > 0 ? std::clamp((std::log2(ratio) - 2.0) / 2.0, 0.0, 1.0) : 0.0;
    pulls[k] += t * (settings.shrinkingSmoothing - pull);
  }
  return pulls;
}

}  // namespace

double signedArea(const std::vector<Vec2d>& positions, const std::vector<unsigned>& cycle) {
  double sum = 0;
  const std::size_t m = cycle.size();
  for (std::size_t i = 0; i < m; ++i)
    sum += cross(positions[cycle[i]], positions[cycle[(i + 1) % m]]);
  return 0.5 * sum;
}

void indexTrianglesAround(AreaMesh& mesh) {
  const std::size_t nodes = mesh.positions.size();
  std::vector<std::size_t>& start = mesh.trianglesAroundStart;
  start.assign(nodes + 1, 0);
  for (const auto& t : mesh.triangles)
    for (unsigned v : t) ++start[v + 1];
  for (std::size_t v = 0; v < nodes; ++v) start[v + 1] += start[v];
  mesh.trianglesAround.resize(start[nodes]);
  std::vector<std::size_t> fill(start.begin(), start.end() - 1);
  for (std::size_t t = 0; t < mesh.triangles.size(); ++t)
    for (unsigned v : mesh.triangles[t]) mesh.trianglesAround[fill[v]++] = static_cast<unsigned>(t);
}

namespace {

//! The indices i < n with keep(i), ascending, into `out`: counted and then written by
//! blocks on all threads, so the list is the same for any thread count.
template <class Keep>
void collectIndices(std::size_t n, std::vector<unsigned>& out, Keep&& keep) {
  constexpr std::size_t kBlock = 1 << 14;
  const std::size_t blocks = (n + kBlock - 1) / kBlock;
  std::vector<std::size_t> start(blocks + 1, 0);
  const int threads = threadsForNodes(n);
#pragma omp parallel for num_threads(threads) schedule(static)
  for (std::size_t b = 0; b < blocks; ++b) {
    std::size_t count = 0;
    for (std::size_t i = b * kBlock; i < std::min(n, (b + 1) * kBlock); ++i) count += keep(i);
    start[b + 1] = count;
  }
  for (std::size_t b = 0; b < blocks; ++b) start[b + 1] += start[b];
  out.resize(start[blocks]);
#pragma omp parallel for num_threads(threads) schedule(static)
  for (std::size_t b = 0; b < blocks; ++b) {
    std::size_t at = start[b];
    for (std::size_t i = b * kBlock; i < std::min(n, (b + 1) * kBlock); ++i)
      if (keep(i)) out[at++] = static_cast<unsigned>(i);
  }
}

//! The items that visit(i, take) takes for i < n, each listed once however often it is
//! taken: the first thread to set its mark lists it (the marks stay set). The list's order
//! depends on the threads; what is done with every listed item must not.
template <class Visit>
void collectMarked(std::size_t n, std::vector<char>& mark, std::vector<unsigned>& out,
                   Visit&& visit) {
  out.clear();
  const int threads = threadsForNodes(n);
  if (threads <= 1) {
    for (std::size_t i = 0; i < n; ++i)
      visit(i, [&](unsigned x) {
        if (!mark[x]) {
          mark[x] = 1;
          out.push_back(x);
        }
      });
    return;
  }
  std::vector<std::vector<unsigned>> lists(static_cast<std::size_t>(threads));
#pragma omp parallel num_threads(threads)
  {
    std::vector<unsigned>& list = lists[static_cast<std::size_t>(omp_get_thread_num())];
#pragma omp for schedule(static, 4096)
    for (std::size_t i = 0; i < n; ++i)
      visit(i, [&](unsigned x) {
        if (std::atomic_ref<char>(mark[x]).exchange(1, std::memory_order_relaxed) == 0)
          list.push_back(x);
      });
  }
  for (const std::vector<unsigned>& list : lists) out.insert(out.end(), list.begin(), list.end());
}

//! What a guarded move works in, kept from one step to the next so that no step allocates.
struct GuardSpace {
  std::vector<double> scale;
  std::vector<Vec2d> moved;
  std::vector<double> before;
  std::vector<unsigned> check, held;
  std::vector<char> bad, mark;
  std::vector<unsigned char> halvings;  //!< per triangle, in the first round
  std::vector<unsigned char> cuts;      //!< per node: how often its step was halved
  std::vector<unsigned char> want;      //!< per node: the halvings a round asks more
};

std::size_t guardedMove(AreaMesh& mesh, const std::vector<Vec2d>& delta, double minRatio,
                        GuardSpace& space) {
  const std::size_t nodes = mesh.positions.size();
  const std::size_t triangles = mesh.triangles.size();
  if (mesh.trianglesAroundStart.size() != nodes + 1) indexTrianglesAround(mesh);
  const std::vector<std::size_t>& aroundStart = mesh.trianglesAroundStart;
  const std::vector<unsigned>& around = mesh.trianglesAround;
  std::vector<double>& scale = space.scale;
  std::vector<Vec2d>& moved = space.moved;
  std::vector<double>& before = space.before;
  std::vector<unsigned>& check = space.check;
  std::vector<unsigned>& held = space.held;
  std::vector<char>& bad = space.bad;
  std::vector<char>& mark = space.mark;
  std::vector<unsigned char>& halvings = space.halvings;
  std::vector<unsigned char>& cuts = space.cuts;
  scale.resize(nodes);
  cuts.resize(nodes);
  std::vector<unsigned char>& want = space.want;
  want.resize(nodes, 0);
  moved.resize(nodes);
  before.resize(triangles);
  bad.resize(triangles);
  halvings.resize(triangles);
  // Every mark is cleared again before the move returns.
  mark.resize(std::max(nodes, triangles), 0);
  check.clear();
#pragma omp parallel for num_threads(threadsForNodes(nodes)) schedule(static, 4096)
  for (std::size_t v = 0; v < nodes; ++v) {
    scale[v] = mesh.fixed[v] ? 0.0 : 1.0;
    moved[v] = toSingle(mesh.positions[v] + delta[v] * scale[v]);
  }
  // A triangle that was degenerate already must not get worse; any other must keep a
  // positive area and at least the given share of it.
  const auto violates = [&](unsigned t) {
    const auto& [a, b, c] = mesh.triangles[t];
    const double area = triangleArea(moved[a], moved[b], moved[c]);
    return before[t] > 0 ? !(area > 0 && area >= minRatio * before[t]) : area < before[t];
  };
  // How many halvings of the steps of all its corners together (from where they stand) a
  // failing triangle needs; kHalvings when none is enough.
  const auto halvingsNeeded = [&](unsigned t) {
    const auto& [a, b, c] = mesh.triangles[t];
    unsigned char h = 1;
    for (double f = 0.5; h < kHalvings; ++h, f *= 0.5) {
      const double area = triangleArea(toSingle(mesh.positions[a] + delta[a] * (f * scale[a])),
                                       toSingle(mesh.positions[b] + delta[b] * (f * scale[b])),
                                       toSingle(mesh.positions[c] + delta[c] * (f * scale[c])));
      if (before[t] > 0 ? area > 0 && area >= minRatio * before[t] : area >= before[t]) break;
    }
    return h;
  };
  // The first round judges every triangle and finds, for each that fails, the largest of
  // 1/2, 1/4, ... of the step of all its corners together that it allows; its corners start
  // from the least share any of their triangles allow. The rounds below then only settle
  // the triangles whose corners start from different shares.
#pragma omp parallel for num_threads(threadsForNodes(triangles)) schedule(static, 4096)
  for (std::size_t t = 0; t < triangles; ++t) {
    const auto& [a, b, c] = mesh.triangles[t];
    before[t] = triangleArea(mesh.positions[a], mesh.positions[b], mesh.positions[c]);
    const auto at = static_cast<unsigned>(t);
    halvings[t] = violates(at) ? halvingsNeeded(at) : 0;
  }
#pragma omp parallel for num_threads(threadsForNodes(nodes)) schedule(static, 4096)
  for (std::size_t v = 0; v < nodes; ++v) {
    unsigned char most = 0;
    for (std::size_t i = aroundStart[v]; i < aroundStart[v + 1]; ++i)
      most = std::max(most, halvings[around[i]]);
    cuts[v] = most;
    if (most == 0) continue;
    scale[v] = most < kHalvings ? std::ldexp(scale[v], -static_cast<int>(most)) : 0.0;
    moved[v] = toSingle(mesh.positions[v] + delta[v] * scale[v]);
  }
  // Every triangle at a node held back is judged again.
  collectIndices(triangles, check, [&](std::size_t t) {
    const auto& [a, b, c] = mesh.triangles[t];
    return cuts[a] != 0 || cuts[b] != 0 || cuts[c] != 0;
  });
  // Round after round, the triangles to judge are judged on all threads, then the corners
  // of those that fail are held back further: each failing triangle finds, as in the first
  // round, how many more halvings of its corners' steps together it needs, each corner
  // takes the most its failing triangles ask, and a step halved kHalvings times is stopped.
  // Each triangle and each node is settled on its own and at most once a round (the first
  // thread to mark it lists it; the most is the same whoever asks first), so neither the
  // order of the lists nor the split over threads matters. A failing triangle has a corner
  // that still moves (with all three stopped it is as it was), so every round holds back
  // some node and the rounds end.
  for (;;) {
    const std::size_t count = check.size();
#pragma omp parallel for num_threads(threadsForNodes(count)) schedule(static, 4096)
    for (std::size_t i = 0; i < count; ++i) {
      const unsigned t = check[i];
      bad[i] = violates(t) ? static_cast<char>(halvingsNeeded(t)) : 0;
    }
    collectMarked(count, mark, held, [&](std::size_t i, auto&& take) {
      if (!bad[i]) return;
      const auto h = static_cast<unsigned char>(bad[i]);
      for (unsigned v : mesh.triangles[check[i]])
        if (scale[v] > 0) {
          std::atomic_ref<unsigned char> w(want[v]);
          unsigned char seen = w.load(std::memory_order_relaxed);
          while (seen < h && !w.compare_exchange_weak(seen, h, std::memory_order_relaxed)) {}
          take(v);
        }
    });
    if (held.empty()) break;
#pragma omp parallel for num_threads(threadsForNodes(held.size())) schedule(static, 4096)
    for (std::size_t i = 0; i < held.size(); ++i) {
      const unsigned v = held[i];
      mark[v] = 0;
      const unsigned more = want[v];
      const unsigned total = cuts[v] + more;
      want[v] = 0;
      cuts[v] = static_cast<unsigned char>(std::min<unsigned>(total, kHalvings));
      scale[v] = total < kHalvings ? std::ldexp(scale[v], -static_cast<int>(more)) : 0.0;
      moved[v] = toSingle(mesh.positions[v] + delta[v] * scale[v]);
    }
    collectMarked(held.size(), mark, check, [&](std::size_t i, auto&& take) {
      const unsigned v = held[i];
      for (std::size_t j = aroundStart[v]; j < aroundStart[v + 1]; ++j) take(around[j]);
    });
#pragma omp parallel for num_threads(threadsForNodes(check.size())) schedule(static, 4096)
    for (std::size_t i = 0; i < check.size(); ++i) mark[check[i]] = 0;
  }
  std::size_t cut = 0;
#pragma omp parallel for num_threads(threadsForNodes(nodes)) schedule(static, 4096) \
    reduction(+ : cut)
  for (std::size_t v = 0; v < nodes; ++v) {
    if (scale[v] < 1.0 && (delta[v].x != 0 || delta[v].y != 0) && !mesh.fixed[v]) ++cut;
    mesh.positions[v] = moved[v];
  }
  return cut;
}

//! The most distinct neighbours along its cycles a junction may have for its pull below.
constexpr std::size_t kJunctionWalls = 16;
//! A junction's step for each unit of its walls' summed pull, as a share of its shortest
//! wall (at full pull): with longer steps the junctions overshoot and ring from step to step.
constexpr double kJunctionStep = 0.75;

//! The pull on a boundary node where three or more walls meet (it has as many distinct
//! neighbours along its cycles), as in a froth: every wall pulls the node along itself with
//! the same force whatever its length, counted once for each region the wall bounds, so
//! the junction settles where its walls balance, at equal angles where all of them part two
//! regions. The midpoint pulls weigh each wall by its length instead: at a junction of two
//! big regions and a small one, the big regions' long walls win and press the small region
//! into a flat wedge. A wall along one region only (its edge towards the sea of filler
//! cells or a band) pulls half as hard, so the regions still round their corners off into
//! that sea. The step is the walls' summed pull times kJunctionStep of the node's shortest
//! wall, at the mean of its regions' pulls. None for a node inside a wall.
std::optional<Vec2d> junctionPull(const AreaMesh& mesh, const std::vector<AreaRegion>& regions,
                                  const Gradients& g, const std::vector<double>& smoothing,
                                  std::size_t v) {
  std::array<unsigned, kJunctionWalls> neighbour{};
  std::array<unsigned, kJunctionWalls> regionsAlong{};
  std::size_t walls = 0;
  double pull = 0;
  const std::size_t begin = g.nodeStart[v], end = g.nodeStart[v + 1];
  for (std::size_t i = begin; i < end; ++i) {
    const std::size_t e = g.byNode[i];
    const std::vector<unsigned>& cycle = regions[g.region[e]].cycle;
    const std::size_t m = cycle.size(), at = g.position[e];
    pull += smoothing[g.region[e]];
    for (const unsigned w : {cycle[(at + m - 1) % m], cycle[(at + 1) % m]}) {
      if (w == v) continue;
      std::size_t j = 0;
      while (j < walls && neighbour[j] != w) ++j;
      if (j == walls) {
        if (walls == kJunctionWalls) return std::nullopt;
        neighbour[walls++] = w;
      }
      ++regionsAlong[j];
    }
  }
  if (walls < 3) return std::nullopt;
  Vec2d tension;
  double shortest = std::numeric_limits<double>::max();
  for (std::size_t j = 0; j < walls; ++j) {
    const Vec2d d = mesh.positions[neighbour[j]] - mesh.positions[v];
    const double length = std::sqrt(d.x * d.x + d.y * d.y);
    if (length > 0) tension = tension + d * (0.5 * regionsAlong[j] / length);
    shortest = std::min(shortest, length);
  }
  return tension * (kJunctionStep * shortest * pull / static_cast<double>(end - begin));
}

}  // namespace

std::size_t guardedMove(AreaMesh& mesh, const std::vector<Vec2d>& delta, double minRatio) {
  GuardSpace space;
  return guardedMove(mesh, delta, minRatio, space);
}

AreaReport equaliseAreas(AreaMesh& mesh, const std::vector<AreaRegion>& regions,
                         const AreaSettings& settings) {
  AreaReport report;
  // Without regions there is nothing to meet, and nothing for the polishing steps to round.
  if (regions.empty()) return report;
  const std::size_t nodes = mesh.positions.size();
  for (Vec2d& p : mesh.positions) p = toSingle(p);
  if (mesh.trianglesAroundStart.size() != nodes + 1) indexTrianglesAround(mesh);
  std::vector<double> orientation(regions.size());
  for (std::size_t k = 0; k < regions.size(); ++k)
    orientation[k] = signedArea(mesh.positions, regions[k].cycle) < 0 ? -1.0 : 1.0;

  // What every step reuses: the gradients' and the matrix's patterns, and the buffers.
  Gradients g = gradientEntries(mesh, regions);
  RegionMatrix normal = normalPattern(g, regions.size());
  // `held`: the nodes the guard held back to kHeldScale of their last polishing step or less.
  std::vector<char> driven(nodes, 0), skip(nodes, 0), held(nodes, 0);
  std::vector<Vec2d> delta(nodes), boundaryMotion(nodes), next(nodes), pull(nodes);
  GuardSpace guard;
  std::vector<double> areas(regions.size()), lacking(regions.size()), asked(regions.size()),
      change(regions.size());

  Errors errors =
      regionErrors(mesh, regions, orientation, settings.regionTolerance, areas, lacking);
  // The best mean error so far and the iteration that reached it: the iterations also stop
  // when a few in a row have not lowered it by kProgress.
  double best = errors.mean;
  unsigned bestIteration = 0;
  const std::vector<double> meetingPulls =
      boundaryPulls(regions, areas, settings, settings.boundarySmoothing);
  const std::vector<double> polishingPulls =
      boundaryPulls(regions, areas, settings, settings.polishingSmoothing);
  const double outliers = settings.outlierShare * static_cast<double>(regions.size());
  // The steps that meet the areas, then the polishing steps.
  bool polishing = false;
  unsigned polished = 0;
  // The polishing steps that may hold nodes out of the next one; the last ones hold none.
  const auto heldSteps = static_cast<unsigned>(kHeldShare * settings.polishSteps);
  for (;;) {
    polishing =
        polishing ||
        !(report.iterations < settings.maxIterations && errors.max > settings.tolerance &&
          (errors.mean > settings.meanTolerance || static_cast<double>(errors.above) > outliers) &&
          report.iterations < bestIteration + kStalledIterations);
    if (polishing && polished++ == settings.polishSteps) break;
    const std::vector<double>& smoothing = polishing ? polishingPulls : meetingPulls;
    // The last polishing step pulls nothing: it only meets the areas, region by region.
    const bool bare = polishing && polished == settings.polishSteps;
    takeGradients(mesh, regions, orientation, g);
    takeNormalValues(g, held, normal);
    // The area step leaves the boundaries ragged, so each boundary node is also pulled part
    // of the way towards the midpoint of its neighbours along its cycles (the mean pull over
    // them): the boundaries stay short, the regions compact. Every other free node is
    // pulled towards the centre of its neighbours, which costs no region any area and gives
    // the triangles that the steps squeeze their shape back, so that the guard holds fewer
    // nodes back; so is a node the guard held back, whatever it lies on, since its
    // triangles are slivers. The area step then asks for what the pulls cost besides.
#pragma omp parallel for num_threads(threadsForNodes(nodes)) schedule(static, 4096)
    for (std::size_t v = 0; v < nodes; ++v) {
      const std::size_t begin = g.nodeStart[v], end = g.nodeStart[v + 1];
      char drives = 0;
      Vec2d along;
      for (std::size_t i = begin; i < end; ++i) {
        const std::size_t e = g.byNode[i];
        // A boundary node between two visits of the same node (a spike of the cycle) has
        // no say in the area: it moves with its neighbours like a node inside.
        if (g.value[e].x != 0 || g.value[e].y != 0) drives = 1;
        const std::vector<unsigned>& cycle = regions[g.region[e]].cycle;
        const std::size_t m = cycle.size(), at = g.position[e];
        const Vec2d midpoint =
            (mesh.positions[cycle[(at + m - 1) % m]] + mesh.positions[cycle[(at + 1) % m]]) * 0.5;
        along = along + (midpoint - mesh.positions[v]) * smoothing[g.region[e]];
      }
      driven[v] = drives;
      skip[v] = drives || mesh.fixed[v];
      Vec2d pulled;
      if (drives && !held[v]) {
        pulled = along / static_cast<double>(end - begin);
        // Polishing rounds the regions off as a froth would; the steps that meet the
        // areas keep the midpoint pulls, which let them meet the areas sooner.
        if (polishing) {
          if (const std::optional<Vec2d> junction = junctionPull(mesh, regions, g, smoothing, v))
            pulled = *junction;
        }
      } else if (!mesh.fixed[v] && mesh.adjacencyStart[v + 1] > mesh.adjacencyStart[v]) {
        Vec2d centre;
        for (std::size_t i = mesh.adjacencyStart[v]; i < mesh.adjacencyStart[v + 1]; ++i)
          centre = centre + mesh.positions[mesh.adjacency[i]];
        const double count =
            static_cast<double>(mesh.adjacencyStart[v + 1] - mesh.adjacencyStart[v]);
        pulled = (centre / count - mesh.positions[v]) *
                 (held[v] ? settings.heldSmoothing : settings.interiorSmoothing);
      }
      pull[v] = bare ? Vec2d{} : pulled;
    }
    regionChanges(g, pull, change);
    for (std::size_t k = 0; k < regions.size(); ++k) asked[k] = lacking[k] - change[k];
    regionMotion(mesh, regions, g, driven, held, solve(normal, asked), boundaryMotion, delta);
    average(mesh, skip, 0.0, settings.smoothingSweeps, delta, next);
    average(mesh, mesh.fixed, 0.5, settings.blendSweeps, delta, next);
    // The blend changes what the step does to the areas; scale it to meet the linearised
    // changes asked for as well as one factor can (least squares, relative to the targets).
    regionChanges(g, delta, change);
    double fit = 0, norm = 0;
    for (std::size_t k = 0; k < regions.size(); ++k) {
      const double weight = 1.0 / (regions[k].target * regions[k].target);
      fit += weight * change[k] * asked[k];
      norm += weight * change[k] * change[k];
    }
    const double scale = norm > 0 ? fit / norm : 0.0;
#pragma omp parallel for num_threads(threadsForNodes(nodes)) schedule(static, 4096)
    for (std::size_t v = 0; v < nodes; ++v)
      delta[v] = held[v] ? pull[v] : delta[v] * scale + pull[v];
    // A polishing step also corrects what the blend and the single factor leave of each
    // region's change: a second solve for the rest, its motion on the boundaries (and the
    // insides following them) and not blended, so that the step meets every region's
    // linearised change exactly and the regions stay at their shares while they round off.
    if (polishing) {
      regionChanges(g, delta, change);
      for (std::size_t k = 0; k < regions.size(); ++k) asked[k] = lacking[k] - change[k];
      regionMotion(mesh, regions, g, driven, held, solve(normal, asked), boundaryMotion, next);
#pragma omp parallel for num_threads(threadsForNodes(nodes)) schedule(static, 4096)
      for (std::size_t v = 0; v < nodes; ++v)
        if (!held[v]) delta[v] = delta[v] + next[v];
    }
    guardedMove(mesh, delta, settings.minTriangleRatio, guard);
#pragma omp parallel for num_threads(threadsForNodes(nodes)) schedule(static, 4096)
    for (std::size_t v = 0; v < nodes; ++v)
      held[v] = polishing && polished < heldSteps && settings.heldSmoothing > 0 &&
                !mesh.fixed[v] && guard.scale[v] <= kHeldScale &&
                (delta[v].x != 0 || delta[v].y != 0);
    ++report.iterations;
    errors = regionErrors(mesh, regions, orientation, settings.regionTolerance, areas, lacking);
    if (errors.mean < best * (1 - kProgress)) {
      best = errors.mean;
      bestIteration = report.iterations;
    }
  }
  report.meanError = errors.mean;
  report.maxError = errors.max;
  return report;
}

}  // namespace landweave
