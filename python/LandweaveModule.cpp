// The Python extension behind `import landweave`: lays out a tree given as records or as JSON
// text through the same readers, checks, plug-in and writers as the command.

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>

#include <filesystem>
#include <mutex>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <vector>

#include "app/AtomicFile.h"
#include "app/ChainFolding.h"
#include "app/GeoJsonWriter.h"
#include "app/InputError.h"
#include "app/LayoutRun.h"
#include "app/MapDataBuilder.h"
#include "app/PngWriter.h"
#include "app/SvgWriter.h"
#include "app/TreeReader.h"
#include "app/TreeValidation.h"
#include "host/Property.h"

namespace py = pybind11;
using namespace landweave;

namespace {

//! The host's plug-in registry and the process's standard streams are shared by every layout,
//! so layouts in one process run one at a time.
std::mutex layoutMutex;

//! Hands each phase title of the layout to a Python callable as the phase starts.
class PhaseReporter : public LayoutListener {
 public:
  // Made and destroyed with the interpreter lock held, because both change the callable's
  // reference count.
  explicit PhaseReporter(py::object callback) : callback_(std::move(callback)) {}

  void layoutText(LayoutChannel, std::string_view) override {}
  void phaseStarted(const std::string& title) override {
    // The layout runs with the interpreter lock released, so it must be taken back before Python
    // is called. An exception raised by the callable leaves here as a C++ exception.
    const py::gil_scoped_acquire gil;
    callback_(title);
  }
  void phaseFinished(const PhaseRecord&) override {}

 private:
  py::object callback_;
};

// Copies the points into a new array of shape (n, 2) that Python owns; no points give shape (0,
// 2), so callers can index columns without a special case.
py::array_t<double> pointArray(const std::vector<MapPoint>& points) {
  py::array_t<double> array({static_cast<py::ssize_t>(points.size()), py::ssize_t{2}});
  auto view = array.mutable_unchecked<2>();
  for (std::size_t i = 0; i < points.size(); ++i) {
    view(static_cast<py::ssize_t>(i), 0) = points[i].x;
    view(static_cast<py::ssize_t>(i), 1) = points[i].y;
  }
  return array;
}

//! A laid-out tree: the records, the graph with the layout's properties and the map read off
//! it.
class LaidOutMap {
 public:
  LaidOutMap(TreeData tree, LaidOutTree laidOut)
      : tree_(std::move(tree)), laidOut_(std::move(laidOut)) {
    // Reads the members, not the parameters, which have been moved from by now.
    map_ = buildMapData(tree_, laidOut_.built);
  }

  //! One dict per node, parents before children, with the fields `landweave.Node` takes.
  py::list nodes() const {
    const syb::Graph* g = laidOut_.built.graph.get();
    // The cast gives null when the property is of another type; every node's centroid is then
    // None.
    const auto* centroids = dynamic_cast<const syb::LayoutProperty*>(g->getProperty("centroid"));
    std::vector<std::size_t> recordOf(map_.regions.size());
    {
      // Regions come parents first; find each one's record by id.
      std::unordered_map<std::string, std::size_t> byId;
      // `emplace` keeps the first record of an id. A region whose id has no record makes `at`
      // throw below.
      for (std::size_t i = 0; i < tree_.records.size(); ++i) byId.emplace(tree_.records[i].id, i);
      for (std::size_t r = 0; r < map_.regions.size(); ++r) recordOf[r] = byId.at(map_.regions[r].id);
    }
    py::list out;
    for (std::size_t r = 0; r < map_.regions.size(); ++r) {
      const MapRegion& region = map_.regions[r];
      py::dict node;
      node["id"] = region.id;
      node["name"] = region.name;
      // A region that stands for no folded chain lists its own id, so `ids` is never empty.
      node["ids"] = region.foldedIds.empty() ? std::vector<std::string>{region.id} : region.foldedIds;
      // A negative parent index means there is none. Both branches are wrapped as `py::object`
      // because the conditional needs one common type.
      node["parent"] = region.parent < 0 ? py::object(py::none())
                                         : py::object(py::str(map_.regions[region.parent].id));
      node["depth"] = region.depth;
      node["leaf"] = region.leaf;
      node["weight"] = region.weight;
      node["area"] = region.area;
      node["polygon"] = pointArray(region.polygon);
      node["inner_border"] = pointArray(region.innerBorder);
      py::list paths;
      // Fewer than two points make no line, so the list holds either one path or nothing.
      if (region.labelPath.size() >= 2) paths.append(pointArray(region.labelPath));
      node["label_paths"] = paths;
      node["label_sizes"] = region.labelSizes;
      py::object centroid = py::none();
      if (centroids) {
        // The record index also serves as index into the built nodes, which relies on both being
        // in the same order.
        const syb::Coord& c = centroids->getNodeValue(laidOut_.built.nodes[recordOf[r]]);
        centroid = py::make_tuple(double(c.x), double(c.y));
      }
      node["centroid"] = centroid;
      out.append(node);
    }
    return out;
  }

  std::string geoJson() const {
    std::ostringstream out;
    writeGeoJson(map_, out);
    return out.str();
  }
  std::string svg() const {
    std::ostringstream out;
    writeSvg(map_, out);
    return out.str();
  }
  void png(const std::string& path, int width) const {
    PngOptions options;
    options.width = width;
    // Other Python threads can run while the image is drawn and written. The code below uses no
    // Python objects and reads the map, which is not changed after construction.
    const py::gil_scoped_release release;
    writeAtomically(path, [&](std::ostream& out) { writePng(map_, out, options); });
  }
  double seconds() const { return laidOut_.seconds; }

 private:
  TreeData tree_;
  LaidOutTree laidOut_;
  MapData map_;
};

// Python creates this with the defaults and then sets attributes. `keepChains` and `progress` are
// used by `layOut` itself; the other fields are passed on to the layout request as they are.
struct Settings {
  std::string pluginFolder;
  int discretisation = 100;
  bool exactAreas = false;
  unsigned threads = 0;
  bool keepChains = false;
  int bandLevels = -1;
  py::object progress = py::none();
};

// The common end of all three entry points: validates, folds chains unless told not to, runs the
// layout and builds the result. The tree is taken by value because folding replaces it and the
// result takes it over at the end.
LaidOutMap layOut(TreeData tree, const Settings& settings) {
  validateTree(tree);
  if (!settings.keepChains) tree = foldChains(tree);
  LayoutRequest request;
  request.pluginFolder = settings.pluginFolder;
  request.discretisation = settings.discretisation;
  // A Map shows no glyph rendering data; leaving it out saves the layout's memory.
  request.glyphData = false;
  request.exactAreas = settings.exactAreas;
  request.threads = settings.threads;
  request.bandLevels = settings.bandLevels;
  // Declared outside the block below so that it is destroyed only after the interpreter lock is
  // held again; it owns a Python reference.
  std::optional<PhaseReporter> reporter;
  if (settings.progress && !settings.progress.is_none()) reporter.emplace(settings.progress);
  LaidOutTree laidOut;
  {
    // The interpreter lock must be released before waiting for the mutex. Otherwise a waiting
    // thread would keep it while the running layout needs it to report a phase, and both would
    // hang. On leaving the block the mutex is freed first, also when an exception passes through.
    const py::gil_scoped_release release;
    const std::lock_guard<std::mutex> lock(layoutMutex);
    try {
      laidOut = runLayout(tree, request, reporter ? &*reporter : nullptr);
    } catch (const LayoutFailed& failure) {
      // Python shows one message: the layout's last notices say why it failed.
      std::string text = failure.what();
      for (const std::string& line : failure.notices) text += "\n" + line;
      throw LayoutFailed(text);
    }
  }
  // Needs the tree and the built graph, so it has to come before both are moved into the result.
  requireEveryRegion(tree, laidOut.built, tree.source);
  return LaidOutMap(std::move(tree), std::move(laidOut));
}

//! Records as (id, parent, name, weight) with None for what is absent.
using RecordTuple = std::tuple<std::string, std::optional<std::string>, std::optional<std::string>,
                               std::optional<double>>;

// Only converts the rows; `layOut` does the checking.
TreeData treeFromRecords(const std::vector<RecordTuple>& rows, const std::string& source) {
  TreeData tree;
  tree.source = source;
  tree.records.reserve(rows.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const auto& [id, parent, name, weight] = rows[i];
    TreeRecord record;
    record.id = id;
    record.parent = parent;
    // None and an empty string both count as having no name, and both leave `name` empty.
    record.hasName = name.has_value() && !name->empty();
    record.name = name.value_or(std::string());
    record.weight = weight;
    record.line = i + 1;
    tree.records.push_back(std::move(record));
  }
  return tree;
}

TreeData treeFromJson(const std::string& text, const std::string& source,
                      const std::string& weightField) {
  ReadOptions options;
  options.weightField = weightField;
  std::istringstream in(text);
  return readTreeStream(in, source, TreeFormat::Json, options);
}

TreeData treeFromPath(const std::string& path, const std::string& weightField) {
  ReadOptions options;
  options.weightField = weightField;
  // Collected here and issued as one warning after reading. If Python's filters turn warnings into
  // errors, `PyErr_WarnEx` returns nonzero and the pending Python exception is thrown on instead
  // of returning a tree.
  std::ostringstream warnings;
  TreeData tree = readTree(path, options, std::cin, warnings);
  // What the command reports about a folder (unreadable entries) reaches Python as a warning.
  if (!warnings.str().empty() && PyErr_WarnEx(PyExc_UserWarning, warnings.str().c_str(), 1) != 0)
    throw py::error_already_set();
  return tree;
}

}  // namespace

PYBIND11_MODULE(_landweave, m) {
  m.doc() = "Lays out trees as maps (the compiled part of the landweave package).";
  // With these bases, Python code can also catch the errors as plain `ValueError` and
  // `RuntimeError`.
  py::register_exception<InputError>(m, "TreeError", PyExc_ValueError);
  py::register_exception<LayoutFailed>(m, "LayoutError", PyExc_RuntimeError);

  py::class_<Settings>(m, "Settings")
      .def(py::init<>())
      .def_readwrite("plugin_folder", &Settings::pluginFolder)
      .def_readwrite("discretisation", &Settings::discretisation)
      .def_readwrite("exact_areas", &Settings::exactAreas)
      .def_readwrite("threads", &Settings::threads)
      .def_readwrite("keep_chains", &Settings::keepChains)
      .def_readwrite("band_levels", &Settings::bandLevels)
      .def_readwrite("progress", &Settings::progress);

  // No constructor is bound, so Python gets these objects only from the layout functions below.
  py::class_<LaidOutMap>(m, "LaidOutMap")
      .def("nodes", &LaidOutMap::nodes)
      .def("geojson", &LaidOutMap::geoJson)
      .def("svg", &LaidOutMap::svg)
      .def("png", &LaidOutMap::png, py::arg("path"), py::arg("width"))
      .def_property_readonly("seconds", &LaidOutMap::seconds);

  // Each record must be a sequence of exactly four items; pybind11 raises a TypeError for other
  // lengths before the body runs.
  m.def(
      "layout_records",
      [](const std::vector<RecordTuple>& rows, const std::string& source, const Settings& settings) {
        return layOut(treeFromRecords(rows, source), settings);
      },
      py::arg("records"), py::arg("source"), py::arg("settings"));
  m.def(
      "layout_json",
      [](const std::string& text, const std::string& source, const std::string& weightField,
         const Settings& settings) { return layOut(treeFromJson(text, source, weightField), settings); },
      py::arg("text"), py::arg("source"), py::arg("weight_field"), py::arg("settings"));
  m.def(
      "layout_path",
      [](const std::string& path, const std::string& weightField, const Settings& settings) {
        return layOut(treeFromPath(path, weightField), settings);
      },
      py::arg("path"), py::arg("weight_field"), py::arg("settings"));
}
