#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "host/Circle.h"
#include "host/Graph.h"
#include "host/Property.h"
#include "maplayout/PathFitting.h"
#include "maplayout/RunStopped.h"
#include "support/CaptureStream.h"

namespace landweave {
namespace {

using syb::Circle;
using syb::Coord;
using syb::node;
using syb::Vec2d;
using Path = std::vector<node>;

constexpr double TOLERANCE = 1e-9;
//! For values that went through single precision.
constexpr double FLOAT_TOLERANCE = 1e-5;

//! Skeleton nodes of a region graph, each given its clearance by one outline node straight
//! above it (or none for a negative clearance).
class Skeleton {
 public:
  Skeleton()
      : graph_(syb::newGraph()), layout_(graph_->getProperty<syb::LayoutProperty>("viewLayout")) {}
  ~Skeleton() { delete graph_; }
  Skeleton(const Skeleton&) = delete;
  Skeleton& operator=(const Skeleton&) = delete;

  node add(Coord p, float clearance) {
    const node n = place(p);
    if (clearance >= 0) {
      const node wall = place({p.x, p.y + clearance, p.z});
      outline_.insert(wall);
      graph_->addEdge(wall, n);
    }
    return n;
  }
  node place(Coord p) {
    const node n = graph_->addNode();
    layout_->setNodeValue(n, p);
    return n;
  }
  //! Nodes along a polyline, each with the same clearance.
  Path line(const std::vector<Coord>& points, float clearance) {
    Path path;
    for (const Coord& p : points) path.push_back(add(p, clearance));
    return path;
  }

  syb::Graph* graph() const { return graph_; }
  std::set<node>& outline() { return outline_; }

 private:
  syb::Graph* graph_;
  syb::LayoutProperty* layout_;
  std::set<node> outline_;
};

double cross(const Vec2d& a, const Vec2d& b) { return a.x * b.y - a.y * b.x; }

// ---- placementScore ---------------------------------------------------------------------

TEST(PlacementScore, IsLabelLengthTimesTheSquareOfTheLargestFittingSize) {
  struct Case {
    double len, halfHeight, labelLength, expected;
  };
  // expected = L * s^2 with s = min(h, len / L), worked out by hand.
  const Case cases[] = {
      {10, 2, 4, 16},   // the height limits: s = 2
      {4, 3, 2, 8},     // the length limits: s = 4 / 2
      {6, 2, 3, 12},    // both limit equally: s = 2
      {5, 1, 1, 1},     // a one-character label: s = min(1, 5)
      {0, 3, 2, 0},     // no length
      {3, 10, 2, 4.5},  // a long label on a short stretch: s = 3 / 2
  };
  for (const Case& c : cases)
    EXPECT_NEAR(placementScore(c.len, c.halfHeight, c.labelLength), c.expected, TOLERANCE)
        << "len " << c.len << " h " << c.halfHeight << " L " << c.labelLength;
}

// ---- OutlineFlags -----------------------------------------------------------------------

TEST(OutlineFlags, HoldsTheNodesOfItsSetAndNoOther) {
  const std::set<node> outline = {node(0), node(3), node(7)};
  OutlineFlags flags(outline);
  for (unsigned id = 0; id < 12; ++id)
    EXPECT_EQ(flags.contains(node(id)), outline.contains(node(id))) << "id " << id;
  EXPECT_FALSE(flags.contains(node()));  // the invalid node, far past every stored id
  flags.insert(node(20));
  EXPECT_TRUE(flags.contains(node(20)));
  EXPECT_FALSE(flags.contains(node(19)));
  EXPECT_TRUE(flags.contains(node(3)));
}

TEST(OutlineFlags, FittingGivesTheSameResultsAsWithTheOrderedSet) {
  // Clearances 1, 1, 2, 2, 2 along a line: boxes, runs and clearances must not depend on
  // how the outline is looked up.
  Skeleton s;
  const Path path = {s.add({0, 0}, 1), s.add({1, 0}, 1), s.add({2, 0}, 2),
                     s.add({3, 0}, 2), s.add({4, 0}, 2), s.add({5, 0}, 2)};
  const OutlineFlags flags(s.outline());
  for (node n : path) EXPECT_EQ(minDist(n, s.graph(), flags), minDist(n, s.graph(), s.outline()));

  Vec2d a1(0, 0), b1(0, 0), a2(0, 0), b2(0, 0);
  double h1 = 0, h2 = 0;
  EXPECT_EQ(findPath5(s.graph(), path, flags, 3, a1, b1, h1),
            findPath5(s.graph(), path, s.outline(), 3, a2, b2, h2));
  EXPECT_EQ(a1, a2);
  EXPECT_EQ(b1, b2);
  EXPECT_EQ(h1, h2);

  double score1 = -1, score2 = -1;
  EXPECT_EQ(pathCleaner2(s.graph(), path, flags, 3, score1),
            pathCleaner2(s.graph(), path, s.outline(), 3, score2));
  EXPECT_EQ(score1, score2);
  EXPECT_GT(score1, 0);
}

// ---- minDist ----------------------------------------------------------------------------

TEST(MinDist, IsTheDistanceToTheNearestOutlineNeighbourInSpace) {
  Skeleton s;
  const node n = s.place({0, 0, 0});
  const node inner = s.place({0.5f, 0, 0});  // closer, but not an outline node
  const node far = s.place({5, 0, 0});
  const node near = s.place({0, 0, 3});  // its distance is along z only
  const node unjoined = s.place({0.1f, 0, 0});
  s.outline() = {far, near, unjoined};
  s.graph()->addEdge(n, inner);
  s.graph()->addEdge(far, n);
  s.graph()->addEdge(n, near);

  EXPECT_NEAR(minDist(n, s.graph(), s.outline()), 3.0, FLOAT_TOLERANCE);
}

TEST(MinDist, IsMinusOneWithoutOutlineNeighbour) {
  Skeleton s;
  const node n = s.add({0, 0}, -1);
  const node other = s.add({1, 0}, 2);
  s.graph()->addEdge(n, other);
  EXPECT_EQ(minDist(n, s.graph(), s.outline()), -1.0);
  EXPECT_NEAR(minDist(other, s.graph(), s.outline()), 2.0, FLOAT_TOLERANCE);
}

// ---- circleBox --------------------------------------------------------------------------

TEST(CircleBox, CrossingCirclesGiveABoxAlongTheLineOfCentres) {
  // Centres 5 apart, radii 3 and 4: each end is the middle of a chord of one circle cut by
  // a circle of the other radius put 5 further out on the line of centres. Those chords
  // belong to a 3-4-5 triangle: half-height 3 * 4 / 5.
  const Circle c1({1, 2}, 3);
  const Circle c2({4, 6}, 4);
  Vec2d m1(7, 7);
  Vec2d m2(7, 7);
  double halfHeight = -5;
  ASSERT_TRUE(circleBox(c1, c2, m1, m2, halfHeight));

  EXPECT_NEAR(halfHeight, 2.4, TOLERANCE);
  const Vec2d axis = c2.center - c1.center;
  EXPECT_NEAR(cross(m1 - c1.center, axis), 0, TOLERANCE);
  EXPECT_NEAR(cross(m2 - c1.center, axis), 0, TOLERANCE);
  // The far points are (1, 2) + 5 * (-0.6, -0.8) and (4, 6) - 5 * (-0.6, -0.8); the chord
  // middles lie 3.2 and 1.8 back towards the other centre.
  EXPECT_NEAR(m1.x, -0.08, TOLERANCE);
  EXPECT_NEAR(m1.y, 0.56, TOLERANCE);
  EXPECT_NEAR(m2.x, 5.92, TOLERANCE);
  EXPECT_NEAR(m2.y, 8.56, TOLERANCE);
}

TEST(CircleBox, CrossingCirclesHalfHeightAgreesWithTheChordFormula) {
  struct Case {
    Circle c1, c2;
  };
  const Case cases[] = {
      {Circle({0, 0}, 2), Circle({3, 0}, 2)},
      {Circle({-1, 4}, 1.5), Circle({0.5, 3}, 2.5)},
      {Circle({10, -3}, 7), Circle({2, 1}, 5)},
  };
  for (const Case& c : cases) {
    const double r1 = c.c1.radius;
    const double r2 = c.c2.radius;
    const double d = c.c1.center.dist(c.c2.center);
    const double h = std::max({r1, d, r2});
    // Two circles of radii r1, r2 whose centres are h apart cross on a chord at distance a
    // from the first centre, a = (h^2 + r1^2 - r2^2) / 2h, of half-length sqrt(r1^2 - a^2).
    const double a = (h * h + r1 * r1 - r2 * r2) / (2 * h);
    const double expected = std::sqrt(r1 * r1 - a * a);
    Vec2d m1;
    Vec2d m2;
    double halfHeight = 0;
    ASSERT_TRUE(circleBox(c.c1, c.c2, m1, m2, halfHeight));
    EXPECT_NEAR(halfHeight, expected, TOLERANCE) << "r1 " << r1 << " r2 " << r2 << " d " << d;
    const Vec2d axis = c.c2.center - c.c1.center;
    EXPECT_NEAR(cross(m1 - c.c1.center, axis), 0, 1e-9 * axis.norm());
    EXPECT_NEAR(cross(m2 - c.c1.center, axis), 0, 1e-9 * axis.norm());
  }
}

TEST(CircleBox, CircleInsideTheOtherGivesAHorizontalBoxInTheLargerOne) {
  const Circle large({1, 1}, 5);
  const Circle small({2, 1.5}, 1);
  for (bool largeFirst : {true, false}) {
    Vec2d m1;
    Vec2d m2;
    double halfHeight = 0;
    ASSERT_TRUE(largeFirst ? circleBox(large, small, m1, m2, halfHeight)
                           : circleBox(small, large, m1, m2, halfHeight));
    EXPECT_NEAR(m1.x, 1 - 4.3, TOLERANCE) << largeFirst;
    EXPECT_NEAR(m1.y, 1, TOLERANCE) << largeFirst;
    EXPECT_NEAR(m2.x, 1 + 4.3, TOLERANCE) << largeFirst;
    EXPECT_NEAR(m2.y, 1, TOLERANCE) << largeFirst;
    EXPECT_NEAR(halfHeight, std::sqrt(25 + 4.3 * 4.3), TOLERANCE) << largeFirst;
  }
}

TEST(CircleBox, EqualCirclesGiveTheHorizontalBoxOfTheCircle) {
  const double r = 1.5;
  const Circle c({2, 3}, r);
  Vec2d m1;
  Vec2d m2;
  double halfHeight = 0;
  ASSERT_TRUE(circleBox(c, c, m1, m2, halfHeight));
  EXPECT_NEAR(m1.x, 2 - 0.86 * r, TOLERANCE);
  EXPECT_NEAR(m1.y, 3, TOLERANCE);
  EXPECT_NEAR(m2.x, 2 + 0.86 * r, TOLERANCE);
  EXPECT_NEAR(m2.y, 3, TOLERANCE);
  EXPECT_NEAR(halfHeight, std::hypot(r, 0.86 * r), TOLERANCE);
}

TEST(CircleBox, DisjointCirclesGiveNoBoxAndLeaveTheOutputs) {
  Vec2d m1(7, 8);
  Vec2d m2(9, 10);
  double halfHeight = 11;
  EXPECT_FALSE(circleBox(Circle({0, 0}, 1), Circle({5, 0}, 1), m1, m2, halfHeight));
  EXPECT_EQ(m1, Vec2d(7, 8));
  EXPECT_EQ(m2, Vec2d(9, 10));
  EXPECT_EQ(halfHeight, 11);
}

// ---- findPath5 --------------------------------------------------------------------------

TEST(FindPath5, OneNodeGivesTheHorizontalBoxOfItsClearanceCircle) {
  Skeleton s;
  const Path path = {s.add({10, 20}, 2)};
  Vec2d m1;
  Vec2d m2;
  double halfHeight = 0;
  const double score = findPath5(s.graph(), path, s.outline(), 3, m1, m2, halfHeight);

  // Length 3.44 over 3 bytes is below the half-height hypot(2, 1.72): the length limits.
  const double h = std::hypot(2.0, 1.72);
  EXPECT_NEAR(score, 3.44 * 3.44 / 3, FLOAT_TOLERANCE);
  EXPECT_NEAR(m1.x, 10 - 1.72, FLOAT_TOLERANCE);
  EXPECT_NEAR(m2.x, 10 + 1.72, FLOAT_TOLERANCE);
  EXPECT_NEAR(m1.y, 20, FLOAT_TOLERANCE);
  EXPECT_NEAR(halfHeight, h, FLOAT_TOLERANCE);
}

TEST(FindPath5, PairOfCrossingCirclesBeatsTheSingleCircles) {
  // Two circles of radius 2, 3 apart: the box runs from 1.5 left of the first centre to
  // 1.5 right of the second, half-height sqrt(4 - 1.5^2); for a 10-byte label its score
  // min(1.32, 0.6) * min(13.2, 6) = 3.6 beats a single circle's 0.344 * 3.44.
  Skeleton s;
  const Path path = {s.add({0, 0}, 2), s.add({3, 0}, 2)};
  Vec2d m1;
  Vec2d m2;
  double halfHeight = 0;
  const double score = findPath5(s.graph(), path, s.outline(), 10, m1, m2, halfHeight);

  EXPECT_NEAR(score, 3.6, FLOAT_TOLERANCE);
  EXPECT_NEAR(m1.x, -1.5, FLOAT_TOLERANCE);
  EXPECT_NEAR(m2.x, 4.5, FLOAT_TOLERANCE);
  EXPECT_NEAR(m1.y, 0, FLOAT_TOLERANCE);
  EXPECT_NEAR(m2.y, 0, FLOAT_TOLERANCE);
  EXPECT_NEAR(halfHeight, std::sqrt(1.75), FLOAT_TOLERANCE);
}

TEST(FindPath5, PairsPastTheFirstBoxlessPartnerAreNotTried) {
  // The same good pair as above, but a small far-away circle stands between them on the
  // path: from the first node the search stops at it, so only single circles are scored
  // and the first of the two equal best ones keeps the box.
  Skeleton s;
  const Path path = {s.add({0, 0}, 2), s.add({20, 0}, 0.5f), s.add({3, 0}, 2)};
  Vec2d m1;
  Vec2d m2;
  double halfHeight = 0;
  const double score = findPath5(s.graph(), path, s.outline(), 10, m1, m2, halfHeight);

  EXPECT_NEAR(score, 3.44 * 3.44 / 10, FLOAT_TOLERANCE);
  EXPECT_NEAR(m1.x, -1.72, FLOAT_TOLERANCE);
  EXPECT_NEAR(m2.x, 1.72, FLOAT_TOLERANCE);
}

TEST(FindPath5, EmptyPathScoresZeroAndLeavesTheOutputs) {
  Skeleton s;
  Vec2d m1(1, 2);
  Vec2d m2(3, 4);
  double halfHeight = 5;
  EXPECT_EQ(findPath5(s.graph(), {}, s.outline(), 1, m1, m2, halfHeight), 0);
  EXPECT_EQ(m1, Vec2d(1, 2));
  EXPECT_EQ(m2, Vec2d(3, 4));
  EXPECT_EQ(halfHeight, 5);
}

TEST(FindPath5, NodeMissingFromTheGraphReportsAndScoresZeroKeepingEarlierBoxes) {
  Skeleton s;
  const node kept = s.add({0, 0}, 1);
  const node gone = s.add({100, 100}, 1);
  s.graph()->delNode(gone);
  Vec2d m1;
  Vec2d m2;
  double halfHeight = 0;
  test::CaptureStream errors(std::cerr);
  EXPECT_EQ(findPath5(s.graph(), {kept, gone}, s.outline(), 1, m1, m2, halfHeight), 0);
  EXPECT_EQ(errors.text(), "CAAAAAAA\n");
  // The first node's own box was stored before the missing node was met.
  EXPECT_NEAR(m1.x, -0.86, FLOAT_TOLERANCE);
  EXPECT_NEAR(m2.x, 0.86, FLOAT_TOLERANCE);
  EXPECT_NEAR(halfHeight, std::hypot(1.0, 0.86), FLOAT_TOLERANCE);
}

// ---- pathCleaner2 -----------------------------------------------------------------------

TEST(PathCleaner2, ThreeNodePathGivesTheRunOfItsFirstTwoScoredWithTheSecondsClearance) {
  Skeleton s;
  const Path path = {s.add({0, 0}, 5), s.add({4, 0}, 1), s.add({8, 0}, 1)};
  double best = -1;
  EXPECT_EQ(pathCleaner2(s.graph(), path, s.outline(), 2, best), (Path{path[0], path[1]}));
  // Length 4, height 1 (not the first node's 5): min(1, 2) * min(2, 4).
  EXPECT_NEAR(best, 2, FLOAT_TOLERANCE);
}

TEST(PathCleaner2, StraightEvenPathGivesOneRunWithoutTheLastNode) {
  Skeleton s;
  const Path path = s.line({{0, 0}, {1, 0}, {2, 0}, {3, 0}, {4, 0}, {5, 0}}, 1);
  double best = -1;
  EXPECT_EQ(pathCleaner2(s.graph(), path, s.outline(), 1, best),
            Path(path.begin(), path.end() - 1));
  EXPECT_NEAR(best, 1, FLOAT_TOLERANCE);  // length 4, height 1: min(1, 4) * min(1, 4)
}

TEST(PathCleaner2, RunsEndAtABendOrAClearanceChangeAndTheBestRunWins) {
  // A run of length 2, a right-angle turn, then a run of length 4 that starts on the node
  // where the first one ended. For a 4-byte label they score 0.5 * 2 and 1 * 4.
  Skeleton s;
  const Path path = s.line({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {2, 3}, {2, 4}, {2, 5}}, 1);
  double best = -1;
  EXPECT_EQ(pathCleaner2(s.graph(), path, s.outline(), 4, best),
            (Path{path[2], path[3], path[4], path[5], path[6]}));
  EXPECT_NEAR(best, 4, FLOAT_TOLERANCE);

  struct Case {
    const char* what;
    float thirdClearance;
    std::size_t firstRunLength;
  };
  // Clearances 1, 1, c, 1, 1 on a straight line: c outside [0.9, 1.1] ends the first run.
  const Case cases[] = {{"wider", 1.2f, 2}, {"narrower", 0.8f, 2}, {"within", 1.05f, 4}};
  for (const Case& c : cases) {
    Skeleton t;
    const Path line = {t.add({0, 0}, 1), t.add({1, 0}, 1), t.add({2, 0}, c.thirdClearance),
                       t.add({3, 0}, 1), t.add({4, 0}, 1)};
    double score = -1;
    // With L = 100 every run scores len^2 / 100, so the longest run wins.
    const Path run = pathCleaner2(t.graph(), line, t.outline(), 100, score);
    EXPECT_EQ(run.size(), c.firstRunLength) << c.what;
    EXPECT_EQ(run.front(), line[0]) << c.what;
  }
}

TEST(PathCleaner2, TwoNodePathGivesNoRunAndScoreZero) {
  Skeleton s;
  const Path path = s.line({{0, 0}, {1, 0}}, 1);
  double best = -1;
  EXPECT_TRUE(pathCleaner2(s.graph(), path, s.outline(), 1, best).empty());
  EXPECT_EQ(best, 0);
}

TEST(PathCleaner2, OneNodePathComesBackAsItIsWithTheScoreUntouched) {
  Skeleton s;
  const Path path = s.line({{0, 0}}, 1);
  double best = 42;
  EXPECT_EQ(pathCleaner2(s.graph(), path, s.outline(), 1, best), path);
  EXPECT_EQ(best, 42);
}

TEST(PathCleaner2, CoincidentPointsStopTheRunWithBothPoints) {
  Skeleton s;
  const Path path = s.line({{0, 0}, {1, 2, 3}, {1, 2, 3}, {5, 0}}, 1);
  double best = -1;
  test::CaptureStream errors(std::cerr);
  EXPECT_THROW(pathCleaner2(s.graph(), path, s.outline(), 1, best), RunStopped);
  EXPECT_EQ(errors.text(), "III\n(1,2,3)  (1,2,3)\n");
}

// ---- pathCleaner ------------------------------------------------------------------------

TEST(PathCleaner, KeepsTheEndsAndARightAngleCorner) {
  Skeleton s;
  const Path run = s.line({{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}}, 1);
  EXPECT_EQ(pathCleaner(s.graph(), run), (Path{run[0], run[2], run[4]}));
}

TEST(PathCleaner, StraightRunKeepsOnlyItsEnds) {
  Skeleton s;
  const Path run = s.line({{0, 0}, {1, 0.01f}, {2, 0}, {3, 0.01f}, {4, 0}}, 1);
  EXPECT_EQ(pathCleaner(s.graph(), run), (Path{run[0], run[4]}));
  const Path pair = s.line({{0, 0}, {1, 1}}, 1);
  EXPECT_EQ(pathCleaner(s.graph(), pair), pair);
}

TEST(PathCleaner, PointTooCloseToItsPredecessorIsPassedOver) {
  // The third point lies within 0.001 of the second: no direction, A and B stay; at the
  // bend found with the fourth point, the node before the fourth (the close one) is kept.
  Skeleton s;
  const Path run = s.line({{0, 0}, {1, 0}, {1, 0.0005f}, {2, 1}}, 1);
  EXPECT_EQ(pathCleaner(s.graph(), run), (Path{run[0], run[2], run[3]}));
}

TEST(PathCleaner, RunOfFewerThanTwoNodesIsInvalid) {
  Skeleton s;
  const Path one = s.line({{0, 0}}, 1);
  test::CaptureStream errors(std::cerr);
  EXPECT_TRUE(pathCleaner(s.graph(), one).empty());
  EXPECT_TRUE(pathCleaner(s.graph(), {}).empty());
  EXPECT_EQ(errors.text(), "INVALID PATH\nINVALID PATH\n");
}

}  // namespace
}  // namespace landweave
