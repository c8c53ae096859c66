#pragma once
// The four parameters of the layout, read from the parameter set by name.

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
};

//! Reads the parameters; a missing parameter set means every parameter is absent.
Parameters readParameters(const syb::DataSet* dataSet, syb::Graph* graph);

}  // namespace landweave
