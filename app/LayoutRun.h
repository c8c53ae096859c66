#pragma once
// One layout of a tree through the "Landweave" plug-in, as the command and the Python module
// run it: the plug-in is loaded by name from a folder, given the graph built from the tree and
// its parameters, and run with its progress text sent where the caller says.

#include <stdexcept>
#include <string>
#include <vector>

#include "app/GraphBuilder.h"
#include "app/LayoutTranscript.h"
#include "app/TreeData.h"

namespace landweave {

//! The layout could not be done: the plug-in is missing, refused the graph or failed, or a
//! node was left without a region. `notices` holds the layout's last diagnostics, when it ran.
struct LayoutFailed : std::runtime_error {
  explicit LayoutFailed(const std::string& message, std::vector<std::string> lastNotices = {})
      : std::runtime_error(message), notices(std::move(lastNotices)) {}
  std::vector<std::string> notices;
};

struct LayoutRequest {
  std::string pluginFolder;
  //! The tree's name in messages; empty: the tree's own source.
  std::string source;
  int discretisation = 100;
  //! False keeps the layout's grid in the graph.
  bool cleanup = true;
  //! The plug-in's "glyphdata" parameter: whether the glyph rendering data is written.
  bool glyphData = true;
  //! The plug-in's "bandlevels" parameter: only inner nodes above this depth get a border
  //! band; negative: every inner node does.
  int bandLevels = -1;
  //! The plug-in's "exactareas" and "minimumarea" parameters.
  bool exactAreas = false;
  double minimumArea = 0.01;
  //! How many threads the layout may use; 0: every hardware thread.
  unsigned threads = 0;
};

struct LaidOutTree {
  BuiltTree built;
  std::vector<PhaseRecord> phases;
  //! How many diagnostics the layout wrote.
  std::size_t notices = 0;
  double seconds = 0;
};

//! Builds the graph of `tree` (already validated) and lays it out. The plug-in's text is
//! captured and read as it comes: `listener` (may be null) hears of its phases and text.
//! Throws LayoutFailed with a message naming the tree.
LaidOutTree runLayout(const TreeData& tree, const LayoutRequest& request, LayoutListener* listener);

//! Throws LayoutFailed naming every node of `tree` that the layout left without a region.
void requireEveryRegion(const TreeData& tree, const BuiltTree& built, const std::string& source);

}  // namespace landweave
