/*
 * Runs adjustPolygon over a table of rings and demands the exact outcome: point order, first point
 * and z. Each ring is copied, adjusted in place and held against either its original or its plain
 * reversal. The sign of the area is then checked separately, by a shoelace sum in double.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/AdjustPolygon.h"
#include "tools/PolygonTestSupport.h"

namespace landweave {
namespace {

using polygontest::describe;
using polygontest::Ring;

// The sizes are compared first because std::equal reads as many points from b as a has. A rotated
// ring fails, since the first point counts too.
bool exactlySame(const Ring& a, const Ring& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), syb::exactlyEqual);
}

Ring reversed(Ring ring) {
  std::reverse(ring.begin(), ring.end());
  return ring;
}

struct OrientationCase {
  std::string name;
  Ring polygon;
  bool reversed;
};

TEST(AdjustPolygon, ReversesExactlyTheCounterClockwiseRings) {
  // z values differ so that a point whose z is lost or swapped shows.
  const std::vector<OrientationCase> cases = {
      {"counter-clockwise hexagon",
       {{2, 0, 1}, {1, 1.7f, 2}, {-1, 1.7f, 3}, {-2, 0, 4}, {-1, -1.7f, 5}, {1, -1.7f, 6}},
       true},
      {"clockwise hexagon",
       {{1, -1.7f, 6}, {-1, -1.7f, 5}, {-2, 0, 4}, {-1, 1.7f, 3}, {1, 1.7f, 2}, {2, 0, 1}},
       false},
      // Counter-clockwise only once the closing side (10,0) -> (0,10) is counted.
      {"counter-clockwise, sign in the closing side", {{0, 10}, {0, 0}, {10, 0}}, true},
      {"clockwise square far from the origin",
       {{1000, 1000}, {1000, 1001}, {1001, 1001}, {1001, 1000}},
       false},
      {"collinear points", {{0, 0, 1}, {1, 1, 2}, {3, 3, 3}, {2, 2, 4}}, false},
      {"there and back along a line", {{0, 0}, {2, 0}, {1, 0}}, false},
      {"two points", {{0, 0, 1}, {3, 4, 2}}, false},
      {"one point", {{5, 6, 7}}, false},
      {"no point", {}, false},
  };
  for (const OrientationCase& c : cases) {
    Ring polygon = c.polygon;
    adjustPolygon(polygon);
    // For (0,10), (0,0), (10,0) the shoelace sum is 100, all of it from the closing side, so
    // (10,0) must come first afterwards.
    const Ring expected = c.reversed ? reversed(c.polygon) : c.polygon;
    EXPECT_TRUE(exactlySame(polygon, expected))
        << c.name << ": got " << describe(polygon) << ", expected " << describe(expected);
    // Zero passes too: collinear rings and those of fewer than three points enclose nothing.
    EXPECT_LE(polygontest::twiceSignedArea(polygon), 0.0) << c.name;
  }
}

}  // namespace
}  // namespace landweave
