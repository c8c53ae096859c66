// landweave: reads a tree, lays it out as a map with the "Landweave" plug-in, writes maps.
//
// Exit status: 0 on success, 1 when the layout itself fails, 2 on usage or input errors.

#include <unistd.h>

#include <CLI/CLI.hpp>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "app/AtomicFile.h"
#include "app/ChainFolding.h"
#include "app/GeoJsonWriter.h"
#include "app/GraphBuilder.h"
#include "app/GridEstimate.h"
#include "app/GridSvgWriter.h"
#include "app/HeapGrowth.h"
#include "app/HtmlWriter.h"
#include "app/InputError.h"
#include "app/LayoutRun.h"
#include "app/LayoutTranscript.h"
#include "app/MapCounts.h"
#include "app/Interruption.h"
#include "app/MapDataBuilder.h"
#include "app/MemoryLimit.h"
#include "app/OptionChecks.h"
#include "app/PngWriter.h"
#include "app/ProgressDisplay.h"
#include "app/PropertyJsonWriter.h"
#include "app/RunSummary.h"
#include "app/SvgWriter.h"
#include "app/TreeReader.h"
#include "app/UsageError.h"
#include "host/Threads.h"

namespace fs = std::filesystem;
using namespace landweave;

namespace {

// Covers more than a LayoutFailed caught in runLandweave: main also returns it for std::bad_alloc
// and for an exception that only the general std::exception handler takes, for instance a
// filesystem_error from fs::file_size after a write.
constexpr int kLayoutFailed = 1;
constexpr int kUsageError = 2;

// Json stands apart from the rest: it is written from the graph itself, before any MapData exists,
// while the other kinds are drawn from the MapData built once for all of them.
enum class OutputKind { Json, GeoJson, Svg, Png, Html };

// main binds these fields to the command line by reference, so CLI11 fills them in during parse.
// The initialisers are the defaults that capture_default_str shows in the help text; change them
// here and the help follows.
struct Options {
  std::string input;
  std::string directory;
  std::vector<std::string> outputs;
  ReadOptions read;
  int discretisation = 100;
  bool exactAreas = false;
  double minimumArea = 0.01;
  int bandLevels = -1;  //!< -1: every inner node gets its band
  bool keepGrid = false;
  bool glyphData = false;
  bool keepChains = false;
  std::string gridSvg;
  std::string plugins;
  int pngWidth = 1600;
  std::string colourBy = "top";
  // Empty optional means that --title was not given, which stays distinct from a title given as an
  // empty string.
  std::optional<std::string> title;
  bool noLegend = false;
  double geojsonExtent = 10;
  std::vector<std::string> properties;
  bool quiet = false;
  bool verbose = false;
  unsigned threads = 0;  //!< 0: every hardware thread
  std::string maxMemory;
};

// Goes by the last extension alone, in any letter case: Map.SVG is an Svg, a.svg.json is a Json.
// Standard output has no extension and is fixed to Json. A name without an extension, or with an
// unknown one, throws UsageError; so does a bare ".json", which std::filesystem takes for a file
// name with no extension.
OutputKind outputKind(const std::string& path) {
  if (path == "-") return OutputKind::Json;
  std::string extension = fs::path(path).extension().string();
  // std::tolower is undefined for negative values other than EOF, and a byte of a UTF-8 name can
  // be negative as a plain char, hence the cast to unsigned char first.
  for (char& c : extension) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  if (extension == ".json") return OutputKind::Json;
  if (extension == ".geojson") return OutputKind::GeoJson;
  if (extension == ".svg") return OutputKind::Svg;
  if (extension == ".png") return OutputKind::Png;
  if (extension == ".html" || extension == ".htm") return OutputKind::Html;
  throw UsageError("cannot tell the output format of '" + path +
                   "': use .json, .geojson, .svg, .png or .html");
}

//! The plug-in folder: --plugins, else LANDWEAVE_PLUGIN_PATH, else plugins/ beside the program.
std::string pluginFolder(const Options& options) {
  if (!options.plugins.empty()) return options.plugins;
  // A variable that is set but empty counts as unset, so the search goes on to the program's own
  // folder.
  if (const char* env = std::getenv("LANDWEAVE_PLUGIN_PATH"); env && *env) return env;
  std::error_code ec;
  // The link names the running executable, so the result depends neither on the working directory
  // nor on how the program was called: /opt/lw/landweave gives /opt/lw/plugins. Only when the link
  // cannot be read does the current directory take its place.
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ((ec ? fs::current_path() : self.parent_path()) / "plugins").string();
}

//! The node id ranges of the grid's kinds of node, read off the phases' id readings.
GridIdRanges gridRanges(const std::vector<PhaseRecord>& phases) {
  GridIdRanges ranges;
  for (const PhaseRecord& phase : phases) {
    // The titles are compared exactly, capitals included, so they must stay equal to the ones the
    // phases are recorded under. A phase that is not found leaves its part of the ranges at the
    // defaults, and if a title comes twice the later record wins.
    if (phase.title == "Generate grid") {
      ranges.fillersFrom = phase.readingAtStart;
      ranges.gridTo = phase.readingAtEnd;
    } else if (phase.title == "compute borders") {
      ranges.ringsFrom = phase.readingAtStart;
      ranges.ringsTo = phase.readingAtEnd;
    }
  }
  return ranges;
}

//! The time of each of the command's own stages, for --verbose.
class StageClock {
 public:
  using Clock = std::chrono::steady_clock;

  //! Ends the stage begun when the last one ended; `excluded` seconds of it are not its own.
  void done(std::string title, double excluded = 0) {
    // Read once and used both as the end of this stage and as the start of the next, so no time
    // falls between two stages.
    const Clock::time_point now = Clock::now();
    PhaseRecord stage;
    stage.title = std::move(title);
    // With 12 s since the last stage and 11.5 s excluded, the stage is booked at 0.5 s. The total
    // adds up these reduced times, so it leaves out excluded time as well as whatever skip()
    // passes over.
    stage.seconds = std::chrono::duration<double>(now - last_).count() - excluded;
    total_ += stage.seconds;
    stages_.push_back(std::move(stage));
    last_ = now;
  }

  //! Starts the next stage now: what happened since the last one is nobody's.
  void skip() { last_ = Clock::now(); }

  const std::vector<PhaseRecord>& stages() const { return stages_; }
  double total() const { return total_; }

 private:
  // The first stage begins when the clock is constructed, which is why runLandweave makes it
  // before doing anything else.
  Clock::time_point last_ = Clock::now();
  std::vector<PhaseRecord> stages_;
  double total_ = 0;
};

// Settles the output kinds first, then reads the tree, lays it out, writes the property dumps,
// collects the map, writes the map outputs and finally the grid drawing and the summary. The order
// matters because collecting the map may give up the graph. Returns 0 or kLayoutFailed; usage and
// input errors leave as exceptions, which main turns into a status.
int runLandweave(const Options& options) {
  StageClock clock;
  std::vector<std::pair<std::string, OutputKind>> outputs;
  // Of the outputs, only the property dump and the HTML page (the border bands' texture
  // coordinates) read the glyph data: the layout leaves it out otherwise, which saves memory
  // and time on large trees.
  bool glyphData = options.glyphData;
  for (const std::string& path : options.outputs) {
    // outputKind throws for an unknown extension here, before the tree is read, so a mistyped name
    // does not cost a whole layout.
    outputs.emplace_back(path, outputKind(path));
    const OutputKind kind = outputs.back().second;
    if (kind == OutputKind::Json || kind == OutputKind::Html) glyphData = true;
  }
  checkOutputPaths(options.outputs, options.gridSvg);
  // The grid drawing reads the grid from the graph after the layout, so asking for it keeps the
  // grid just as --keep-grid does.
  const bool cleanup = !(options.keepGrid || !options.gridSvg.empty());

  ProgressOptions progress;
  progress.style = progressStyle(options.quiet, options.verbose, STDERR_FILENO);
  // One phase for reading, the layout's own, one per output and one for the grid drawing. With two
  // outputs and --dump-grid that is 1 + layoutPhaseCount + 2 + 1. The sum has to match the
  // beginPhase calls made below, so a new phase there needs its place here.
  progress.phaseCount = 1 + layoutPhaseCount(cleanup) + static_cast<int>(outputs.size()) +
                        (options.gridSvg.empty() ? 0 : 1);
  progress.columns = terminalColumns(STDERR_FILENO);
  progress.shared = &std::cerr;
  ProgressDisplay display(std::cerr.rdbuf(), progress);
  // Holds the display by reference, so it must not be kept beyond this function.
  const StepProgress showFraction = [&display](std::size_t done, std::size_t total) {
    display.setFraction(done, total);
  };

  // main has made sure that exactly one of the two is non-empty.
  const std::string source = options.directory.empty() ? options.input : options.directory;
  ReadOptions read = options.read;
  // --dir wins over any --format given with it. The read options are copied because the options
  // themselves are const here.
  if (!options.directory.empty()) read.format = "directory";
  display.beginPhase("read " + (source == "-" ? std::string("standard input") : source));
  const TreeData given = readTree(source, read);
  // From here on only this tree is used. The layout, the region check and the writers must all see
  // the same nodes, folded or not, or the regions would no longer match them.
  const TreeData tree = options.keepChains ? given : foldChains(given);
  const std::optional<double> exactAreasMinimum =
      options.exactAreas ? std::optional<double>(options.minimumArea) : std::nullopt;
  // Runs on the folded tree and with the derived glyphData rather than the option's, so the
  // estimate is for the layout about to run. It has to come before runLayout, as its purpose is to
  // refuse a tree before the memory is spent.
  checkGridFits(tree, estimateGrid(tree, options.discretisation, glyphData, exactAreasMinimum),
                runMemoryLimit(options.maxMemory));
  display.endPhase();
  clock.done("read the tree");

  LayoutRequest request;
  request.pluginFolder = pluginFolder(options);
  request.source = source;
  request.discretisation = options.discretisation;
  request.cleanup = cleanup;
  request.glyphData = glyphData;
  request.bandLevels = options.bandLevels;
  request.exactAreas = options.exactAreas;
  request.minimumArea = options.minimumArea;
  request.threads = options.threads;
  // The layout's own text is captured: the display learns the phases from it and shows it
  // as it comes only when verbose.
  LaidOutTree laidOut;
  // Only the layout and the region check are inside: a LayoutFailed from either ends the run here,
  // where the display can still show the notices it carries.
  try {
    laidOut = runLayout(tree, request, &display);
    // Only after the layout, whose memory is measured and handed back by its own rules.
    growHeapsInLargeSteps();
    // The layout's own seconds are taken out because its phases are timed separately, in
    // laidOut.phases; what remains is the work around them, the heap call included.
    clock.done("build the graph", laidOut.seconds);
    if (progress.style == ProgressStyle::Echo)
      writePhaseTimes(std::cerr, laidOut.phases, laidOut.seconds);
    // Keeps the printing of the phase times from being charged to the region check.
    clock.skip();
    requireEveryRegion(tree, laidOut.built, source);
    clock.done("check the regions");
  } catch (const LayoutFailed& failure) {
    // Echoed, the notices were shown as they came.
    if (progress.style != ProgressStyle::Echo)
      for (const std::string& line : failure.notices) display.writeLine(line);
    std::cerr << "landweave: " << failure.what() << std::endl;
    return kLayoutFailed;
  }
  // A reference, not a copy: resetting the graph further down has to release the one that laidOut
  // owns.
  BuiltTree& built = laidOut.built;
  syb::Graph* graph = built.graph.get();

  // Which properties exist is known only once the layout has run, so this cannot be checked with
  // the other options. It still comes before the first output is written, so a wrong name leaves
  // no files behind. The message names the first missing property and lists the graph's local
  // ones.
  if (const std::vector<std::string> missing = missingProperties(built, options.properties);
      !missing.empty()) {
    std::string known;
    for (const std::string& name : graph->getLocalPropertyNames())
      known += (known.empty() ? "" : ", ") + name;
    throw UsageError("--properties: the layout wrote no property '" + missing.front() +
                     "'; it wrote " + known);
  }

  // Filled in as the run goes on: the outputs by doneWriting, the counts once the map or the graph
  // has been counted, the rest just before the summary.
  RunFacts facts;
  const auto beginWriting = [&](const std::string& path) {
    display.beginPhase("write " + (path == "-" ? std::string("standard output") : path));
  };
  const auto doneWriting = [&](const std::string& path) {
    display.endPhase();
    clock.done("write " + path);
    // The size is taken after writeAtomically has returned, when the file is under its final name.
    // Standard output has no size to ask for and is entered as 0.
    facts.outputs.push_back({path, path == "-" ? 0 : fs::file_size(path)});
  };

  // The property dumps first: they read the whole graph. The maps then take the regions'
  // data off the graph (unless the grid drawing still reads it), so that the graph and the
  // map never hold it twice; no map output, no map.
  bool mapOutputs = false;
  for (const auto& [path, kind] : outputs) {
    if (kind != OutputKind::Json) {
      mapOutputs = true;
      continue;
    }
    beginWriting(path);
    writeAtomically(path, [&](std::ostream& out) {
      PropertyJsonOptions json;
      json.properties = options.properties;
      json.progress = showFraction;
      writePropertyJson(out, tree, built, json);
    });
    doneWriting(path);
  }
  MapData map;
  if (mapOutputs) {
    if (options.gridSvg.empty()) {
      map = takeMapData(tree, built);
      // Nothing reads the graph any more: its memory goes to the writers.
      built.graph.reset();
      // The graph it pointed to is gone. The grid drawing, the one later reader, cannot run in
      // this branch because it needs a non-empty gridSvg.
      graph = nullptr;
    } else {
      // The grid drawing still needs the graph, so here the map is built beside it and both stay
      // in memory.
      map = buildMapData(tree, built);
    }
    facts.counts = countMap(map);
    clock.done("collect the map");
  } else {
    // With property dumps alone no map is collected, and the counts come from the graph, which no
    // branch has released.
    facts.counts = countLaidOutTree(tree, built);
  }

  SvgOptions drawing;
  // Dereferenced without a test because the --color-by check in main lets only four names through.
  // A name added there must also be known to colourByName.
  drawing.colourBy = *colourByName(options.colourBy);
  drawing.title = options.title;
  drawing.legend = !options.noLegend;
  std::optional<LabelTally> pictureLabels;
  const auto tallyLabels = [&](const std::string& path, const LabelTally& tally) {
    // The first picture in command-line order sets the summary's label counts: with -o a.svg -o
    // b.png they are those of a.svg. Verbose output still reports each picture.
    if (!pictureLabels) pictureLabels = tally;
    if (options.verbose)
      display.writeLine("labels in " + path + ": " + std::to_string(tally.drawn) + " drawn, " +
                        std::to_string(tally.dropped) + " dropped");
  };
  for (const auto& [path, kind] : outputs) {
    if (kind == OutputKind::Json) continue;
    beginWriting(path);
    writeAtomically(path, [&, kind = kind](std::ostream& out) {
      switch (kind) {
        // Not reached, since the loop skips this kind; naming it lets the switch do without a
        // default, so a compiler can warn when a new OutputKind has no case.
        case OutputKind::Json: break;
        case OutputKind::GeoJson: {
          GeoJsonOptions geo;
          geo.extentDegrees = options.geojsonExtent;
          geo.progress = showFraction;
          writeGeoJson(map, out, geo);
          break;
        }
        case OutputKind::Svg: tallyLabels(path, writeSvg(map, out, drawing)); break;
        case OutputKind::Png: {
          PngOptions png;
          png.width = options.pngWidth;
          png.drawing = drawing;
          tallyLabels(path, writePng(map, out, png));
          break;
        }
        case OutputKind::Html: writeHtml(map, out); break;
      }
    });
    doneWriting(path);
  }
  // The graph is still alive here: it is released only when gridSvg is empty.
  if (!options.gridSvg.empty()) {
    beginWriting(options.gridSvg);
    const GridIdRanges ranges = gridRanges(laidOut.phases);
    writeAtomically(options.gridSvg,
                    [&](std::ostream& out) { writeGridSvg(out, graph, ranges); });
    doneWriting(options.gridSvg);
  }

  // A picture's labels are the ones it drew; without a picture, the label paths laid out.
  if (pictureLabels) {
    facts.counts.labels = pictureLabels->drawn;
    facts.labelsDropped = pictureLabels->dropped;
  }
  if (progress.style == ProgressStyle::Echo)
    writePhaseTimes(std::cerr, clock.stages(), clock.total(), "command times");
  facts.seconds = display.elapsedSeconds();
  facts.notices = laidOut.notices;
  // Tells the summary whether the notices were already echoed as they came.
  facts.noticesShown = progress.style == ProgressStyle::Echo;
  display.writeLine(summaryLine(facts));
  return 0;
}

}  // namespace

// Declares the options, parses them and hands over to runLandweave; every exception type handled
// below ends in one of the exit statuses. The handlers are tried in order, so the specific ones
// must stay above std::exception.
int main(int argc, char** argv) {
  CLI::App app("landweave: draws a tree as a map of nested regions.\n\n"
               "Reads a tree (CSV, TSV, JSON, Newick or a directory), lays it out and writes\n"
               "the map: a property dump (.json), GeoJSON (.geojson), an SVG picture (.svg),\n"
               "a PNG image (.png) or an interactive page (.html).",
               "landweave");
  app.footer(
      "Exit status: 0 on success, 1 when the layout fails, 2 on usage or input errors.\n"
      "Examples:\n"
      "  landweave examples/world-population.csv -o map.svg -o map.geojson\n"
      "  landweave --dir /usr/lib/python3.11 -o python.png\n"
      "  cat tree.nwk | landweave - --format newick -o tree.json");
  // Must outlive the parse, since each add_option and add_flag below keeps a reference to its
  // field.
  Options options;
  // Not marked as required because --dir can take its place; that exactly one is given is tested
  // after the parse.
  app.add_option("INPUT", options.input,
                 "tree file (.csv .tsv .json .nwk .newick .tre .tree), a directory, or - for "
                 "standard input");
  app.add_option("--dir", options.directory, "map the file tree under this directory");
  app.add_option("-o,--output", options.outputs,
                 "output file; repeatable; format from the extension: .json .geojson .svg .png .html")
      ->required();
  app.add_option("--format", options.read.format, "input format: csv, tsv, json, newick, directory")
      ->check(CLI::IsMember({"csv", "tsv", "json", "newick", "nwk", "directory", "dir"}));
  app.add_option("--weight", options.read.weightField,
                 "weight field or column (default size, then value); branch-length for Newick");
  app.add_option("--id-column", options.read.idColumn, "CSV/TSV id column")->capture_default_str();
  app.add_option("--parent-column", options.read.parentColumn, "CSV/TSV parent column")
      ->capture_default_str();
  app.add_option("--name-column", options.read.nameColumn, "CSV/TSV name column")
      ->capture_default_str();
  app.add_option("--discretisation", options.discretisation,
                 "how finely leaf weights become shares of the map")
      ->capture_default_str()
      ->check(integerIn(1, INT_MAX));
  app.add_option("--max-memory", options.maxMemory,
                 "refuse a tree whose map would need more memory than this (e.g. 8G; default: "
                 "the memory available)")
      ->check(byteSize());
  app.add_flag("--exact-areas", options.exactAreas,
               "make every leaf's area proportional to its weight");
  app.add_option("--minimum-area", options.minimumArea,
                 "with --exact-areas, the least area of a leaf, as a share of the mean leaf area")
      ->capture_default_str()
      ->check(CLI::Range(0.0, 1.0));
  app.add_option("--band-levels", options.bandLevels,
                 "only inner regions less than K levels below the root get a border band "
                 "(default: all)")
      ->option_text("K")
      ->check(integerIn(0, INT_MAX));
  app.add_flag("--keep-grid", options.keepGrid, "leave the layout's grid in the graph");
  app.add_flag("--glyph-data", options.glyphData,
               "compute the glyph data even when no output shows it (the .json dump does)");
  app.add_flag("--keep-chains", options.keepChains,
               "keep chains of single-child nodes as they are (default: fold each chain into "
               "one node named 'a / b / c')");
  app.add_option("--dump-grid", options.gridSvg, "draw the grid into this SVG (implies --keep-grid)");
  app.add_option("--plugins", options.plugins,
                 "plug-in folder (default: $LANDWEAVE_PLUGIN_PATH, else plugins/ beside the "
                 "program)");
  app.add_option("--png-width", options.pngWidth, "PNG width in pixels")
      ->capture_default_str()
      ->check(integerIn(16, 20000));
  app.add_option("--threads", options.threads,
                 "threads the layout may use (default 0: every hardware thread); the output is "
                 "the same for any number")
      ->check(CLI::Range(0u, 4096u));
  app.add_option("--color-by", options.colourBy,
                 "colour regions by their top-level region, depth, weight or file extension")
      ->capture_default_str()
      ->check(CLI::IsMember({"top", "depth", "weight", "extension"}));
  app.add_option("--title", options.title, "title above the map (default: the root's name)");
  app.add_flag("--no-legend", options.noLegend, "no legend of the colours below the map");
  // Both checks must pass: the range alone would accept 0, which would shrink the map to a point.
  // 90 is allowed and fills latitudes -90 to 90.
  app.add_option("--geojson-extent", options.geojsonExtent,
                 "the GeoJSON map spans +-DEG degrees of longitude and latitude around (0, 0)")
      ->capture_default_str()
      ->check(CLI::PositiveNumber & CLI::Range(0.0, 90.0));
  app.add_option("--properties", options.properties,
                 "the .json dump holds only these properties (NAME,...; default: all)")
      ->delimiter(',');
  app.add_flag("-q,--quiet", options.quiet, "no progress and no summary on standard error");
  app.add_flag("-v,--verbose", options.verbose,
               "the layout's own text on standard error as it comes, a time per phase, and "
               "the labels each picture drew and dropped");
  app.set_version_flag("--version", std::string("landweave ") + LANDWEAVE_VERSION);
  // CLI11 uses this text for real errors only; help and version requests print their own.
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return std::string("landweave: ") + e.what() + "\nRun with --help for more information.\n";
  });

  // Called before anything else runs, so it is in force before the first writeAtomically.
  removeTemporariesOnInterrupt();
  try {
    app.parse(argc, argv);
    // The comparison is true when both are empty and when both are given, and false only when
    // exactly one is. An INPUT given as an empty string counts as missing.
    if (options.input.empty() == options.directory.empty())
      throw UsageError("give exactly one INPUT or --dir PATH");
    // The host's algorithms and the plug-in read this one setting.
    syb::setThreadCount(options.threads);
    return runLandweave(options);
  } catch (const CLI::ParseError& e) {
    // CLI11 reports --help and --version as parse errors too. exit prints the fitting text and
    // returns 0 for those two; its various other codes are all folded into the one usage status.
    const int status = app.exit(e);
    return status == 0 ? 0 : kUsageError;
  } catch (const UsageError& e) {
    std::cerr << "landweave: " << e.what() << "\n" << "Run with --help for more information.\n";
    return kUsageError;
  } catch (const InputError& e) {
    std::cerr << "landweave: " << e.what() << std::endl;
    return kUsageError;
  } catch (const std::bad_alloc&) {
    // bad_alloc derives from std::exception, so below the general handler this advice would never
    // be printed.
    std::cerr << "landweave: out of memory; lower --discretisation" << std::endl;
    return kLayoutFailed;
  } catch (const std::exception& e) {
    std::cerr << "landweave: " << e.what() << std::endl;
    return kLayoutFailed;
  }
}
