// Loading the plug-in registers its one factory with the host, once.

#include "host/PluginLister.h"
#include "maplayout/MapLayoutFactory.h"

namespace {

landweave::MapLayoutFactory factory;

const bool registered = [] {
  syb::PluginLister::registerPlugin(&factory);
  return true;
}();

}  // namespace
