#pragma once
// The finished map as the writers consume it: plain regions, no graph.

#include <string>
#include <vector>

namespace landweave {

struct MapPoint {
  double x = 0;
  double y = 0;
};

//! One tree node's region. Coordinates are map units with y pointing up.
struct MapRegion {
  std::string id;
  std::string name;
  std::vector<std::string> foldedIds;  //!< the ids of a folded chain's nodes, else empty
  int parent = -1;  //!< index into MapData::regions, -1 for the root
  int depth = 0;
  double weight = 0;
  bool leaf = false;
  double area = 0;
  std::vector<MapPoint> polygon;        //!< clockwise, first point not repeated
  std::vector<MapPoint> innerBorder;    //!< the border ring just inside an inner region
  std::vector<MapPoint> bandTriangles;  //!< the border band, 3 points per triangle
  std::vector<MapPoint> labelPath;      //!< the label's polyline, in order
  std::vector<double> labelSizes;       //!< one half-height per label path point
  //! (u, v) per band corner; v runs from 0 on the inner edge to 1 on the outline. Empty when
  //! the layout wrote no rendering data for the region.
  std::vector<double> bandTexCoords;
};

struct MapData {
  std::vector<MapRegion> regions;  //!< parent before child
};

}  // namespace landweave
