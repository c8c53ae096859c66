/*
 * Runs the plug-in once on a graph built from the tree and gathers its phases, notice count and
 * time. The plug-in checks the graph before it runs, and its console text is captured only while
 * it runs. Each failure on the way leaves as LayoutFailed. Whether every node got a region is a
 * separate check, which the caller makes on the returned tree.
 */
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
  const std::string& source = request.source.empty() ? tree.source : request.source;
  std::string errors;
  syb::PluginLister::loadPlugins(request.pluginFolder, errors);
  // Load errors count only when this plug-in is missing; otherwise they are dropped and the run
  // goes on.
  if (!syb::PluginLister::pluginExists("Landweave"))
    throw LayoutFailed("the plug-in \"Landweave\" was not found in " + request.pluginFolder +
                       (errors.empty() ? "" : "\n" + errors));

  LaidOutTree result;
  result.built = buildGraph(tree);
  syb::Graph* graph = result.built.graph.get();

  // The host's algorithms and the plug-in read this one setting.
  syb::setThreadCount(request.threads);

  // The context holds a pointer to this set, so it is declared before the plug-in object and
  // outlives it.
  syb::DataSet parameters;
  parameters.set("discretisation", request.discretisation);
  parameters.set("exactareas", request.exactAreas);
  parameters.set("minimumarea", request.minimumArea);
  parameters.set("bandlevels", request.bandLevels);
  parameters.set("cleanup", request.cleanup);
  parameters.set("glyphdata", request.glyphData);
  syb::PluginContext context;
  context.graph = graph;
  context.dataSet = &parameters;
  const std::unique_ptr<syb::Algorithm> layout(
      syb::PluginLister::getPluginObject("Landweave", &context));

  std::string message;
  if (!layout->check(message)) throw LayoutFailed(source + ":" + message);

  LayoutTranscript transcript([graph] { return graph->nodeIdBound(); }, listener);
  bool ok = false;
  const auto started = std::chrono::steady_clock::now();
  {
    // The block ends the capture before anything below runs: its destructor restores the console
    // and finishes the transcript, so the notices and phases read afterwards are complete.
    const LayoutCapture capture(transcript);
    ok = layout->run();
  }
  // Covers the run, the listener's work during it and the end of the capture, but not building the
  // graph or the check.
  result.seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  // The layout says why in its last notices.
  if (!ok) throw LayoutFailed("the layout of " + source + " failed", lastNoticeLines(transcript));
  result.phases = transcript.phases();
  result.notices = transcript.noticeCount();
  return result;
}

void requireEveryRegion(const TreeData& tree, const BuiltTree& built, const std::string& source) {
  if (const std::vector<std::size_t> missing = recordsWithoutRegion(tree, built); !missing.empty())
    throw LayoutFailed(missingRegionsMessage(tree, missing, source));
}

}  // namespace landweave
