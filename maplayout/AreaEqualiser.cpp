#include "maplayout/AreaEqualiser.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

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

double cross(const Vec2d& a, const Vec2d& b) { return a.x * b.y - a.y * b.x; }

double triangleArea(const Vec2d& a, const Vec2d& b, const Vec2d& c) {
  return 0.5 * cross(b - a, c - a);
}

Vec2d toSingle(const Vec2d& p) {
  return {static_cast<double>(static_cast<float>(p.x)),
          static_cast<double>(static_cast<float>(p.y))};
}

//! The derivatives of every region's area by the positions of its free boundary nodes, one
//! entry per cycle position, and the same entries listed per node.
struct Gradients {
  std::vector<unsigned> region;  //!< per entry
  std::vector<unsigned> node;    //!< per entry
  std::vector<Vec2d> value;      //!< per entry
  std::vector<std::size_t> regionStart;  //!< entries of region k: [regionStart[k], ..[k+1])
  std::vector<std::size_t> nodeStart;    //!< per node, into byNode
  std::vector<std::size_t> byNode;       //!< entry indices grouped by node
};

Gradients areaGradients(const AreaMesh& mesh, const std::vector<AreaRegion>& regions,
                        const std::vector<double>& orientation) {
  Gradients g;
  const std::vector<Vec2d>& p = mesh.positions;
  g.regionStart.assign(regions.size() + 1, 0);
  for (std::size_t k = 0; k < regions.size(); ++k) {
    const std::vector<unsigned>& cycle = regions[k].cycle;
    const std::size_t m = cycle.size();
    for (std::size_t i = 0; m >= 3 && i < m; ++i) {
      const unsigned v = cycle[i];
      if (mesh.fixed[v]) continue;
      const Vec2d& before = p[cycle[(i + m - 1) % m]];
      const Vec2d& after = p[cycle[(i + 1) % m]];
      const double s = 0.5 * orientation[k];
      g.region.push_back(static_cast<unsigned>(k));
      g.node.push_back(v);
      g.value.push_back({s * (after.y - before.y), s * (before.x - after.x)});
    }
    g.regionStart[k + 1] = g.region.size();
  }
  const std::size_t nodes = mesh.positions.size();
  g.nodeStart.assign(nodes + 1, 0);
  for (unsigned v : g.node) ++g.nodeStart[v + 1];
  for (std::size_t v = 0; v < nodes; ++v) g.nodeStart[v + 1] += g.nodeStart[v];
  g.byNode.resize(g.node.size());
  std::vector<std::size_t> fill(g.nodeStart.begin(), g.nodeStart.end() - 1);
  for (std::size_t e = 0; e < g.node.size(); ++e) g.byNode[fill[g.node[e]]++] = e;
  return g;
}

//! J Jt in compressed rows, columns ascending.
struct RegionMatrix {
  std::vector<std::size_t> rowStart;
  std::vector<unsigned> column;
  std::vector<double> value;
  std::vector<double> diagonal;
};

RegionMatrix normalMatrix(const Gradients& g, std::size_t regionCount) {
  RegionMatrix a;
  a.rowStart.assign(1, 0);
  a.diagonal.assign(regionCount, 0);
  std::vector<double> row(regionCount, 0);
  std::vector<char> seen(regionCount, 0);
  std::vector<unsigned> touched;
  for (std::size_t k = 0; k < regionCount; ++k) {
    touched.clear();
    for (std::size_t e = g.regionStart[k]; e < g.regionStart[k + 1]; ++e) {
      const unsigned v = g.node[e];
      for (std::size_t i = g.nodeStart[v]; i < g.nodeStart[v + 1]; ++i) {
        const std::size_t f = g.byNode[i];
        const unsigned l = g.region[f];
        if (!seen[l]) {
          seen[l] = 1;
          touched.push_back(l);
        }
        row[l] += g.value[e].x * g.value[f].x + g.value[e].y * g.value[f].y;
      }
    }
    std::sort(touched.begin(), touched.end());
    for (unsigned l : touched) {
      a.column.push_back(l);
      a.value.push_back(row[l]);
      if (l == k) a.diagonal[k] = row[l];
      row[l] = 0;
      seen[l] = 0;
    }
    a.rowStart.push_back(a.column.size());
  }
  return a;
}

void multiply(const RegionMatrix& a, const std::vector<double>& x, std::vector<double>& y) {
  for (std::size_t k = 0; k + 1 < a.rowStart.size(); ++k) {
    double sum = kRegularisation * a.diagonal[k] * x[k];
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

//! Jacobi-preconditioned conjugate gradients; rows without entries get 0.
std::vector<double> solve(const RegionMatrix& a, const std::vector<double>& b) {
  const std::size_t n = b.size();
  std::vector<double> x(n, 0), r = b, z(n), p(n), q(n);
  std::vector<double> inverse(n, 0);
  for (std::size_t k = 0; k < n; ++k) {
    if (a.diagonal[k] > 0) {
      inverse[k] = 1.0 / (a.diagonal[k] * (1 + kRegularisation));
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
    }
    for (std::size_t k = 0; k < n; ++k) z[k] = inverse[k] * r[k];
    const double rzNext = dot(r, z);
    const double beta = rzNext / rz;
    rz = rzNext;
    for (std::size_t k = 0; k < n; ++k) p[k] = z[k] + beta * p[k];
  }
  return x;
}

//! The motion of the nodes inside a region: the affine map that best fits (least squares)
//! the motion of its boundary nodes.
void followBoundary(const AreaMesh& mesh, const std::vector<unsigned>& boundary,
                    const std::vector<unsigned>& inside, const std::vector<char>& driven,
                    std::vector<Vec2d>& delta) {
  if (inside.empty() || boundary.empty()) return;
  const std::vector<Vec2d>& p = mesh.positions;
  Vec2d centre, mean;
  for (unsigned v : boundary) {
    centre = centre + p[v];
    mean = mean + delta[v];
  }
  const double count = static_cast<double>(boundary.size());
  centre = centre / count;
  mean = mean / count;
  // Normal equations of delta - mean = B (p - centre), one row of B per component.
  double sxx = 0, sxy = 0, syy = 0;
  Vec2d bx, by;  // sums of (delta - mean) times dx and dy
  for (unsigned v : boundary) {
    const Vec2d d = p[v] - centre;
    const Vec2d m = delta[v] - mean;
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
    Vec2d motion = mean;
    if (affine) {
      const Vec2d d = p[v] - centre;
      // B = [bx by] * inverse([[sxx, sxy], [sxy, syy]])
      const double ix = (syy * d.x - sxy * d.y) / det;
      const double iy = (sxx * d.y - sxy * d.x) / det;
      motion = motion + bx * ix + by * iy;
    }
    delta[v] = motion;
  }
}

//! Gauss-Seidel sweeps moving every node that no area drives to its neighbours' mean.
void smooth(const AreaMesh& mesh, const std::vector<char>& driven, unsigned sweeps,
            std::vector<Vec2d>& delta) {
  const std::size_t nodes = mesh.positions.size();
  for (unsigned sweep = 0; sweep < sweeps; ++sweep) {
    for (std::size_t v = 0; v < nodes; ++v) {
      if (mesh.fixed[v] || driven[v]) continue;
      const std::size_t begin = mesh.adjacencyStart[v], end = mesh.adjacencyStart[v + 1];
      if (begin == end) continue;
      Vec2d sum;
      for (std::size_t i = begin; i < end; ++i) sum = sum + delta[mesh.adjacency[i]];
      delta[v] = sum / static_cast<double>(end - begin);
    }
  }
}

//! Damped smoothing of every free node's motion: half its own, half its neighbours' mean.
//! It evens out the motion of neighbouring boundaries (of regions that share no node, with
//! thin bands of triangles between them) that the area step moves independently.
void blend(const AreaMesh& mesh, unsigned sweeps, std::vector<Vec2d>& delta) {
  const std::size_t nodes = mesh.positions.size();
  for (unsigned sweep = 0; sweep < sweeps; ++sweep) {
    for (std::size_t v = 0; v < nodes; ++v) {
      if (mesh.fixed[v]) continue;
      const std::size_t begin = mesh.adjacencyStart[v], end = mesh.adjacencyStart[v + 1];
      if (begin == end) continue;
      Vec2d sum;
      for (std::size_t i = begin; i < end; ++i) sum = sum + delta[mesh.adjacency[i]];
      delta[v] = delta[v] * 0.5 + sum / static_cast<double>(end - begin) * 0.5;
    }
  }
}

struct Errors {
  double mean = 0;
  double max = 0;
  std::size_t above = 0;  //!< regions off by more than the region tolerance
};

Errors regionErrors(const AreaMesh& mesh, const std::vector<AreaRegion>& regions,
                    const std::vector<double>& orientation, double regionTolerance,
                    std::vector<double>& lacking) {
  Errors errors;
  lacking.assign(regions.size(), 0);
  for (std::size_t k = 0; k < regions.size(); ++k) {
    const double area = orientation[k] * signedArea(mesh.positions, regions[k].cycle);
    // A step asks for a bounded change, so that its linearisation holds.
    lacking[k] = std::clamp(regions[k].target - area, -kStepChange * area, kStepChange * area);
    const double error = std::abs(regions[k].target - area) / regions[k].target;
    errors.mean += error;
    errors.max = std::max(errors.max, error);
    if (error > regionTolerance) ++errors.above;
  }
  if (!regions.empty()) errors.mean /= static_cast<double>(regions.size());
  return errors;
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

std::size_t guardedMove(AreaMesh& mesh, const std::vector<Vec2d>& delta, double minRatio) {
  const std::size_t nodes = mesh.positions.size();
  const std::size_t triangles = mesh.triangles.size();
  if (mesh.trianglesAroundStart.size() != nodes + 1) indexTrianglesAround(mesh);
  const std::vector<std::size_t>& aroundStart = mesh.trianglesAroundStart;
  const std::vector<unsigned>& around = mesh.trianglesAround;
  std::vector<double> scale(nodes, 1.0);
  std::vector<Vec2d> moved(nodes);
  for (std::size_t v = 0; v < nodes; ++v) {
    if (mesh.fixed[v]) scale[v] = 0;
    moved[v] = toSingle(mesh.positions[v] + delta[v] * scale[v]);
  }
  std::vector<double> before(triangles);
  for (std::size_t t = 0; t < triangles; ++t) {
    const auto& [a, b, c] = mesh.triangles[t];
    before[t] = triangleArea(mesh.positions[a], mesh.positions[b], mesh.positions[c]);
  }
  // A triangle that was degenerate already must not get worse; any other must keep a
  // positive area and at least the given share of it.
  const auto violates = [&](unsigned t) {
    const auto& [a, b, c] = mesh.triangles[t];
    const double area = triangleArea(moved[a], moved[b], moved[c]);
    return before[t] > 0 ? !(area > 0 && area >= minRatio * before[t]) : area < before[t];
  };
  std::vector<unsigned> check(triangles), held;
  for (std::size_t t = 0; t < triangles; ++t) check[t] = static_cast<unsigned>(t);
  std::vector<char> mark(std::max(nodes, triangles), 0);
  for (unsigned round = 0;; ++round) {
    held.clear();
    for (unsigned t : check)
      if (violates(t))
        for (unsigned v : mesh.triangles[t])
          if (!mark[v]) {
            mark[v] = 1;
            held.push_back(v);
          }
    if (held.empty()) break;
    std::sort(held.begin(), held.end());
    check.clear();
    for (unsigned v : held) {
      mark[v] = 0;
      scale[v] = round + 1 < kHalvings ? scale[v] * 0.5 : 0.0;
      moved[v] = toSingle(mesh.positions[v] + delta[v] * scale[v]);
      for (std::size_t i = aroundStart[v]; i < aroundStart[v + 1]; ++i) check.push_back(around[i]);
    }
    // Each triangle once; the order does not matter, each is judged on its own.
    std::size_t kept = 0;
    for (unsigned t : check)
      if (!mark[t]) {
        mark[t] = 1;
        check[kept++] = t;
      }
    check.resize(kept);
    for (unsigned t : check) mark[t] = 0;
  }
  std::size_t cut = 0;
  for (std::size_t v = 0; v < nodes; ++v) {
    if (scale[v] < 1.0 && (delta[v].x != 0 || delta[v].y != 0) && !mesh.fixed[v]) ++cut;
    mesh.positions[v] = moved[v];
  }
  return cut;
}

AreaReport equaliseAreas(AreaMesh& mesh, const std::vector<AreaRegion>& regions,
                         const AreaSettings& settings) {
  AreaReport report;
  for (Vec2d& p : mesh.positions) p = toSingle(p);
  std::vector<double> orientation(regions.size());
  for (std::size_t k = 0; k < regions.size(); ++k)
    orientation[k] = signedArea(mesh.positions, regions[k].cycle) < 0 ? -1.0 : 1.0;

  const std::size_t nodes = mesh.positions.size();
  std::vector<char> driven(nodes, 0);

  std::vector<double> lacking;
  Errors errors = regionErrors(mesh, regions, orientation, settings.regionTolerance, lacking);
  std::vector<Vec2d> delta(nodes);
  // The best mean error so far and the iteration that reached it: the iterations also stop
  // when a few in a row have not lowered it by kProgress.
  double best = errors.mean;
  unsigned bestIteration = 0;
  const double outliers = settings.outlierShare * static_cast<double>(regions.size());
  while (report.iterations < settings.maxIterations && errors.max > settings.tolerance &&
         (errors.mean > settings.meanTolerance || static_cast<double>(errors.above) > outliers) &&
         report.iterations < bestIteration + kStalledIterations) {
    const Gradients g = areaGradients(mesh, regions, orientation);
    const std::vector<double> mu = solve(normalMatrix(g, regions.size()), lacking);
    std::fill(delta.begin(), delta.end(), Vec2d());
    std::fill(driven.begin(), driven.end(), 0);
    for (std::size_t e = 0; e < g.node.size(); ++e) {
      delta[g.node[e]] = delta[g.node[e]] + g.value[e] * mu[g.region[e]];
      // A boundary node between two visits of the same node (a spike of the cycle) has no
      // say in the area: it moves with its neighbours like a node inside.
      if (g.value[e].x != 0 || g.value[e].y != 0) driven[g.node[e]] = 1;
    }
    for (const AreaRegion& region : regions)
      followBoundary(mesh, region.cycle, region.inside, driven, delta);
    smooth(mesh, driven, settings.smoothingSweeps, delta);
    blend(mesh, settings.blendSweeps, delta);
    // The blend changes what the step does to the areas; scale it to meet the linearised
    // changes asked for as well as one factor can (least squares, relative to the targets).
    std::vector<double> change(regions.size(), 0);
    for (std::size_t e = 0; e < g.node.size(); ++e) {
      const Vec2d& d = delta[g.node[e]];
      change[g.region[e]] += g.value[e].x * d.x + g.value[e].y * d.y;
    }
    double fit = 0, norm = 0;
    for (std::size_t k = 0; k < regions.size(); ++k) {
      const double weight = 1.0 / (regions[k].target * regions[k].target);
      fit += weight * change[k] * lacking[k];
      norm += weight * change[k] * change[k];
    }
    const double scale = norm > 0 ? fit / norm : 0.0;
    for (Vec2d& d : delta) d = d * scale;
    guardedMove(mesh, delta, settings.minTriangleRatio);
    ++report.iterations;
    errors = regionErrors(mesh, regions, orientation, settings.regionTolerance, lacking);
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
