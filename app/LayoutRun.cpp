#include "app/LayoutRun.h"

#include <chrono>
#include <iostream>
#include <memory>

#include "app/RegionCheck.h"
#include "app/RunSummary.h"
#include "app/LayoutCapture.h"
#include "host/DataSet.h"
#include "host/PluginLister.h"
#include "host/Threads.h"

namespace landweave {

LaidOutTree runLayout(const TreeData& tree, const LayoutRequest& request, LayoutListener* listener) {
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
  parameters.set("bandlevels", request.bandLevels);
  if (request.exactAreas) parameters.set("exactareas", true);
  syb::PluginContext context;
  context.graph = graph;
  context.dataSet = &parameters;
  const std::unique_ptr<syb::Algorithm> layout(
      syb::PluginLister::getPluginObject("Landweave", &context));

  std::string message;
  if (!layout->check(message)) throw LayoutFailed(tree.source + ":" + message);

  LayoutTranscript transcript([graph] { return graph->nodeIdBound(); }, listener);
  bool ok = false;
  const auto started = std::chrono::steady_clock::now();
  {
    const LayoutCapture capture(transcript);
    ok = layout->run();
  }
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  if (!ok) {
    // The layout says why in its last notices.
    std::string text = "the layout of " + tree.source + " failed";
    for (const std::string& line : lastNoticeLines(transcript)) text += "\n" + line;
    throw LayoutFailed(text);
  }
  if (const std::vector<std::size_t> missing = recordsWithoutRegion(tree, result.built);
      !missing.empty())
    throw LayoutFailed(missingRegionsMessage(tree, missing, tree.source));
  result.phases = transcript.phases();
  result.notices = transcript.noticeCount();
  return result;
}

}  // namespace landweave
