#pragma once
// Which labels a static map shows, at what size and where, so that no label covers another.
//
// Labels are placed one after the other into an index of the boxes placed so far: inner
// regions first, shallow before deep and large before small, then leaves, large before small.
// A label is set straight, centred on a point of its region's label path and turned along the
// path's chord under it. It is kept where its box, grown by a halo, overlaps no box placed
// before and lies inside its region's polygon (for an inner region that is its outline: the
// label may cross the children, which it is drawn above). A label that does not fit at the
// middle of its path is moved along the path, then shrunk a step and tried at every position
// again, down to the minimum size, and dropped only when nothing fits: a large region keeps
// a large label a little off its middle rather than a small one at it.

#include <cstddef>
#include <string>
#include <vector>

#include "app/LabelBox.h"
#include "app/MapData.h"
#include "app/MapFrame.h"
#include "app/TextMeasure.h"

namespace landweave {

struct LabelPlacementOptions {
  //! The smallest font size drawn, in drawing units.
  double minFontSize = 7;
  //! The largest font size of a leaf's label and of a label of the root's children; deeper
  //! inner regions get a quarter less per level, down to the leaves' largest.
  double maxLeafFontSize = 30;
  double maxInnerFontSize = 44;
  //! The free margin around a label's box, in font sizes.
  double halo = 0.1;
};

struct PlacedLabel {
  std::size_t region = 0;  //!< index into MapData::regions
  std::string text;        //!< the display text
  bool inner = false;      //!< an inner region's label (bold, drawn above the leaves' labels)
  double fontSize = 0;
  LabelBox box;         //!< the text's logical box, without the halo
  double baseline = 0;  //!< from the box's centre down to the baseline, across the text
};

//! Labels that a map could show, drawn and dropped. Regions without a name and the root (the
//! map's title) are no candidates.
struct LabelTally {
  std::size_t drawn = 0;
  std::size_t dropped = 0;
};

struct LabelPlan {
  std::vector<PlacedLabel> labels;  //!< in placement order
  LabelTally tally;
};

//! Places the labels of `map` on the page of `frame` (drawing units; the page is the frame's
//! box below its top). Deterministic.
LabelPlan placeLabels(const MapData& map, const MapFrame& frame, const TextMeasure& measure,
                      const LabelPlacementOptions& options = {});

}  // namespace landweave
