/*
 * Checks named properties on a graph hierarchy and the value storage beneath them. The first tests
 * cover lookup: a typed request searches the graph and its ancestors, and creates a local property
 * when the name is not visible. The rest cover values, first through properties on real nodes,
 * then directly on ValueStore with bare ids, which allows ids far larger than a graph built here
 * would have. Fill patterns are chosen so that storage has to change its form while the values
 * read back stay the same.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "host/Graph.h"
#include "host/Property.h"

namespace syb {
namespace {

std::unique_ptr<Graph> makeGraph() { return std::unique_ptr<Graph>(newGraph()); }

TEST(GraphGetProperty, FindsAnAncestorsPropertyOfTheSameType) {
  auto root = makeGraph();
  Graph* sub = root->addSubGraph(nullptr, "sub");
  Graph* leaf = sub->addSubGraph(nullptr, "leaf");
  // No such name exists yet, so this call creates the property on the root; the leaf then finds it
  // two levels up.
  DoubleProperty* onRoot = root->getProperty<DoubleProperty>("weight");
  EXPECT_EQ(leaf->getProperty<DoubleProperty>("weight"), onRoot);
  EXPECT_FALSE(leaf->existLocalProperty("weight"));
  EXPECT_TRUE(leaf->existProperty("weight"));
  EXPECT_EQ(onRoot->getGraph(), root.get());
  EXPECT_EQ(onRoot->getName(), "weight");
}

TEST(GraphGetProperty, TypeMismatchGivesNullAndCreatesNothing) {
  auto root = makeGraph();
  Graph* sub = root->addSubGraph(nullptr, "sub");
  // Called for its side effect of creating the property that the mismatched request below runs
  // into.
  root->getProperty<DoubleProperty>("weight");
  EXPECT_EQ(sub->getProperty<LayoutProperty>("weight"), nullptr);
  EXPECT_FALSE(sub->existLocalProperty("weight"));
  // The untyped lookup still finds the root's property, so the null above comes from the type and
  // not from the name.
  EXPECT_NE(dynamic_cast<DoubleProperty*>(sub->getProperty("weight")), nullptr);
}

TEST(GraphGetProperty, CreatesALocalPropertyWhenNoneIsVisible) {
  auto root = makeGraph();
  Graph* sub = root->addSubGraph(nullptr, "sub");
  LayoutProperty* created = sub->getProperty<LayoutProperty>("viewLayout");
  ASSERT_NE(created, nullptr);
  EXPECT_TRUE(sub->existLocalProperty("viewLayout"));
  EXPECT_FALSE(root->existProperty("viewLayout"));
  EXPECT_EQ(created->getGraph(), sub);
  EXPECT_EQ(sub->getProperty<LayoutProperty>("viewLayout"), created);
  // A sibling does not see it.
  Graph* sibling = root->addSubGraph(nullptr, "sibling");
  EXPECT_FALSE(sibling->existProperty("viewLayout"));
}

TEST(GraphAddLocalProperty, RegistersUnderTheNameAndShadowsAncestors) {
  auto root = makeGraph();
  Graph* sub = root->addSubGraph(nullptr, "sub");
  DoubleProperty* outer = root->getProperty<DoubleProperty>("dist");
  auto* inner = new DoubleProperty(sub);
  // The constructor was given just the graph; the name comes from this call. From here on sub
  // finds its own property first, while the root keeps the outer one.
  sub->addLocalProperty("dist", inner);
  EXPECT_EQ(inner->getName(), "dist");
  EXPECT_EQ(sub->getProperty<DoubleProperty>("dist"), inner);
  EXPECT_EQ(root->getProperty<DoubleProperty>("dist"), outer);
  EXPECT_EQ(sub->getLocalPropertyNames(), std::vector<std::string>{"dist"});
}

TEST(PropertyValues, DefaultsUntilSetThenTheStoredValue) {
  auto g = makeGraph();
  const node a = g->addNode();
  const node b = g->addNode();
  const edge e = g->addEdge(a, b);
  StringProperty labels(g.get());
  labels.setAllNodeValue("none");
  labels.setAllEdgeValue("plain");
  labels.setNodeValue(b, "b");
  EXPECT_EQ(labels.getNodeValue(a), "none");
  EXPECT_EQ(labels.getNodeValue(b), "b");
  EXPECT_EQ(labels.getEdgeValue(e), "plain");
  EXPECT_TRUE(labels.nodeValueIsDefault(a));
  EXPECT_FALSE(labels.nodeValueIsDefault(b));
  // Storing a value equal to the default makes the node count as default again, so
  // nodeValueIsDefault does not tell whether a set call was made.
  labels.setNodeValue(b, "none");
  EXPECT_TRUE(labels.nodeValueIsDefault(b));
}

TEST(PropertyValues, SetAllForgetsEveryStoredValue) {
  auto g = makeGraph();
  std::vector<node> nodes;
  for (int i = 0; i < 500; ++i) nodes.push_back(g->addNode());
  // One property gets a value on all 500 nodes and the other on a single node, so the reset is
  // tried on both a full and a nearly empty store.
  IntegerProperty dense(g.get());
  IntegerProperty sparse(g.get());
  for (int i = 0; i < 500; ++i) dense.setNodeValue(nodes[i], i + 1);
  sparse.setNodeValue(nodes[7], 7);
  dense.setAllNodeValue(-1);
  sparse.setAllNodeValue(-1);
  for (node n : nodes) {
    EXPECT_EQ(dense.getNodeValue(n), -1);
    EXPECT_EQ(sparse.getNodeValue(n), -1);
  }
  // A store after the reset must not revive old contents: nodes[4] held 5 before and has to read
  // -1 still.
  dense.setNodeValue(nodes[3], 3);
  EXPECT_EQ(dense.getNodeValue(nodes[3]), 3);
  EXPECT_EQ(dense.getNodeValue(nodes[4]), -1);
}

// Storage switches from a map to an array by fill ratio; either way values read back.
struct FillCase {
  unsigned nodes;
  unsigned step;  // every step-th node gets a value
};

// Runs one body over several fill ratios. FillCase{1000000, 100000} sets 10 nodes of a million,
// {1000, 3} sets 334 of 1000, and a step of 1 sets them all.
class PropertyStorage : public ::testing::TestWithParam<FillCase> {};

TEST_P(PropertyStorage, ValuesReadBackWhateverTheFill) {
  const FillCase fill = GetParam();
  auto g = makeGraph();
  std::vector<node> nodes;
  g->addNodes(fill.nodes, &nodes);
  CoordVectorProperty polygons(g.get());
  DoubleProperty values(g.get());
  BooleanProperty flags(g.get());
  for (unsigned i = 0; i < fill.nodes; i += fill.step) {
    polygons.setNodeValue(nodes[i], {Coord(float(i), 1), Coord(2, float(i))});
    // The added 0.5 keeps each stored number different from the default 0.0, node 0 included.
    values.setNodeValue(nodes[i], 0.5 + i);
    flags.setNodeValue(nodes[i], true);
  }
  for (unsigned i = 0; i < fill.nodes; ++i) {
    const bool set = i % fill.step == 0;
    const std::vector<Coord>& polygon = polygons.getNodeValue(nodes[i]);
    ASSERT_EQ(polygon.size(), set ? 2u : 0u) << i;
    if (set) {
      EXPECT_EQ(polygon[0].x, float(i));
    }
    EXPECT_EQ(values.getNodeValue(nodes[i]), set ? 0.5 + i : 0.0) << i;
    EXPECT_EQ(flags.getNodeValue(nodes[i]), set) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Fills, PropertyStorage,
                         ::testing::Values(FillCase{10000, 1}, FillCase{1000000, 100000},
                                           FillCase{1000, 3}, FillCase{100, 1}));

TEST(PropertyStorage, DecreasingIdsAndOverwritesKeepTheLastValue) {
  ValueStore<int> store(-1);
  // The decrement inside the condition visits 4999 down to 0 without wrapping the unsigned id.
  // Starting at the highest id makes the store take in ever lower ones.
  for (unsigned id = 5000; id-- > 0;) store.set(id, int(id));
  for (unsigned id = 0; id < 5000; id += 2) store.set(id, -int(id));
  // Even ids were overwritten with their negative: 4998 reads -4998, 4999 reads 4999, and 5000 was
  // not set and reads the default -1.
  for (unsigned id = 0; id < 6000; ++id)
    ASSERT_EQ(store.get(id), id >= 5000 ? -1 : (id % 2 ? int(id) : -int(id))) << id;
}

TEST(PropertyStorage, AValueFarBeyondADenseArrayTakesNoSlotForTheIdsBetween) {
  // Strings dense over the first ids, then one near the largest id: an array reaching it
  // would need a slot of 32 bytes for each of four billion ids.
  ValueStore<std::string> store("none");
  for (unsigned id = 0; id < 1000; ++id) store.set(id, std::string("tree node ").append(std::to_string(id)));
  const unsigned far = UINT_MAX - 1;
  store.set(far, "far");
  store.set(10000, "apart");
  EXPECT_EQ(store.get(far), "far");
  EXPECT_EQ(store.get(10000), "apart");
  EXPECT_EQ(store.get(999), "tree node 999");
  // Probes the ids right beside the stored ones, where an off-by-one in the array's bounds or in
  // the values kept apart would show.
  for (unsigned id : {1000u, 9999u, 10001u, far - 1, UINT_MAX}) EXPECT_EQ(store.get(id), "none") << id;
  EXPECT_FALSE(store.isDefault(far));
  // The array comes near the value kept apart, then past it: every value reads the same.
  for (unsigned id = 1000; id < 4000; ++id) store.set(id, "grid node");
  store.set(9000, "near");
  EXPECT_EQ(store.get(10000), "apart");
  store.set(10500, "past");
  for (const auto& [id, value] : std::vector<std::pair<unsigned, std::string>>{
           {3999, "grid node"}, {4000, "none"}, {9000, "near"}, {10000, "apart"},
           {10500, "past"}, {10499, "none"}, {far, "far"}})
    EXPECT_EQ(store.get(id), value) << id;
  // Forgetting the ids from a bound on forgets what was kept apart there too.
  store.forgetFrom(10001);
  EXPECT_EQ(store.get(far), "none");
  EXPECT_EQ(store.get(10500), "none");
  EXPECT_EQ(store.get(10000), "apart");
  store.set(far, "again");
  EXPECT_EQ(store.get(far), "again");
}

TEST(PropertyStorage, FewDistinctNumbersThenManyReadBackBitForBit) {
  // A dense store of numbers keeps a byte per id while it holds fewer than 256 distinct
  // values, then a value per id: both ways, every value reads back as it was set, the
  // sign of a zero and a NaN included.
  ValueStore<double> store(1.5);
  const unsigned count = 3000;
  // The test for 7 comes first, so id 77 gives -0.0 and not NaN. With many false there are seven
  // distinct bit patterns: -0.0, NaN and 0 to 4. With many true there are over two thousand, far
  // past the 256 limit.
  const auto valueAt = [](unsigned id, bool many) {
    if (id % 7 == 0) return -0.0;
    if (id % 11 == 0) return std::numeric_limits<double>::quiet_NaN();
    return many ? double(id) : double(id % 5);
  };
  const auto expectAll = [&](bool many) {
    for (unsigned id = 0; id < count + 10; ++id) {
      const double value = store.get(id);
      if (id >= count) {
        ASSERT_EQ(value, 1.5) << id;
        continue;
      }
      const double expected = valueAt(id, many);
      // NaN compares unequal to itself, so it needs its own check.
      if (std::isnan(expected)) {
        ASSERT_TRUE(std::isnan(value)) << id;
      } else {
        ASSERT_EQ(value, expected) << id;
        // -0.0 == 0.0 holds, so equality alone would miss a lost sign. Both occur: id 5 stores 0.0
        // and id 7 stores -0.0.
        ASSERT_EQ(std::signbit(value), std::signbit(expected)) << id;
      }
    }
  };
  for (unsigned id = 0; id < count; ++id) store.set(id, valueAt(id, false));
  expectAll(false);
  EXPECT_TRUE(store.isDefault(count));
  EXPECT_FALSE(store.isDefault(7));
  // Overwrites the same store, so the change to a value per id happens with the earlier values
  // still in place.
  for (unsigned id = 0; id < count; ++id) store.set(id, valueAt(id, true));
  expectAll(true);
}

}  // namespace
}  // namespace syb
