/*
 * Keeps a process-wide table from algorithm name to factory and runs algorithms through it.
 * Loading a folder opens its libraries, whose static initialisers are expected to call back into
 * registration; lookups then read the same table. Applying an algorithm to a graph builds a
 * context on the stack, asks the table for a fresh instance, and runs it only if its check passes.
 * Nothing here locks the table.
 */
#include "host/PluginLister.h"

#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <memory>

#include "host/DataSet.h"
#include "host/Graph.h"

namespace syb {

namespace {

struct Entry {
  FactoryInterface* factory = nullptr;
  unsigned attempts = 0;
};

// Function-local so that registrations from static initialisers of other libraries find
// it constructed whatever the order of initialisation.
std::map<std::string, Entry>& registry() {
  static std::map<std::string, Entry> entries;
  return entries;
}

}  // namespace

void PluginLister::registerPlugin(FactoryInterface* factory) {
  // The name is only known to an algorithm object, so a throwaway one is made with a null context;
  // creating an algorithm must therefore work without one.
  std::unique_ptr<Algorithm> probe(factory->createPluginObject(nullptr));
  Entry& entry = registry()[probe->name()];
  ++entry.attempts;
  // The first factory wins: two registrations under one name leave attempts at 2 and the first
  // pointer in place.
  if (!entry.factory) entry.factory = factory;
}

bool PluginLister::pluginExists(const std::string& name) {
  auto it = registry().find(name);
  return it != registry().end() && it->second.factory;
}

Algorithm* PluginLister::getPluginObject(const std::string& name, PluginContext* context) {
  auto it = registry().find(name);
  if (it == registry().end() || !it->second.factory) return nullptr;
  return it->second.factory->createPluginObject(context);
}

std::vector<std::string> PluginLister::availablePlugins() {
  std::vector<std::string> names;
  for (const auto& [name, entry] : registry())
    if (entry.factory) names.push_back(name);
  return names;
}

unsigned PluginLister::registrationAttempts(const std::string& name) {
  auto it = registry().find(name);
  return it == registry().end() ? 0 : it->second.attempts;
}

bool PluginLister::loadPlugins(const std::string& folder, std::string& errors) {
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::directory_iterator it(folder, ec);
  if (ec) {
    errors += "cannot read plug-in folder " + folder + ": " + ec.message() + "\n";
    return false;
  }
  std::vector<fs::path> libraries;
  for (const fs::directory_entry& entry : it)
    if (entry.is_regular_file(ec) && entry.path().extension() == ".so")
      libraries.push_back(entry.path());
  // Directory iteration has no specified order; sorting fixes which library registers first, and
  // so which factory keeps a shared name.
  std::sort(libraries.begin(), libraries.end());
  bool ok = true;
  for (const fs::path& library : libraries) {
    // The handle is kept open for the life of the process: the factories it registered
    // live in it.
    if (!dlopen(library.c_str(), RTLD_NOW | RTLD_LOCAL)) {
      // RTLD_NOW makes unresolved symbols fail here, not at a later call; the remaining libraries
      // are still tried.
      errors += std::string(dlerror()) + "\n";
      ok = false;
    }
  }
  return ok;
}

bool Graph::applyPropertyAlgorithm(const std::string& algorithm, PropertyInterface* result,
                                   std::string& errorMessage, PluginProgress* progress,
                                   DataSet* parameters) {
  // Declared before the instance, so both outlive it and the pointers it was given.
  DataSet empty;
  PluginContext context;
  context.graph = this;
  context.dataSet = parameters ? parameters : &empty;
  context.pluginProgress = progress;
  context.result = result;
  std::unique_ptr<Algorithm> instance(PluginLister::getPluginObject(algorithm, &context));
  if (!instance) {
    errorMessage = "unknown algorithm: " + algorithm;
    return false;
  }
  if (!instance->check(errorMessage)) return false;
  return instance->run();
}

}  // namespace syb
