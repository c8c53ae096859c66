#pragma once
// Runs the real layout on a tree, the way the program does, for end-to-end tests.

#include <cmath>
#include <filesystem>
#include <iostream>
#include <memory>
#include <optional>
#include <random>
#include <string>

#include "app/GraphBuilder.h"
#include "app/TreeData.h"
#include "app/TreeReader.h"
#include "app/TreeValidation.h"
#include "host/DataSet.h"
#include "maplayout/MapLayout.h"
#include "support/CaptureStream.h"

namespace landweave::test {

struct PipelineRun {
  TreeData tree;
  BuiltTree built;
  int discretisation = 100;
  bool ok = false;
  std::string out;
  std::string err;
};

inline PipelineRun runPipeline(const TreeData& tree, bool cleanup = true,
                               int discretisation = 100, bool glyphData = true,
                               bool exactAreas = false,
                               std::optional<int> bandLevels = std::nullopt) {
  PipelineRun run;
  run.tree = tree;
  run.discretisation = discretisation;
  validateTree(tree);
  run.built = buildGraph(tree);
  syb::DataSet data;
  data.set("cleanup", cleanup);
  data.set("discretisation", discretisation);
  data.set("glyphdata", glyphData);
  if (exactAreas) data.set("exactareas", true);
  if (bandLevels) data.set("bandlevels", *bandLevels);
  syb::PluginContext context;
  context.graph = run.built.graph.get();
  context.dataSet = &data;
  MapLayout layout(&context);
  CaptureStream out(std::cout);
  CaptureStream err(std::cerr);
  run.ok = layout.run();
  run.out = out.text();
  run.err = err.text();
  return run;
}

//! The bundled example tree.
inline TreeData bundledExample() {
  return readTree(
      (std::filesystem::path(LANDWEAVE_SOURCE_DIR) / "examples" / "world-population.csv").string(),
      ReadOptions{});
}

//! A layout of a tree set up for running the pipeline stage by stage.
struct StagedLayout {
  TreeData tree;
  BuiltTree built;
  syb::PluginContext context;
  std::unique_ptr<MapLayout> layout;

  explicit StagedLayout(TreeData source) : tree(std::move(source)), built(buildGraph(tree)) {
    context.graph = built.graph.get();
    layout = std::make_unique<MapLayout>(&context);
  }
};

//! A random tree: branching 2 to `maxBranching`, inner nodes down to `maxDepth`, about
//! `leaves` leaves with log-normal weights; fixed by `seed`.
inline TreeData randomTree(unsigned leaves, unsigned seed, unsigned maxBranching = 10,
                           unsigned maxDepth = 8) {
  std::mt19937 random(seed);
  std::lognormal_distribution<double> weight(0.0, 1.0);
  TreeData tree;
  tree.source = "random";
  tree.records.push_back({"0", std::nullopt, "root", true, std::nullopt, 0});
  // Grow by splitting random leaves until the leaf count is reached.
  std::vector<std::size_t> open{0};
  std::vector<unsigned> depth{0};
  unsigned leafCount = 1;
  std::size_t cursor = 0;
  while (leafCount < leaves && cursor < open.size()) {
    const std::size_t parent = open[cursor++];
    if (depth[parent] >= maxDepth) continue;
    const unsigned children = 2 + random() % (maxBranching - 1);
    leafCount += children - 1;
    for (unsigned c = 0; c < children; ++c) {
      const std::size_t index = tree.records.size();
      TreeRecord record;
      record.id = std::to_string(index);
      record.parent = tree.records[parent].id;
      // A char, not "n": GCC 12 warns falsely about a string literal concatenated here.
      record.name = 'n' + std::to_string(index);
      record.hasName = true;
      tree.records.push_back(record);
      depth.push_back(depth[parent] + 1);
      open.push_back(index);
    }
  }
  std::vector<bool> inner(tree.records.size(), false);
  for (const TreeRecord& r : tree.records)
    if (r.parent) inner[std::stoul(*r.parent)] = true;
  for (std::size_t i = 0; i < tree.records.size(); ++i)
    if (!inner[i]) tree.records[i].weight = weight(random);
  return tree;
}

}  // namespace landweave::test
