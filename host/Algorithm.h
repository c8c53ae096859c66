#pragma once
// Plug-in algorithms: identity, precondition check and run, with the graph, parameters and
// progress reporter taken from a `PluginContext`.

#include <string>

namespace syb {

class Graph;
class DataSet;
class PropertyInterface;

//! Progress reporting of the host; no algorithm here reports through it.
class PluginProgress {
 public:
  virtual ~PluginProgress() = default;
};

struct PluginContext {
  Graph* graph = nullptr;
  DataSet* dataSet = nullptr;
  PluginProgress* pluginProgress = nullptr;
  //! The property a property algorithm writes (null for other algorithms).
  PropertyInterface* result = nullptr;
};

class Algorithm {
 public:
  explicit Algorithm(const PluginContext* context) {
    if (context) {
      graph = context->graph;
      dataSet = context->dataSet;
      pluginProgress = context->pluginProgress;
    }
  }
  virtual ~Algorithm() = default;

  virtual std::string icon() const { return ":/sybra/gui/icons/32/plugin_algorithm.png"; }
  virtual std::string category() const { return "Algorithm"; }
  virtual std::string name() const = 0;
  virtual std::string group() const { return ""; }
  virtual std::string author() const = 0;
  virtual std::string date() const = 0;
  virtual std::string info() const = 0;
  virtual std::string release() const = 0;
  virtual std::string sybraRelease() const = 0;
  virtual std::string major() const { return versionPart(release(), 0); }
  virtual std::string minor() const { return versionPart(release(), 1); }
  virtual std::string sybraMajor() const { return versionPart(sybraRelease(), 0); }
  virtual std::string sybraMinor() const { return versionPart(sybraRelease(), 1); }
  virtual int id() const { return 0; }
  virtual std::string programmingLanguage() const { return "C++"; }
  virtual bool run() = 0;
  virtual bool check(std::string& /*errorMessage*/) { return true; }

  Graph* graph = nullptr;
  DataSet* dataSet = nullptr;
  PluginProgress* pluginProgress = nullptr;

 protected:
  //! The i-th dot-separated component of a version string ("" when missing).
  static std::string versionPart(const std::string& version, unsigned i) {
    std::size_t start = 0;
    for (unsigned k = 0; k < i; ++k) {
      start = version.find('.', start);
      if (start == std::string::npos) return "";
      ++start;
    }
    return version.substr(start, version.find('.', start) - start);
  }
};

//! An algorithm whose result is a property handed in by the caller.
class PropertyAlgorithm : public Algorithm {
 public:
  explicit PropertyAlgorithm(const PluginContext* context)
      : Algorithm(context), result(context ? context->result : nullptr) {}
  std::string category() const override { return "Property"; }

  PropertyInterface* result;
};

class FactoryInterface {
 public:
  virtual ~FactoryInterface() = default;
  //! A new algorithm object owned by the caller.
  virtual Algorithm* createPluginObject(PluginContext* context) = 0;
};

}  // namespace syb
