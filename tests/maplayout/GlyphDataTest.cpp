/*
 * Checks the data prepared for drawing the glyphs: polygons and label paths normalised to the unit
 * square around the origin, and a centre line with widths for the band of triangles between two
 * polygons. A test fills the inputs of a node through Glyphs::add, calls prepare() once on the
 * tree subgraph and reads the outputs from the input graph by name. The centre line is compared
 * with a B-spline evaluated independently here from basis functions. The remaining tests cover
 * nodes with too few points, flat polygons and an output name already taken by another type.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "host/Graph.h"
#include "host/Property.h"
#include "maplayout/GlyphData.h"
#include "maplayout/RunStopped.h"
#include "support/CaptureStream.h"

namespace landweave {
namespace {

using syb::Coord;
using syb::node;
using Points = std::vector<Coord>;
using Numbers = std::vector<double>;

constexpr double TOLERANCE = 1e-6;

// Names every output that a skipped node must leave at its default. An output missing from this
// list is not covered by that test.
const char* const OUTPUTS[] = {
    "viewPolygonCoordsNormalized",
    "viewPolygonCoords2Normalized",
    "viewBorderPolygon",
    "viewBorderPolygonNormalized",
    "viewBorderPolygonTexCoords",
    "viewBorderPolygonCenterLine",
    "viewBorderPolygonCenterLineSizes",
    "viewBorderPolygonCenterLineNormalized",
    "viewBorderPolygonCenterLineSizesNormalized",
    "viewLabelPathsNormalized",
    "viewLabelPathsSizeNormalized",
};

void expectPoints(const Points& actual, const Points& expected, const std::string& what) {
  // A fatal failure leaves only this helper, not the calling test. It is needed before the loop,
  // which would otherwise read past the end of a shorter result.
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(actual[i].x, expected[i].x, TOLERANCE) << what << " point " << i;
    EXPECT_NEAR(actual[i].y, expected[i].y, TOLERANCE) << what << " point " << i;
    EXPECT_NEAR(actual[i].z, expected[i].z, TOLERANCE) << what << " point " << i;
  }
}

void expectNumbers(const Numbers& actual, const Numbers& expected, const std::string& what) {
  ASSERT_EQ(actual.size(), expected.size()) << what;
  for (std::size_t i = 0; i < expected.size(); ++i)
    EXPECT_NEAR(actual[i], expected[i], TOLERANCE) << what << " value " << i;
}

//! An input graph whose tree subgraph holds every node added, with the glyph inputs set.
class Glyphs {
 public:
  // The tree is made from graph_, so graph_ must stay declared first among the members.
  Glyphs() : graph_(syb::newGraph()), tree_(graph_->addSubGraph(nullptr, "unnamed")) {}
  ~Glyphs() { delete graph_; }
  // The destructor deletes graph_, so a copy would delete the same graph a second time.
  Glyphs(const Glyphs&) = delete;
  Glyphs& operator=(const Glyphs&) = delete;

  // Tests fill this by position in braces, so the order of the fields is part of how it is used.
  // Triangles are held as three consecutive points each, and onBorder has one flag for each of
  // those points.
  struct Input {
    Points polygon;
    Points inner;
    Points triangles;
    std::vector<bool> onBorder;
    Points labelPath;
    Numbers labelSizes;
  };

  node add(const Input& in) {
    const node n = graph_->addNode();
    // The node is created in the input graph and then entered in the tree, because
    // prepareGlyphData is given only the tree. The inputs are set on the input graph's properties.
    tree_->addNode(n);
    coords("viewPolygonCoords")->setNodeValue(n, in.polygon);
    coords("viewPolygonCoords2")->setNodeValue(n, in.inner);
    coords("viewTriangles")->setNodeValue(n, in.triangles);
    graph_->getProperty<syb::BooleanVectorProperty>("viewTrianglesBorder")
        ->setNodeValue(n, in.onBorder);
    coords("viewLabelPaths")->setNodeValue(n, in.labelPath);
    numbers("viewLabelPathsSize")->setNodeValue(n, in.labelSizes);
    return n;
  }

  void prepare() { prepareGlyphData(tree_); }

  syb::CoordVectorProperty* coords(const std::string& name) {
    return graph_->getProperty<syb::CoordVectorProperty>(name);
  }
  syb::DoubleVectorProperty* numbers(const std::string& name) {
    return graph_->getProperty<syb::DoubleVectorProperty>(name);
  }
  const Points& points(const std::string& name, node n) { return coords(name)->getNodeValue(n); }
  const Numbers& values(const std::string& name, node n) { return numbers(name)->getNodeValue(n); }
  syb::Graph* graph() const { return graph_; }
  syb::Graph* tree() const { return tree_; }

 private:
  syb::Graph* graph_;
  syb::Graph* tree_;
};

// Width 4 and height 2 differ, so a mix-up of the axes or a common scale for both would show in
// the normalised values.
const Points BOX = {{0, 0}, {0, 2}, {4, 2}, {4, 0}};
const Points INNER = {{1, 0.5f}, {1, 1.5f}, {3, 1.5f}, {3, 0.5f}};
const Points TRIANGLE = {{0, 0, 0}, {2, 0, 0}, {2, 2, 0}};

// Each axis is shifted by the box's minimum, divided by its extent and lowered by a half: (1, 2)
// becomes 1/4 - 0.5 = -0.25 and 2/2 - 0.5 = 0.5. The label path uses the box of the region
// polygon, not its own, and a label size is divided by the scale S alone.
TEST(PrepareGlyphData, NormalisesTheBoxOfTheRegionPolygonOntoTheUnitSquare) {
  Glyphs glyphs;
  const node n = glyphs.add({BOX, {{2, 1, 7}, {0, 0}, {4, 2}}, {}, {}, {{2, 1}, {1, 2}}, {2}});
  glyphs.prepare();

  expectPoints(glyphs.points("viewPolygonCoordsNormalized", n),
               {{-0.5f, -0.5f}, {-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}}, "polygon");
  expectPoints(glyphs.points("viewPolygonCoords2Normalized", n),
               {{0, 0, 0}, {-0.5f, -0.5f}, {0.5f, 0.5f}}, "inner polygon, z dropped");
  expectPoints(glyphs.points("viewLabelPathsNormalized", n), {{0, 0}, {-0.25f, 0.5f}},
               "label path");
  // S = max(4, 2) - min(0, 0) = 4.
  expectNumbers(glyphs.values("viewLabelPathsSizeNormalized", n), {0.5}, "label sizes");
}

TEST(PrepareGlyphData, SizeScaleIsTheLargerMaximumMinusTheSmallerMinimum) {
  Glyphs glyphs;
  // BOX moved by 10 along x. The label point still normalises to the centre, (12 - 10) / 4 - 0.5 =
  // 0, while the sizes depend on where the box lies: 7 / 14 and 14 / 14.
  const Points shifted = {{10, 0}, {10, 2}, {14, 2}, {14, 0}};
  const node n = glyphs.add({shifted, shifted, {}, {}, {{12, 1}}, {7, 14}});
  glyphs.prepare();

  // max(14, 2) - min(10, 0) = 14, not the box's larger side 4.
  expectNumbers(glyphs.values("viewLabelPathsSizeNormalized", n), {0.5, 1.0}, "label sizes");
  expectPoints(glyphs.points("viewLabelPathsNormalized", n), {{0, 0}}, "label path");
}

// The flag tells which polygon a point lies on. The first point is flagged and the third is not,
// so with an unflagged second point the first side crosses the band, and with a flagged one the
// side from the second to the third point does. The centre is the midpoint of that side and the
// width a third of its length: (2, 0)-(2, 2) gives (2, 1) and 2/3.
TEST(PrepareGlyphData, BandTriangleGivesItsCrossingSideByTheFlagOfItsSecondPoint) {
  struct Case {
    bool flag;
    Coord center;
    Coord centerN;
    double widthN;
    Numbers tex;
  };
  // In the box (0, 0)-(4, 2) the triangle normalises to (-0.5, -0.5), (0, -0.5), (0, 0.5).
  const Case cases[] = {
      {false, {1, 0, 0}, {-0.25f, -0.5f}, 0.5 / 3, {0, 0, 1, 1, 0, 1}},
      {true, {2, 1, 0}, {0, 0}, 1.0 / 3, {0, 0, 1, 0, 1, 1}},
  };
  for (const Case& c : cases) {
    const std::string what = c.flag ? "flag true" : "flag false";
    Glyphs glyphs;
    // Only the second flag varies, so any difference between the two cases is due to it.
    const node n = glyphs.add({BOX, INNER, TRIANGLE, {true, c.flag, false}, {}, {}});
    glyphs.prepare();

    // One control point: the curve is its four copies.
    expectPoints(glyphs.points("viewBorderPolygonCenterLine", n), Points(4, c.center),
                 what + " centre line");
    expectNumbers(glyphs.values("viewBorderPolygonCenterLineSizes", n), {2.0 / 3},
                  what + " widths");
    expectPoints(glyphs.points("viewBorderPolygonCenterLineNormalized", n), Points(4, c.centerN),
                 what + " normalised centre line");
    // Measured on the normalised side, not scaled from the plain width. Both sides have length 2
    // before, but 2 / 4 = 0.5 along x and 2 / 2 = 1 along y after.
    expectNumbers(glyphs.values("viewBorderPolygonCenterLineSizesNormalized", n), {c.widthN},
                  what + " normalised widths");
    // Two numbers for each triangle point. The points at either end of the crossing side get
    // different first numbers.
    expectNumbers(glyphs.values("viewBorderPolygonTexCoords", n), c.tex, what + " texture");
    expectPoints(glyphs.points("viewBorderPolygon", n), TRIANGLE, what + " border polygon");
    expectPoints(glyphs.points("viewBorderPolygonNormalized", n),
                 {{-0.5f, -0.5f}, {0, -0.5f}, {0, 0.5f}}, what + " normalised border");
  }
}

// One centre point comes from each triangle, and the curve has four points for each centre point.
TEST(PrepareGlyphData, ThreeTrianglesGiveThreeCentrePointsAndTwelveCurvePoints) {
  Glyphs glyphs;
  const Points triangles = {{0, 0, 5}, {2, 0, 5}, {2, 2, 5},  // z is dropped
                            {0, 0, 0}, {0, 2, 0}, {2, 2, 0}, {2, 2, 0}, {4, 2, 0}, {4, 0, 0}};
  const node n = glyphs.add(
      {BOX, INNER, triangles, {true, false, false, true, true, false, true, false, false}, {}, {}});
  glyphs.prepare();

  // Crossing sides: (0,0)-(2,0), (0,2)-(2,2) (flag set), (2,2)-(4,2).
  const Points centers = {{1, 0, 5}, {1, 2, 0}, {3, 2, 0}};
  // With three control points the test fixes only the length and the two ends of the curve; its
  // inner points are checked further down, from four control points on.
  const Points curve = glyphs.points("viewBorderPolygonCenterLine", n);
  ASSERT_EQ(curve.size(), 12u);
  // The clamped curve starts and ends on the end control points.
  expectPoints({curve.front(), curve.back()}, {centers.front(), centers.back()}, "curve ends");
  EXPECT_EQ(glyphs.points("viewBorderPolygonCenterLineNormalized", n).size(), 12u);
  expectNumbers(glyphs.values("viewBorderPolygonCenterLineSizes", n), {2.0 / 3, 2.0 / 3, 2.0 / 3},
                "widths");
  EXPECT_EQ(glyphs.values("viewBorderPolygonCenterLineSizesNormalized", n).size(), 3u);
  EXPECT_EQ(glyphs.values("viewBorderPolygonTexCoords", n),
            (Numbers{0, 0, 1, 1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 0, 1, 1, 0, 1}));

  // The border polygon is the triangle list itself with z set to 0, whereas the centre line above
  // keeps the 5 of the first triangle.
  const Points border = glyphs.points("viewBorderPolygon", n);
  ASSERT_EQ(border.size(), triangles.size());
  for (std::size_t i = 0; i < border.size(); ++i) {
    EXPECT_EQ(border[i].x, triangles[i].x) << i;
    EXPECT_EQ(border[i].y, triangles[i].y) << i;
    EXPECT_EQ(border[i].z, 0) << i;
  }
}

//! Cox-de Boor basis function N(i, p) at t on clamped knots; the last span is closed at 1.
double cubicBasis(const std::vector<double>& knots, std::size_t i, unsigned p, double t) {
  if (p == 0) {
    // The spans are half-open, so at t = 1 none would hold t and the curve's last point would come
    // out as the origin. Asking for a span of positive length picks the last real one among the
    // repeated end knots.
    const bool lastSpan = t == knots.back() && knots[i] < knots[i + 1] && knots[i + 1] == t;
    return (knots[i] <= t && t < knots[i + 1]) || lastSpan ? 1.0 : 0.0;
  }
  double value = 0;
  // Repeated knots at the ends make this span empty. Its term then counts as zero, where dividing
  // would give 0 / 0. The same holds for the second term.
  if (knots[i + p] > knots[i])
    value += (t - knots[i]) / (knots[i + p] - knots[i]) * cubicBasis(knots, i, p - 1, t);
  if (knots[i + p + 1] > knots[i + 1])
    value += (knots[i + p + 1] - t) / (knots[i + p + 1] - knots[i + 1]) *
             cubicBasis(knots, i + 1, p - 1, t);
  return value;
}

//! `count` points of the clamped uniform B-spline of degree 3 over `control` (at least four
//! points), at parameters spread evenly over [0, 1], as a sum of basis functions.
Points cubicBspline(const Points& control, unsigned count) {
  const unsigned degree = 3;
  const std::size_t c = control.size();
  // Clamped knots: four zeros, evenly spaced inner knots, four ones. Five control points give 0,
  // 0, 0, 0, 0.5, 1, 1, 1, 1, which is the required 5 + 3 + 1 = 9; four control points have no
  // inner knot.
  std::vector<double> knots(degree + 1, 0.0);
  for (std::size_t i = 1; i < c - degree; ++i) knots.push_back(double(i) / double(c - degree));
  knots.insert(knots.end(), degree + 1, 1.0);
  Points curve;
  for (unsigned k = 0; k < count; ++k) {
    // Dividing by count - 1 makes the last parameter exactly 1, which the closed last span relies
    // on. The count must therefore be at least 2.
    const double t = double(k) / double(count - 1);
    double x = 0, y = 0, z = 0;
    for (std::size_t i = 0; i < c; ++i) {
      const double b = cubicBasis(knots, i, degree, t);
      x += b * control[i].x;
      y += b * control[i].y;
      z += b * control[i].z;
    }
    curve.emplace_back(float(x), float(y), float(z));
  }
  return curve;
}

TEST(PrepareGlyphData, CentreLineIsTheCubicBsplineOfTheCrossingSideMidpoints) {
  // Triangles whose flag is false cross the band along their first side: the centre points
  // are the midpoints of those sides, in a zigzag a curve of another degree would not follow.
  const Points midpoints = {{0.5f, 0.25f}, {1, 1.5f},   {2, 0.5f},  {2.5f, 1.75f},
                            {3, 0.25f},    {3.5f, 1.5f}, {3.75f, 1}};
  // Four control points give a single span, five add one inner knot and seven add three, so both
  // the plain case and the joins between spans are compared.
  for (const std::size_t count : {4u, 5u, 7u}) {
    const std::string what = std::to_string(count) + " control points";
    Points triangles;
    Points normalisedMidpoints;
    for (std::size_t k = 0; k < count; ++k) {
      const Coord& m = midpoints[k];
      // The first two points lie at equal and opposite offsets from m, so the midpoint of the
      // first side is m itself. The third point only completes the triangle.
      triangles.push_back({m.x - 0.25f, m.y - 0.25f, 0});
      triangles.push_back({m.x + 0.25f, m.y + 0.25f, 0});
      triangles.push_back({m.x + 0.25f, m.y - 0.25f, 0});
      // BOX is (0, 0)-(4, 2).
      normalisedMidpoints.push_back({m.x / 4 - 0.5f, m.y / 2 - 0.5f, 0});
    }
    Glyphs glyphs;
    const node n =
        glyphs.add({BOX, INNER, triangles, std::vector<bool>(3 * count, false), {}, {}});
    glyphs.prepare();

    const Points control(midpoints.begin(), midpoints.begin() + count);
    expectPoints(glyphs.points("viewBorderPolygonCenterLine", n),
                 cubicBspline(control, 4 * count), what + ", centre line");
    expectPoints(glyphs.points("viewBorderPolygonCenterLineNormalized", n),
                 cubicBspline(normalisedMidpoints, 4 * count), what + ", normalised centre line");
  }
}

// Either polygon being too short is enough to skip a node: the leaf has two inner points, the bare
// node two outer ones. Both have triangles with flags, so a check on the band alone would not
// leave them out.
TEST(PrepareGlyphData, NodesWithoutTwoPolygonsOfThreePointsGetNothing) {
  Glyphs glyphs;
  const node leaf =
      glyphs.add({BOX, {{1, 1}, {2, 1}}, TRIANGLE, {true, true, true}, {{2, 1}}, {1}});
  const node bare = glyphs.add({{{0, 0}, {1, 1}}, INNER, TRIANGLE, {true, true, true}, {}, {}});
  const node full = glyphs.add({BOX, INNER, {}, {}, {}, {}});
  glyphs.prepare();

  for (const char* name : OUTPUTS) {
    // A lookup by name alone returns the property whatever its type, which lets one loop check
    // points and numbers alike.
    const syb::PropertyInterface* property = glyphs.graph()->getProperty(name);
    ASSERT_NE(property, nullptr) << name;
    EXPECT_TRUE(property->nodeValueIsDefault(leaf)) << name;
    EXPECT_TRUE(property->nodeValueIsDefault(bare)) << name;
    // The outputs are the input graph's own properties, not the tree subgraph's.
    EXPECT_TRUE(glyphs.graph()->existLocalProperty(name)) << name;
    EXPECT_FALSE(glyphs.tree()->existLocalProperty(name)) << name;
  }
  // Without triangles: empty band data, but the polygons are normalised.
  EXPECT_EQ(glyphs.points("viewPolygonCoordsNormalized", full).size(), 4u);
  EXPECT_TRUE(glyphs.points("viewBorderPolygonCenterLine", full).empty());
  EXPECT_TRUE(glyphs.values("viewBorderPolygonCenterLineSizes", full).empty());
}

// An extent of zero is not divided by; the axis is only shifted. For the flat polygon, the label
// height 4 gives 4 - 3 - 0.5 = 0.5. For the single point, (6, 7) gives 6 - 5 - 0.5 = 0.5 and 7 - 5
// - 0.5 = 1.5.
TEST(PrepareGlyphData, FlatPolygonIsShiftedButNotScaledAlongItsFlatAxis) {
  Glyphs glyphs;
  const Points flat = {{0, 3}, {2, 3}, {4, 3}};
  const Points point = {{5, 5}, {5, 5}, {5, 5}};
  const node wide = glyphs.add({flat, flat, {}, {}, {{1, 4}}, {2}});
  const node dot = glyphs.add({point, point, {}, {}, {{6, 7}}, {2}});
  glyphs.prepare();

  expectPoints(glyphs.points("viewPolygonCoordsNormalized", wide),
               {{-0.5f, -0.5f}, {0, -0.5f}, {0.5f, -0.5f}}, "flat polygon");
  expectPoints(glyphs.points("viewLabelPathsNormalized", wide), {{-0.25f, 0.5f}}, "flat label");
  expectNumbers(glyphs.values("viewLabelPathsSizeNormalized", wide), {2.0 / 4}, "flat sizes");
  expectPoints(glyphs.points("viewPolygonCoordsNormalized", dot), Points(3, {-0.5f, -0.5f}),
               "one-point polygon");
  expectPoints(glyphs.points("viewLabelPathsNormalized", dot), {{0.5f, 1.5f}}, "one-point label");
  // Here S = 5 - 5 = 0. The test asks only for finite sizes and leaves their value open.
  for (double size : glyphs.values("viewLabelPathsSizeNormalized", dot))
    EXPECT_TRUE(std::isfinite(size));
}

TEST(PrepareGlyphData, PropertyOfAnotherTypeStopsTheRun) {
  Glyphs glyphs;
  glyphs.add({BOX, INNER, TRIANGLE, {true, true, true}, {}, {}});
  // Asking for the name as a string property first creates it with that type, so the later request
  // for a list of points meets the wrong one.
  glyphs.graph()->getProperty<syb::StringProperty>("viewBorderPolygon");
  test::CaptureStream out(std::cout);
  EXPECT_THROW(glyphs.prepare(), RunStopped);
  EXPECT_EQ(out.text(), "The property \"viewBorderPolygon\" has an unexpected type\n");
}

}  // namespace
}  // namespace landweave
