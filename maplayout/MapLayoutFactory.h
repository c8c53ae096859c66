#pragma once

#include "host/Algorithm.h"
#include "maplayout/MapLayout.h"

namespace landweave {

//! Creates the map layout for the host; the host owns and deletes what it returns.
class MapLayoutFactory : public syb::FactoryInterface {
 public:
  syb::Algorithm* createPluginObject(syb::PluginContext* context) override {
    return new MapLayout(context);
  }
};

}  // namespace landweave
