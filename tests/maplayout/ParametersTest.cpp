/*
 * Checks how readParameters fills its settings from an optional data set and a graph. A null data
 * set and a missing key give the defaults, while a value that is present is still checked for type
 * or range before it is used. The graph matters for the leaf size, which can fall back on its
 * "size" property.
 */
#include "maplayout/Parameters.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <vector>

namespace landweave {
namespace {

TEST(ReadParameters, DiscretisationBelowTwoBecomesOne) {
  std::unique_ptr<syb::Graph> g(syb::newGraph());
  // Values below 2 are raised to 1 and do not take the default: -5 gives 1, while an absent value
  // gives 100.
  const std::vector<std::pair<int, int>> cases = {{0, 1}, {1, 1}, {-5, 1}, {2, 2}, {250, 250}};
  for (const auto& [given, expected] : cases) {
    syb::DataSet data;
    data.set("discretisation", given);
    EXPECT_EQ(readParameters(&data, g.get()).discretisation, expected) << given;
  }
  syb::DataSet empty;
  EXPECT_EQ(readParameters(&empty, g.get()).discretisation, 100);
  EXPECT_EQ(readParameters(nullptr, g.get()).discretisation, 100);
}

TEST(ReadParameters, LeafSizeFallsBackOnTheGraphsSizeProperty) {
  std::unique_ptr<syb::Graph> g(syb::newGraph());
  auto* size = g->getProperty<syb::DoubleProperty>("size");
  // A separate property from the graph's "size", so comparing pointers shows which of the two was
  // chosen.
  syb::DoubleProperty weights(g.get());
  syb::DataSet data;
  data.set("leafsize", &weights);
  EXPECT_EQ(readParameters(&data, g.get()).leafSize, &weights);
  // The key is present but holds a null pointer, which must lead to the same fallback as no key.
  data.set("leafsize", static_cast<syb::DoubleProperty*>(nullptr));
  EXPECT_EQ(readParameters(&data, g.get()).leafSize, size);
  EXPECT_EQ(readParameters(nullptr, g.get()).leafSize, size);
}

TEST(ReadParameters, SizeOfAnotherTypeGivesNoLeafSize) {
  std::unique_ptr<syb::Graph> g(syb::newGraph());
  // The name is taken by a string property, so the fallback has to check the type. Users of
  // leafSize must therefore allow for null.
  g->getProperty<syb::StringProperty>("size");
  EXPECT_EQ(readParameters(nullptr, g.get()).leafSize, nullptr);
}

TEST(ReadParameters, CleanupOnlyWhenGivenTrue) {
  std::unique_ptr<syb::Graph> g(syb::newGraph());
  EXPECT_FALSE(readParameters(nullptr, g.get()).cleanup);
  syb::DataSet data;
  data.set("cleanup", true);
  EXPECT_TRUE(readParameters(&data, g.get()).cleanup);
  // Replaces the value stored under the same key, so an explicit false is read here, not an absent
  // one.
  data.set("cleanup", false);
  EXPECT_FALSE(readParameters(&data, g.get()).cleanup);
}

TEST(ReadParameters, GlyphDataUnlessGivenFalse) {
  std::unique_ptr<syb::Graph> g(syb::newGraph());
  EXPECT_TRUE(readParameters(nullptr, g.get()).glyphData);
  syb::DataSet data;
  EXPECT_TRUE(readParameters(&data, g.get()).glyphData);
  data.set("glyphdata", false);
  EXPECT_FALSE(readParameters(&data, g.get()).glyphData);
  data.set("glyphdata", true);
  EXPECT_TRUE(readParameters(&data, g.get()).glyphData);
  // A value of another type counts as absent.
  syb::DataSet wrongType;
  // An int 0 would convert to false, so getting true shows that the stored type has to match and
  // is not converted.
  wrongType.set("glyphdata", 0);
  EXPECT_TRUE(readParameters(&wrongType, g.get()).glyphData);
}

TEST(ReadParameters, ExactAreasOnlyWhenGivenTrue) {
  std::unique_ptr<syb::Graph> g(syb::newGraph());
  EXPECT_FALSE(readParameters(nullptr, g.get()).exactAreas);
  syb::DataSet data;
  data.set("exactareas", true);
  EXPECT_TRUE(readParameters(&data, g.get()).exactAreas);
  data.set("exactareas", false);
  EXPECT_FALSE(readParameters(&data, g.get()).exactAreas);
}

TEST(ReadParameters, MinimumAreaOutsideZeroToOneKeepsTheDefault) {
  std::unique_ptr<syb::Graph> g(syb::newGraph());
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Both ends of the range are accepted. A value outside is replaced, not clamped: 1.5 gives 0.01
  // and not 1. NaN fails every ordered comparison, so a check that only rejects values below 0 or
  // above 1 would let it through.
  const std::vector<std::pair<double, double>> cases = {
      {0.0, 0.0}, {0.2, 0.2}, {1.0, 1.0}, {-0.1, 0.01}, {1.5, 0.01}, {nan, 0.01}};
  for (const auto& [given, expected] : cases) {
    syb::DataSet data;
    data.set("minimumarea", given);
    EXPECT_EQ(readParameters(&data, g.get()).minimumArea, expected) << given;
  }
  EXPECT_EQ(readParameters(nullptr, g.get()).minimumArea, 0.01);
}

TEST(ReadParameters, BandLevelsLimitOnlyWhenGivenAtLeastZero) {
  std::unique_ptr<syb::Graph> g(syb::newGraph());
  // The largest int stands for no limit, which leaves 0 free to be a real limit.
  constexpr int kNoLimit = std::numeric_limits<int>::max();
  EXPECT_EQ(readParameters(nullptr, g.get()).bandLevels, kNoLimit);
  syb::DataSet empty;
  EXPECT_EQ(readParameters(&empty, g.get()).bandLevels, kNoLimit);
  const std::vector<std::pair<int, int>> cases = {{0, 0}, {1, 1}, {4, 4}, {-1, kNoLimit}};
  for (const auto& [given, expected] : cases) {
    syb::DataSet data;
    data.set("bandlevels", given);
    EXPECT_EQ(readParameters(&data, g.get()).bandLevels, expected) << given;
  }
  // A value of another type counts as absent.
  syb::DataSet wrongType;
  // A double, although its value 4 would be a valid limit as an int.
  wrongType.set("bandlevels", 4.0);
  EXPECT_EQ(readParameters(&wrongType, g.get()).bandLevels, kNoLimit);
}

}  // namespace
}  // namespace landweave
