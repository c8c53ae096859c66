#include "app/LayoutRun.h"

#include <chrono>
#include <iostream>
#include <memory>

#include "host/DataSet.h"
#include "host/PluginLister.h"
#include "host/Threads.h"

namespace landweave {

namespace {

//! Points a standard stream at another buffer for as long as it lives.
class StreamRedirect {
 public:
  StreamRedirect(std::ostream& stream, std::streambuf* target)
      : stream_(stream), saved_(stream.rdbuf(target)) {}
  ~StreamRedirect() {
    stream_.flush();
    stream_.rdbuf(saved_);
  }
  StreamRedirect(const StreamRedirect&) = delete;
  StreamRedirect& operator=(const StreamRedirect&) = delete;

 private:
  std::ostream& stream_;
  std::streambuf* saved_;
};

}  // namespace

LaidOutTree runLayout(const TreeData& tree, const LayoutRequest& request, std::streambuf* progress,
                      std::streambuf* diagnostics) {
  std::string errors;
  syb::PluginLister::loadPlugins(request.pluginFolder, errors);
  if (!syb::PluginLister::pluginExists("Landweave"))
    throw LayoutFailed("the plug-in \"Landweave\" was not found in " + request.pluginFolder +
                       (errors.empty() ? "" : "\n" + errors));

  LaidOutTree result;
  result.built = buildGraph(tree);
  syb::Graph* graph = result.built.graph.get();

  // The host's algorithms and the plug-in read this one setting.
  syb::setThreadCount(request.threads);

  syb::DataSet parameters;
  parameters.set("discretisation", request.discretisation);
  parameters.set("cleanup", request.cleanup);
  parameters.set("glyphdata", request.glyphData);
  if (request.exactAreas) parameters.set("exactareas", true);
  syb::PluginContext context;
  context.graph = graph;
  context.dataSet = &parameters;
  const std::unique_ptr<syb::Algorithm> layout(
      syb::PluginLister::getPluginObject("Landweave", &context));

  std::string message;
  if (!layout->check(message)) throw LayoutFailed(tree.source + ":" + message);

  ProgressWatcher watcher(progress, [graph] { return graph->nodeIdBound(); });
  ProgressWatcher silence(nullptr, {});
  bool ok = false;
  const auto started = std::chrono::steady_clock::now();
  {
    const StreamRedirect out(std::cout, &watcher);
    const StreamRedirect err(std::cerr, diagnostics ? diagnostics : &silence);
    ok = layout->run();
  }
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (!ok) throw LayoutFailed("the layout of " + tree.source + " failed");
  result.phases = watcher.phases();
  return result;
}

}  // namespace landweave
