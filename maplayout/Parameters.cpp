#include "maplayout/Parameters.h"

namespace landweave {

Parameters readParameters(const syb::DataSet* dataSet, syb::Graph* graph) {
  Parameters parameters;
  if (dataSet) {
    int discretisation = 100;
    if (dataSet->get("discretisation", discretisation))
      parameters.discretisation = discretisation < 2 ? 1 : discretisation;
    syb::DoubleProperty* leafSize = nullptr;
    if (dataSet->get("leafsize", leafSize)) parameters.leafSize = leafSize;
    bool cleanup = false;
    if (dataSet->get("cleanup", cleanup)) parameters.cleanup = cleanup;
    bool glyphData = true;
    if (dataSet->get("glyphdata", glyphData)) parameters.glyphData = glyphData;
    bool exactAreas = false;
    if (dataSet->get("exactareas", exactAreas)) parameters.exactAreas = exactAreas;
    double minimumArea = 0;
    // Outside [0, 1] (or not a number) the value means nothing; the default stays.
    if (dataSet->get("minimumarea", minimumArea) && minimumArea >= 0 && minimumArea <= 1)
      parameters.minimumArea = minimumArea;
    int bandLevels = 0;
    // A negative value sets no limit, as an absent one does.
    if (dataSet->get("bandlevels", bandLevels) && bandLevels >= 0)
      parameters.bandLevels = bandLevels;
  }
  if (!parameters.leafSize) parameters.leafSize = graph->getProperty<syb::DoubleProperty>("size");
  return parameters;
}

}  // namespace landweave
