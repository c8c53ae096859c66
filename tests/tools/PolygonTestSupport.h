#pragma once
// Small helpers shared by the polygon tool tests.

#include <gtest/gtest.h>

#include <cstddef>
#include <sstream>
#include <string>
#include <vector>

#include "host/Vector.h"

namespace landweave::polygontest {

using Ring = std::vector<syb::Coord>;

//! Twice the signed area (shoelace, closing side included), in double.
inline double twiceSignedArea(const Ring& ring) {
  double sum = 0;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const syb::Coord& p = ring[i];
    const syb::Coord& q = ring[(i + 1) % ring.size()];
    sum += static_cast<double>(p.x) * q.y - static_cast<double>(p.y) * q.x;
  }
  return sum;
}

inline std::string describe(const Ring& ring) {
  std::ostringstream out;
  out << "[";
  for (const syb::Coord& p : ring) out << " " << p;
  out << " ]";
  return out.str();
}

//! Success when `actual` is `expected` (bit for bit) read from some starting point, in the
//! same direction.
inline ::testing::AssertionResult isSameRing(const Ring& actual, const Ring& expected) {
  if (actual.size() == expected.size()) {
    const std::size_t n = actual.size();
    if (n == 0) return ::testing::AssertionSuccess();
    for (std::size_t shift = 0; shift < n; ++shift) {
      bool all = true;
      for (std::size_t k = 0; k < n && all; ++k)
        all = syb::exactlyEqual(actual[(shift + k) % n], expected[k]);
      if (all) return ::testing::AssertionSuccess();
    }
  }
  return ::testing::AssertionFailure()
         << "got " << describe(actual) << ", expected the ring " << describe(expected);
}

}  // namespace landweave::polygontest
