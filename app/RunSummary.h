#pragma once
// What the run says when it is done: one summary line, and with --verbose the time of every
// layout phase; when the layout failed, its last notices.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <optional>
#include <string>
#include <vector>

#include "app/LayoutTranscript.h"
#include "app/MapCounts.h"

namespace landweave {

struct WrittenOutput {
  std::string name;          //!< as given on the command line; "-" for standard output
  std::uintmax_t bytes = 0;  //!< not shown for standard output
};

struct RunFacts {
  MapCounts counts;
  //! The labels the pictures left out, when a picture was drawn.
  std::optional<std::size_t> labelsDropped;
  double seconds = 0;
  std::vector<WrittenOutput> outputs;
  std::size_t notices = 0;
  //! The notices were shown as they came.
  bool noticesShown = false;
};

//! "mapped 220 leaves, 32 regions, 241 labels (11 left out) in 1.9 s -> map.svg (537 KB),
//! map.geojson (344 KB); the layout reported 3 notices (see --verbose)"; "(N left out)" only
//! when a picture left labels out, the notices part only when there were any, "(see
//! --verbose)" only when they were not shown.
std::string summaryLine(const RunFacts& facts);

//! The layout's last notices for the lines before the message that it failed, indented, after
//! a line that says how many there were when not all were kept.
std::vector<std::string> lastNoticeLines(const LayoutTranscript& transcript);

//! "HEADING:" ("phase times:" by default), a row "  TITLE  SECONDS s" per phase and a row
//! "total".
void writePhaseTimes(std::ostream& out, const std::vector<PhaseRecord>& phases, double total,
                     const std::string& heading = "phase times");

}  // namespace landweave
