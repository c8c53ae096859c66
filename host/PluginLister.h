#pragma once
// The registry of plug-in factories, filled by static initialisers when the libraries that
// hold them are loaded.

#include <string>
#include <vector>

#include "host/Algorithm.h"

namespace syb {

class PluginLister {
 public:
  //! Registers a factory under the name its algorithm reports. A second factory for a name
  //! already registered is ignored (and counted), so a library loaded twice registers once.
  static void registerPlugin(FactoryInterface* factory);
  static bool pluginExists(const std::string& name);
  //! A new algorithm object owned by the caller, or null for an unknown name.
  static Algorithm* getPluginObject(const std::string& name, PluginContext* context);
  //! Registered names, sorted.
  static std::vector<std::string> availablePlugins();
  //! How many times a factory tried to register under `name`.
  static unsigned registrationAttempts(const std::string& name);
  //! Opens every shared library (*.so) of a folder, in name order, so that their static
  //! registrations run. False when the folder cannot be read or a library fails to load;
  //! `errors` then names each failure.
  static bool loadPlugins(const std::string& folder, std::string& errors);
};

}  // namespace syb
