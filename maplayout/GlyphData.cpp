#include "maplayout/GlyphData.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <string>
#include <vector>

#include "host/Bspline.h"
#include "host/Property.h"
#include "host/Vector.h"
#include "maplayout/RequiredProperty.h"

namespace landweave {

namespace {

//! Degree of the smoothed centre line and the number of its points per control point.
constexpr unsigned CENTER_LINE_DEGREE = 3;
constexpr unsigned CENTER_LINE_POINTS_PER_CONTROL = 4;
//! A band's drawn width is this share of its local width across.
constexpr float CENTER_LINE_WIDTH_SHARE = 3.0f;

//! The graph's own property of that name, or a new one registered on it. Stops the run when
//! the graph's own property of that name holds another type.
template <typename T>
T* localProperty(syb::Graph* g, const std::string& name) {
  if (g->existLocalProperty(name)) {
    if (T* property = dynamic_cast<T*>(g->getProperty(name))) return property;
    stopForWrongType(name);
  }
  T* created = new T(g, name);
  g->addLocalProperty(name, created);
  return created;
}

//! Maps points into the unit square centred on the origin, from a polygon's bounding box,
//! in single precision.
class Normaliser {
 public:
  explicit Normaliser(const std::vector<syb::Coord>& polygon) {
    float xmax = polygon.front().x;
    float ymax = polygon.front().y;
    xmin_ = xmax;
    ymin_ = ymax;
    for (const syb::Coord& p : polygon) {
      xmin_ = std::min(xmin_, p.x);
      xmax = std::max(xmax, p.x);
      ymin_ = std::min(ymin_, p.y);
      ymax = std::max(ymax, p.y);
    }
    // A flat box would divide by 0: that axis is shifted only.
    width_ = xmax - xmin_ == 0.0f ? 1.0f : xmax - xmin_;
    height_ = ymax - ymin_ == 0.0f ? 1.0f : ymax - ymin_;
    const float scale = std::max(xmax, ymax) - std::min(xmin_, ymin_);
    sizeScale_ = scale == 0.0f ? 1.0 : static_cast<double>(scale);
  }

  syb::Coord operator()(const syb::Coord& p) const {
    return {(p.x - xmin_) / width_ - 0.5f, (p.y - ymin_) / height_ - 0.5f, 0.0f};
  }
  //! The points mapped, into `out` (its earlier contents are dropped).
  const std::vector<syb::Coord>& operator()(const std::vector<syb::Coord>& points,
                                            std::vector<syb::Coord>& out) const {
    out.clear();
    for (const syb::Coord& p : points) out.push_back((*this)(p));
    return out;
  }

  //! max(xmax, ymax) - min(xmin, ymin): what label sizes are divided by.
  double sizeScale() const { return sizeScale_; }

 private:
  float xmin_;
  float ymin_;
  float width_;
  float height_;
  double sizeScale_;
};

//! A third of the distance from a to b: differences in float, the root in double.
double bandWidth(const syb::Coord& a, const syb::Coord& b) {
  const float dx = a.x - b.x;
  const float dy = a.y - b.y;
  const float dz = a.z - b.z;
  const double squares =
      static_cast<double>(dx) * dx + static_cast<double>(dy) * dy + static_cast<double>(dz) * dz;
  return static_cast<float>(std::sqrt(squares)) / CENTER_LINE_WIDTH_SHARE;
}

//! Texture coordinates of a band triangle's three corners, by the flag of its second point.
constexpr double TEX_BORDER_SIDE[6] = {0, 0, 1, 0, 1, 1};
constexpr double TEX_ACROSS_SIDE[6] = {0, 0, 1, 1, 0, 1};

struct GlyphProperties {
  explicit GlyphProperties(syb::Graph* g)
      : polygon(localProperty<syb::CoordVectorProperty>(g, "viewPolygonCoords")),
        innerPolygon(localProperty<syb::CoordVectorProperty>(g, "viewPolygonCoords2")),
        triangles(localProperty<syb::CoordVectorProperty>(g, "viewTriangles")),
        trianglesBorder(localProperty<syb::BooleanVectorProperty>(g, "viewTrianglesBorder")),
        labelPaths(localProperty<syb::CoordVectorProperty>(g, "viewLabelPaths")),
        labelSizes(localProperty<syb::DoubleVectorProperty>(g, "viewLabelPathsSize")),
        polygonN(localProperty<syb::CoordVectorProperty>(g, "viewPolygonCoordsNormalized")),
        innerPolygonN(localProperty<syb::CoordVectorProperty>(g, "viewPolygonCoords2Normalized")),
        border(localProperty<syb::CoordVectorProperty>(g, "viewBorderPolygon")),
        borderN(localProperty<syb::CoordVectorProperty>(g, "viewBorderPolygonNormalized")),
        texCoords(localProperty<syb::DoubleVectorProperty>(g, "viewBorderPolygonTexCoords")),
        centerLine(localProperty<syb::CoordVectorProperty>(g, "viewBorderPolygonCenterLine")),
        centerSizes(
            localProperty<syb::DoubleVectorProperty>(g, "viewBorderPolygonCenterLineSizes")),
        centerLineN(
            localProperty<syb::CoordVectorProperty>(g, "viewBorderPolygonCenterLineNormalized")),
        centerSizesN(localProperty<syb::DoubleVectorProperty>(
            g, "viewBorderPolygonCenterLineSizesNormalized")),
        labelPathsN(localProperty<syb::CoordVectorProperty>(g, "viewLabelPathsNormalized")),
        labelSizesN(localProperty<syb::DoubleVectorProperty>(g, "viewLabelPathsSizeNormalized")) {}

  syb::CoordVectorProperty* polygon;
  syb::CoordVectorProperty* innerPolygon;
  syb::CoordVectorProperty* triangles;
  syb::BooleanVectorProperty* trianglesBorder;
  syb::CoordVectorProperty* labelPaths;
  syb::DoubleVectorProperty* labelSizes;
  syb::CoordVectorProperty* polygonN;
  syb::CoordVectorProperty* innerPolygonN;
  syb::CoordVectorProperty* border;
  syb::CoordVectorProperty* borderN;
  syb::DoubleVectorProperty* texCoords;
  syb::CoordVectorProperty* centerLine;
  syb::DoubleVectorProperty* centerSizes;
  syb::CoordVectorProperty* centerLineN;
  syb::DoubleVectorProperty* centerSizesN;
  syb::CoordVectorProperty* labelPathsN;
  syb::DoubleVectorProperty* labelSizesN;
};

//! The sequences one node's data is built in, kept from node to node so that their storage
//! is reused; the properties keep copies.
struct Scratch {
  std::vector<syb::Coord> trianglesN;
  std::vector<double> labelSizesN;
  std::vector<syb::Coord> center;
  std::vector<syb::Coord> centerN;
  std::vector<double> widths;
  std::vector<double> widthsN;
  std::vector<syb::Coord> border;
  std::vector<syb::Coord> borderN;
  std::vector<double> texCoords;
  std::vector<syb::Coord> curve;
  std::vector<syb::Coord> curveN;
  std::vector<syb::Coord> normalised;
};

void prepareNode(const GlyphProperties& props, syb::node n, Scratch& scratch) {
  const std::vector<syb::Coord>& polygon = props.polygon->getNodeValue(n);
  const std::vector<syb::Coord>& innerPolygon = props.innerPolygon->getNodeValue(n);
  if (polygon.size() < 3 || innerPolygon.size() < 3) return;
  const std::vector<syb::Coord>& triangles = props.triangles->getNodeValue(n);
  const std::vector<bool>& onBorder = props.trianglesBorder->getNodeValue(n);
  const std::vector<double>& labelSizes = props.labelSizes->getNodeValue(n);

  const Normaliser normalise(polygon);
  const std::vector<syb::Coord>& trianglesN = normalise(triangles, scratch.trianglesN);
  std::vector<double>& labelSizesN = scratch.labelSizesN;
  labelSizesN.clear();
  for (double size : labelSizes) labelSizesN.push_back(size / normalise.sizeScale());

  // Each band triangle has a border-ring point first; the side that crosses the band is the
  // second one when the triangle's second point lies on the ring too, else the first one.
  const std::size_t triangleCount = triangles.size() / 3;
  std::vector<syb::Coord>& center = scratch.center;
  std::vector<syb::Coord>& centerN = scratch.centerN;
  std::vector<double>& widths = scratch.widths;
  std::vector<double>& widthsN = scratch.widthsN;
  std::vector<syb::Coord>& border = scratch.border;
  std::vector<syb::Coord>& borderN = scratch.borderN;
  std::vector<double>& texCoords = scratch.texCoords;
  center.clear();
  centerN.clear();
  widths.clear();
  widthsN.clear();
  border.clear();
  borderN.clear();
  texCoords.clear();
  for (std::size_t k = 0; k < triangleCount; ++k) {
    const std::size_t second = 3 * k + 1;
    const bool flag = second < onBorder.size() && onBorder[second];
    const std::size_t from = flag ? second : second - 1;
    center.push_back((triangles[from] + triangles[from + 1]) * 0.5f);
    centerN.push_back((trianglesN[from] + trianglesN[from + 1]) * 0.5f);
    widths.push_back(bandWidth(triangles[from], triangles[from + 1]));
    widthsN.push_back(bandWidth(trianglesN[from], trianglesN[from + 1]));
    for (std::size_t i = 3 * k; i < 3 * k + 3; ++i) {
      border.emplace_back(triangles[i].x, triangles[i].y, 0.0f);
      borderN.emplace_back(trianglesN[i].x, trianglesN[i].y, 0.0f);
    }
    const double* tex = flag ? TEX_BORDER_SIDE : TEX_ACROSS_SIDE;
    texCoords.insert(texCoords.end(), tex, tex + 6);
  }

  const unsigned curvePoints =
      CENTER_LINE_POINTS_PER_CONTROL * static_cast<unsigned>(center.size());
  std::vector<syb::Coord>& curve = scratch.curve;
  std::vector<syb::Coord>& curveN = scratch.curveN;
  curve.clear();
  curveN.clear();
  syb::computeOpenUniformBsplinePoints(center, curve, CENTER_LINE_DEGREE, curvePoints);
  syb::computeOpenUniformBsplinePoints(centerN, curveN, CENTER_LINE_DEGREE, curvePoints);

  props.polygonN->setNodeValue(n, normalise(polygon, scratch.normalised));
  props.innerPolygonN->setNodeValue(n, normalise(innerPolygon, scratch.normalised));
  props.border->setNodeValue(n, border);
  props.borderN->setNodeValue(n, borderN);
  props.texCoords->setNodeValue(n, texCoords);
  props.centerLine->setNodeValue(n, curve);
  props.centerSizes->setNodeValue(n, widths);
  props.centerLineN->setNodeValue(n, curveN);
  props.centerSizesN->setNodeValue(n, widthsN);
  props.labelPathsN->setNodeValue(n,
                                  normalise(props.labelPaths->getNodeValue(n), scratch.normalised));
  props.labelSizesN->setNodeValue(n, labelSizesN);
}

}  // namespace

void prepareGlyphData(syb::Graph* tree) {
  const GlyphProperties props(tree->getSuperGraph());
  Scratch scratch;
  for (syb::node n : tree->nodes()) prepareNode(props, n, scratch);
}

}  // namespace landweave
