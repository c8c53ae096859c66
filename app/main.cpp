// landweave: reads a tree, lays it out as a map with the "Landweave" plug-in, writes maps.
//
// Exit status: 0 on success, 1 when the layout itself fails, 2 on usage or input errors.

#include <CLI/CLI.hpp>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

#include "app/AtomicFile.h"
#include "app/GeoJsonWriter.h"
#include "app/GraphBuilder.h"
#include "app/GridSvgWriter.h"
#include "app/HtmlWriter.h"
#include "app/InputError.h"
#include "app/MapDataBuilder.h"
#include "app/PngWriter.h"
#include "app/ProgressWatcher.h"
#include "app/PropertyJsonWriter.h"
#include "app/SvgWriter.h"
#include "app/TreeReader.h"
#include "host/DataSet.h"
#include "host/PluginLister.h"

namespace fs = std::filesystem;
using namespace landweave;

namespace {

constexpr int kLayoutFailed = 1;
constexpr int kUsageError = 2;

enum class OutputKind { Json, GeoJson, Svg, Png, Html };

struct Options {
  std::string input;
  std::string directory;
  std::vector<std::string> outputs;
  ReadOptions read;
  int discretisation = 100;
  bool keepGrid = false;
  std::string gridSvg;
  std::string plugins;
  int pngWidth = 1600;
  bool quiet = false;
  bool verbose = false;
};

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

OutputKind outputKind(const std::string& path) {
  if (path == "-") return OutputKind::Json;
  std::string extension = fs::path(path).extension().string();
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
  if (const char* env = std::getenv("LANDWEAVE_PLUGIN_PATH"); env && *env) return env;
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ((ec ? fs::current_path() : self.parent_path()) / "plugins").string();
}

void printPhaseTimes(const std::vector<PhaseRecord>& phases, double total) {
  std::cerr << "phase times:\n";
  for (const PhaseRecord& phase : phases)
    std::cerr << "  " << std::left << std::setw(32) << phase.title << std::right << std::fixed
              << std::setprecision(3) << std::setw(10) << phase.seconds << " s\n";
  std::cerr << "  " << std::left << std::setw(32) << "total" << std::right << std::setw(10)
            << total << " s" << std::defaultfloat << std::endl;
}

//! The node id ranges of the grid's kinds of node, read off the phases' id readings.
GridIdRanges gridRanges(const std::vector<PhaseRecord>& phases) {
  GridIdRanges ranges;
  for (const PhaseRecord& phase : phases) {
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

int runLandweave(const Options& options) {
  std::vector<std::pair<std::string, OutputKind>> outputs;
  bool jsonOnStandardOutput = false;
  for (const std::string& path : options.outputs) {
    outputs.emplace_back(path, outputKind(path));
    if (path == "-") {
      jsonOnStandardOutput = true;
      continue;
    }
    const fs::path folder = fs::absolute(path).parent_path();
    if (!fs::is_directory(folder))
      throw UsageError("cannot write '" + path + "': no folder " + folder.string());
    if (fs::is_directory(path)) throw UsageError("cannot write '" + path + "': it is a folder");
  }

  const std::string source = options.directory.empty() ? options.input : options.directory;
  ReadOptions read = options.read;
  if (!options.directory.empty()) read.format = "directory";
  const TreeData tree = readTree(source, read);

  BuiltTree built = buildGraph(tree);
  syb::Graph* graph = built.graph.get();

  if (!options.gridSvg.empty() && fs::is_directory(options.gridSvg))
    throw UsageError("cannot write '" + options.gridSvg + "': it is a folder");

  std::string errors;
  const std::string folder = pluginFolder(options);
  syb::PluginLister::loadPlugins(folder, errors);
  if (!syb::PluginLister::pluginExists("Landweave")) {
    std::cerr << "landweave: the plug-in \"Landweave\" was not found in " << folder << "\n"
              << errors;
    return kLayoutFailed;
  }

  syb::DataSet parameters;
  parameters.set("discretisation", options.discretisation);
  parameters.set("cleanup", !(options.keepGrid || !options.gridSvg.empty()));
  syb::PluginContext context;
  context.graph = graph;
  context.dataSet = &parameters;
  std::unique_ptr<syb::Algorithm> layout(syb::PluginLister::getPluginObject("Landweave", &context));

  std::string message;
  if (!layout->check(message)) {
    std::cerr << "landweave: " << source << ":" << message << std::endl;
    return kLayoutFailed;
  }

  // Progress goes to standard output unless the JSON dump does, or nowhere when quiet.
  std::streambuf* progressTarget =
      options.quiet ? nullptr : (jsonOnStandardOutput ? std::cerr.rdbuf() : std::cout.rdbuf());
  ProgressWatcher watcher(progressTarget, [graph] { return graph->nodeIdBound(); });
  std::streambuf* savedOut = std::cout.rdbuf(&watcher);
  ProgressWatcher silence(nullptr, {});
  std::streambuf* savedErr = options.quiet ? std::cerr.rdbuf(&silence) : nullptr;
  const auto started = std::chrono::steady_clock::now();
  const bool ok = layout->run();
  const double total =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::cout.flush();
  std::cout.rdbuf(savedOut);
  if (savedErr) std::cerr.rdbuf(savedErr);
  if (!ok) {
    std::cerr << "landweave: the layout of " << source << " failed" << std::endl;
    return kLayoutFailed;
  }
  if (options.verbose) printPhaseTimes(watcher.phases(), total);

  const MapData map = buildMapData(tree, built);
  for (const auto& [path, kind] : outputs) {
    writeAtomically(path, [&, kind = kind](std::ostream& out) {
      switch (kind) {
        case OutputKind::Json: writePropertyJson(out, tree, built); break;
        case OutputKind::GeoJson: writeGeoJson(map, out); break;
        case OutputKind::Svg: writeSvg(map, out); break;
        case OutputKind::Png: {
          PngOptions png;
          png.width = options.pngWidth;
          writePng(map, out, png);
          break;
        }
        case OutputKind::Html: writeHtml(map, out); break;
      }
    });
  }
  if (!options.gridSvg.empty()) {
    const GridIdRanges ranges = gridRanges(watcher.phases());
    writeAtomically(options.gridSvg,
                    [&](std::ostream& out) { writeGridSvg(out, graph, ranges); });
  }
  return 0;
}

}  // namespace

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
  Options options;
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
      ->capture_default_str();
  app.add_flag("--keep-grid", options.keepGrid, "leave the layout's grid in the graph");
  app.add_option("--dump-grid", options.gridSvg, "draw the grid into this SVG (implies --keep-grid)");
  app.add_option("--plugins", options.plugins,
                 "plug-in folder (default: $LANDWEAVE_PLUGIN_PATH, else plugins/ beside the "
                 "program)");
  app.add_option("--png-width", options.pngWidth, "PNG width in pixels")
      ->capture_default_str()
      ->check(CLI::Range(16, 20000));
  app.add_flag("-q,--quiet", options.quiet, "no progress lines");
  app.add_flag("-v,--verbose", options.verbose, "time per phase on standard error");
  app.set_version_flag("--version", std::string("landweave ") + LANDWEAVE_VERSION);
  app.failure_message([](const CLI::App*, const CLI::Error& e) {
    return std::string("landweave: ") + e.what() + "\nRun with --help for more information.\n";
  });

  try {
    app.parse(argc, argv);
    if (options.input.empty() == options.directory.empty())
      throw UsageError("give exactly one INPUT or --dir PATH");
    return runLandweave(options);
  } catch (const CLI::ParseError& e) {
    const int status = app.exit(e);
    return status == 0 ? 0 : kUsageError;
  } catch (const UsageError& e) {
    std::cerr << "landweave: " << e.what() << "\n" << "Run with --help for more information.\n";
    return kUsageError;
  } catch (const InputError& e) {
    std::cerr << "landweave: " << e.what() << std::endl;
    return kUsageError;
  } catch (const std::exception& e) {
    std::cerr << "landweave: " << e.what() << std::endl;
    return kLayoutFailed;
  }
}
