#pragma once
// The parameters of the layout, read from the parameter set by name.

#include <limits>

#include "host/DataSet.h"
#include "host/Graph.h"
#include "host/Property.h"

namespace landweave {

struct Parameters {
  //! How finely leaf weights are turned into shares; at least 1.
  int discretisation = 100;
  //! The leaf weights: "leafsize", else the graph's DoubleProperty "size" (null when the
  //! graph's "size" has another type).
  syb::DoubleProperty* leafSize = nullptr;
  //! Remove the grid and the working subgraphs at the end of the run.
  bool cleanup = false;
  //! Write the eleven properties the host's glyphs are drawn from (a run without them needs
  //! less memory and time; nothing else changes).
  bool glyphData = true;
  //! Deform the relaxed grid until every leaf's area is proportional to its weight.
  bool exactAreas = false;
  //! With exactAreas: the smallest area a leaf is given, as a fraction of the mean leaf area.
  double minimumArea = 0.01;
  //! Only inner nodes at a depth below this (the root: 0) get a border ring and band; the
  //! default sets no limit.
  int bandLevels = std::numeric_limits<int>::max();
};

//! Reads the parameters; a missing parameter set means every parameter is absent.
Parameters readParameters(const syb::DataSet* dataSet, syb::Graph* graph);

}  // namespace landweave
