#include "host/RelaxationSolver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "host/AggregationMultigrid.h"
#include "host/HeapTrim.h"
#include "host/Threads.h"

namespace syb {

namespace {

//! Rows per block of a sum: fixed, so that the sum does not depend on the threads.
constexpr int kSumBlock = 8192;
//! Rows each thread of a split loop gets at least (see threadsFor).
constexpr std::size_t kRowsPerThread = 50000;

int threadsFor(int rows) { return syb::threadsFor(std::size_t(rows), kRowsPerThread); }

//! The sum over rows of `term(i)` (two columns), taken over fixed blocks added up in order.
template <typename Term>
Double2 blockSum(int rows, const Term& term) {
  const int blocks = (rows + kSumBlock - 1) / kSumBlock;
  std::vector<Double2> partial(std::size_t(blocks), Double2{});
#pragma omp parallel for num_threads(threadsFor(rows)) schedule(dynamic, 1)
  for (int b = 0; b < blocks; ++b) {
    Double2 sum{};
    const int end = std::min(rows, (b + 1) * kSumBlock);
    for (int i = b * kSumBlock; i < end; ++i) {
      const Double2 t = term(i);
      sum[0] += t[0];
      sum[1] += t[1];
    }
    partial[b] = sum;
  }
  Double2 sum{};
  for (const Double2& p : partial) {
    sum[0] += p[0];
    sum[1] += p[1];
  }
  return sum;
}

//! Row i of L v, in double.
template <typename V>
Double2 productRow(const GraphLaplacian& l, int i, const V* v) {
  double s0 = 0, s1 = 0;
  for (std::uint32_t k = l.start[i]; k < l.start[i + 1]; ++k) {
    const int j = l.columnAt(i, k);
    s0 += v[j][0];
    s1 += v[j][1];
  }
  const double d = l.degree(i);
  return {d * v[i][0] - s0, d * v[i][1] - s1};
}

//! r = -L x rounded to single precision; returns the squared norms of the unrounded rows.
Double2 residualOf(const GraphLaplacian& l, const std::vector<Double2>& x, std::vector<Float2>& r) {
  return blockSum(l.size, [&](int i) {
    const Double2 lx = productRow(l, i, x.data());
    r[i] = {float(-lx[0]), float(-lx[1])};
    return Double2{lx[0] * lx[0], lx[1] * lx[1]};
  });
}

//! A length kept in 16 bits: the upper half of its float, so rounded toward zero. The step
//! test divides by it, so a shorter length only makes the test stricter; the relative loss
//! is below 2^-7, and the table costs half as much.
using ShortLength = std::uint16_t;

ShortLength shortened(float length) {
  std::uint32_t bits;
  std::memcpy(&bits, &length, sizeof bits);
  return ShortLength(bits >> 16);
}

float widened(ShortLength length) {
  const std::uint32_t bits = std::uint32_t(length) << 16;
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

//! The mean length of each unknown's edges at `x`.
void localLengths(const GraphLaplacian& l, const std::vector<Double2>& x,
                  std::vector<ShortLength>& lengths) {
#pragma omp parallel for num_threads(threadsFor(l.size)) schedule(dynamic, 4096)
  for (int i = 0; i < l.size; ++i) {
    double total = 0;
    for (std::uint32_t k = l.start[i]; k < l.start[i + 1]; ++k) {
      const int j = l.columnAt(i, k);
      const double dx = x[j][0] - x[i][0], dy = x[j][1] - x[i][1];
      total += std::sqrt(dx * dx + dy * dy);
    }
    lengths[i] = shortened(float(total / l.degree(i)));
  }
}

//! The largest step alpha * p of any unknown relative to its local edge length.
double largestRelativeStep(const std::vector<Float2>& p, const Double2& alpha,
                           const std::vector<ShortLength>& lengths) {
  double largest = 0;
  const int n = static_cast<int>(lengths.size());
#pragma omp parallel for num_threads(threadsFor(n)) schedule(dynamic, 8192) reduction(max : largest)
  for (int i = 0; i < n; ++i) {
    const double step = std::max(std::abs(alpha[0] * p[i][0]), std::abs(alpha[1] * p[i][1]));
    // A node whose edges have no length can only stop the solve by the residual floor.
    const double length = widened(lengths[i]);
    const double ratio = length > 0 ? step / length : (step > 0 ? HUGE_VAL : 0.0);
    largest = std::max(largest, ratio);
  }
  return largest;
}

}  // namespace

bool RelaxationSolve::solve(const GraphLaplacian& l, std::vector<int> first,
                            std::vector<Double2>& x, int& iterations) {
  iterations = 0;
  const int n = l.size;
  if (n == 0) return true;
  AggregationMultigrid multigrid;
  if (!multigrid.build(l, std::move(first))) return false;

  // The right-hand side is what the fixed slots pull with; its norm scales the floor.
  const Double2 rhs = blockSum(n, [&](int i) {
    double s0 = 0, s1 = 0;
    for (std::uint32_t k = l.start[i]; k < l.start[i + 1]; ++k) {
      const int j = l.columnAt(i, k);
      if (j >= n) {
        s0 += x[j][0];
        s1 += x[j][1];
      }
    }
    return Double2{s0 * s0, s1 * s1};
  });
  const auto settled = [&](const Double2& squaredNorm) {
    for (int c = 0; c < 2; ++c)
      if (std::sqrt(squaredNorm[c]) > kResidualFloor * std::max(std::sqrt(rhs[c]), 1e-300))
        return false;
    return true;
  };

  // The hierarchy's build tables are gone: their pages go before the vectors come.
  trimHeap();
  std::vector<Float2> r(static_cast<std::size_t>(n));
  // The direction and the product with it (which then holds the preconditioned residual)
  // are read through the columns: zero in the fixed slots.
  std::vector<Float2> p(std::size_t(l.columns()), Float2{});
  std::vector<Float2> w(std::size_t(l.columns()), Float2{});
  if (settled(residualOf(l, x, r))) return true;
  std::vector<ShortLength> lengths(static_cast<std::size_t>(n));
  localLengths(l, x, lengths);

  multigrid.apply(r.data(), w.data());
  Double2 rz = blockSum(n, [&](int i) {
    p[i] = w[i];
    return Double2{double(r[i][0]) * w[i][0], double(r[i][1]) * w[i][1]};
  });
  for (iterations = 1; iterations <= kMaxIterations; ++iterations) {
    const Double2 pq = blockSum(n, [&](int i) {
      const Double2 q = productRow(l, i, p.data());
      w[i] = {float(q[0]), float(q[1])};
      return Double2{q[0] * p[i][0], q[1] * p[i][1]};
    });
    // A column already solved has a zero direction: it takes no step.
    Double2 alpha{};
    for (int c = 0; c < 2; ++c) alpha[c] = pq[c] > 0 ? rz[c] / pq[c] : 0.0;
    const Double2 rr = blockSum(n, [&](int i) {
      x[i][0] += alpha[0] * p[i][0];
      x[i][1] += alpha[1] * p[i][1];
      const double r0 = r[i][0] - alpha[0] * w[i][0];
      const double r1 = r[i][1] - alpha[1] * w[i][1];
      r[i] = {float(r0), float(r1)};
      return Double2{r0 * r0, r1 * r1};
    });
    if (settled(rr)) return true;
    if (largestRelativeStep(p, alpha, lengths) <= kStepBound) {
      // The lengths of the start may be longer than those of the solution: confirm with
      // the lengths at the positions reached.
      localLengths(l, x, lengths);
      if (largestRelativeStep(p, alpha, lengths) <= kStepBound) return true;
    }
    if (iterations % kResidualRefresh == 0 && settled(residualOf(l, x, r))) return true;
    multigrid.apply(r.data(), w.data());
    const Double2 rzNext = blockSum(n, [&](int i) {
      return Double2{double(r[i][0]) * w[i][0], double(r[i][1]) * w[i][1]};
    });
    Double2 beta{};
    for (int c = 0; c < 2; ++c) beta[c] = rz[c] > 0 ? rzNext[c] / rz[c] : 0.0;
    rz = rzNext;
#pragma omp parallel for num_threads(threadsFor(n)) schedule(dynamic, 4096)
    for (int i = 0; i < n; ++i)
      p[i] = {float(w[i][0] + beta[0] * p[i][0]), float(w[i][1] + beta[1] * p[i][1])};
  }
  return false;
}

}  // namespace syb
