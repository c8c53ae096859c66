/*
 * Exercises the plugin registry through its static calls: looking up the host's own algorithms by
 * name, registering a factory by hand, and loading libraries from a folder. The registry is shared
 * by the whole process, so a probe registered in one test can still be listed in a later one. For
 * that reason the folder test compares the list before and after loading instead of expecting
 * fixed contents. The loading tests build their folders on disk and pass a string that collects
 * error text.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "host/DataSet.h"
#include "host/Graph.h"
#include "host/PluginLister.h"
#include "host/Property.h"

namespace syb {
namespace {

class Probe final : public Algorithm {
 public:
  explicit Probe(const PluginContext* context) : Algorithm(context) {}
  std::string name() const override { return "Lister Probe"; }
  std::string author() const override { return "tests"; }
  std::string date() const override { return "today"; }
  std::string info() const override { return "probe"; }
  // Three parts on purpose: the registry test expects major "2" and minor "7" from this, and "5"
  // and "4" from the two-part string below.
  std::string release() const override { return "2.7.1"; }
  std::string sybraRelease() const override { return "5.4"; }
  bool run() override { return true; }
};

class ProbeFactory final : public FactoryInterface {
 public:
  Algorithm* createPluginObject(PluginContext* context) override { return new Probe(context); }
};

TEST(PluginLister, HostAlgorithmsAreRegisteredAtLoad) {
  const auto names = PluginLister::availablePlugins();
  EXPECT_TRUE(std::is_sorted(names.begin(), names.end()));
  for (const char* name : {"Barycenter", "Weighted Depth"}) {
    EXPECT_TRUE(PluginLister::pluginExists(name)) << name;
    EXPECT_EQ(std::count(names.begin(), names.end(), name), 1) << name;
  }
  // The caller owns the object returned, hence the unique_ptr. A null context is enough here
  // because just the group is read.
  std::unique_ptr<Algorithm> barycenter(PluginLister::getPluginObject("Barycenter", nullptr));
  ASSERT_NE(barycenter, nullptr);
  EXPECT_EQ(barycenter->group(), "Layout");
  std::unique_ptr<Algorithm> depth(PluginLister::getPluginObject("Weighted Depth", nullptr));
  ASSERT_NE(depth, nullptr);
  EXPECT_EQ(depth->group(), "Measure");
}

TEST(PluginLister, SecondFactoryForANameIsIgnoredButCounted) {
  // Static storage keeps both factories alive after the test returns, so the addresses given to
  // the process-wide registry stay valid.
  static ProbeFactory first, second;
  PluginLister::registerPlugin(&first);
  PluginLister::registerPlugin(&second);
  // Attempts are counted per name, so the ignored second factory still raises the count to 2.
  EXPECT_EQ(PluginLister::registrationAttempts("Lister Probe"), 2u);
  auto graph = std::unique_ptr<Graph>(newGraph());
  PluginContext context;
  context.graph = graph.get();
  std::unique_ptr<Algorithm> probe(PluginLister::getPluginObject("Lister Probe", &context));
  ASSERT_NE(probe, nullptr);
  EXPECT_EQ(probe->graph, graph.get());
  EXPECT_EQ(probe->major(), "2");
  EXPECT_EQ(probe->minor(), "7");
  EXPECT_EQ(probe->sybraMajor(), "5");
  EXPECT_EQ(probe->sybraMinor(), "4");
  // An unknown name yields null, and asking for it leaves its attempt count at 0.
  EXPECT_EQ(PluginLister::getPluginObject("No Such Probe", &context), nullptr);
  EXPECT_EQ(PluginLister::registrationAttempts("No Such Probe"), 0u);
}

TEST(GraphApplyPropertyAlgorithm, UnknownNameFailsWithAMessage) {
  auto graph = std::unique_ptr<Graph>(newGraph());
  DoubleProperty result(graph.get());
  std::string message;
  EXPECT_FALSE(graph->applyPropertyAlgorithm("No Such Algorithm", &result, message));
  EXPECT_NE(message.find("No Such Algorithm"), std::string::npos) << message;
}

TEST(PluginListerLoadPlugins, FolderWithoutLibrariesLoadsNothingAndSucceeds) {
  namespace fs = std::filesystem;
  // The process id keeps concurrent runs from sharing, and deleting, each other's folder.
  const fs::path folder =
      fs::temp_directory_path() / ("landweave-plugins-none-" + std::to_string(::getpid()));
  fs::create_directories(folder / "sub.so");  // a folder named like a library is skipped
  std::ofstream(folder / "notes.txt") << "not a library\n";
  const auto before = PluginLister::availablePlugins();
  std::string errors;
  EXPECT_TRUE(PluginLister::loadPlugins(folder.string(), errors));
  EXPECT_EQ(errors, "");
  EXPECT_EQ(PluginLister::availablePlugins(), before);
  fs::remove_all(folder);
}

TEST(PluginListerLoadPlugins, MissingFolderFailsAndNamesIt) {
  std::string errors;
  EXPECT_FALSE(PluginLister::loadPlugins("/nonexistent/landweave/plugins", errors));
  EXPECT_NE(errors.find("/nonexistent/landweave/plugins"), std::string::npos) << errors;
}

TEST(PluginListerLoadPlugins, FileThatIsNoLibraryFailsWithTheLoadersMessage) {
  namespace fs = std::filesystem;
  const fs::path folder =
      fs::temp_directory_path() / ("landweave-plugins-bad-" + std::to_string(::getpid()));
  fs::create_directories(folder);
  // The temporary stream is destroyed at the end of this statement, which flushes and closes the
  // file before loadPlugins opens it.
  std::ofstream(folder / "broken.so") << "not an ELF file\n";
  std::string errors;
  // EXPECT rather than ASSERT lets the test go on after a failure, so the folder is still removed
  // below.
  EXPECT_FALSE(PluginLister::loadPlugins(folder.string(), errors));
  EXPECT_NE(errors.find("broken.so"), std::string::npos) << errors;
  fs::remove_all(folder);
}

}  // namespace
}  // namespace syb
