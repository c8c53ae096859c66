// The landweave program on chains of single-child nodes: folded by default, kept with
// --keep-chains, and in both cases every node of the map has its region.

#include <gtest/gtest.h>

#include <cmath>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "tests/app/ChildProcess.h"
#include "tests/app/TestSupport.h"

namespace landweave {
namespace {

namespace fs = std::filesystem;
using nlohmann::json;

//! A CSV tree: a root above a chain of single children ending in one leaf, `length` nodes.
std::string chainCsv(unsigned length) {
  std::string text = "id,parent,name,size\n";
  for (unsigned i = 0; i < length; ++i) {
    // The root's parent and all sizes but the leaf's stay empty. Length 2 gives "c0,,n0," and
    // "c1,c0,n1,1".
    text += "c" + std::to_string(i) + "," + (i ? "c" + std::to_string(i - 1) : "") + ",n" +
            std::to_string(i) + "," + (i + 1 == length ? "1" : "") + "\n";
  }
  return text;
}

//! Whether the polygon of a dumped node is a region: at least three distinct points, all
//! finite, and a clockwise (negative) signed area.
bool isRegion(const json& polygon) {
  std::set<std::pair<double, double>> distinct;
  double twiceArea = 0;
  for (std::size_t i = 0; i < polygon.size(); ++i) {
    const json& p = polygon[i];
    // The index wraps round, so the last point is paired with the first and the ring is closed.
    const json& q = polygon[(i + 1) % polygon.size()];
    if (!p[0].is_number() || !p[1].is_number()) return false;
    distinct.emplace(p[0].get<double>(), p[1].get<double>());
    // The shoelace formula: the cross products of successive points add up to twice the signed
    // area. For (0,0), (0,1), (1,0) they are 0, -1 and 0, so the sum is -1 and the ring is
    // clockwise.
    twiceArea += p[0].get<double>() * q[1].get<double>() - q[0].get<double>() * p[1].get<double>();
  }
  // A line traced there and back sums to 0 and fails, as does an empty polygon, for which the loop
  // never runs.
  return distinct.size() >= 3 && twiceArea < 0;
}

struct ChainCase {
  unsigned length;
  bool keepChains;
};

// GoogleTest prints the parameter with this in its messages, for example "12 kept".
std::ostream& operator<<(std::ostream& out, const ChainCase& c) {
  return out << c.length << (c.keepChains ? " kept" : " folded");
}

class CliChain : public ::testing::TestWithParam<ChainCase> {};

TEST_P(CliChain, EveryNodeOfTheMapHasARegionAndTheFoldedNodeNamesItsIds) {
  const ChainCase c = GetParam();
  const test::TemporaryDir dir;
  const fs::path csv = dir.path() / "chain.csv";
  test::writeFile(csv, chainCsv(c.length));
  // Both files come from one run, so their node and polygon counts can be compared at the end.
  std::vector<std::string> args{csv.string(), "-q", "-o", (dir.path() / "map.json").string(),
                                "-o", (dir.path() / "map.geojson").string()};
  if (c.keepChains) args.push_back("--keep-chains");
  const test::ChildRun run = test::landweave(args);
  // Stops here on failure, since parsing a map that was not written would only hide the reason the
  // run gives.
  ASSERT_EQ(run.status, 0) << test::describeRun(run);

  const json dump = json::parse(test::fileText(dir.path() / "map.json"));
  const json& nodes = dump["nodes"];
  // Folding leaves a single node because the whole tree is one chain, root and leaf included.
  ASSERT_EQ(nodes.size(), c.keepChains ? c.length : 1u);
  for (const json& n : nodes) {
    EXPECT_TRUE(isRegion(n["properties"]["viewPolygonCoords"])) << n["id"];
    // The "ids" member marks a folded node, so it must be absent when chains are kept.
    EXPECT_EQ(n.contains("ids"), !c.keepChains) << n["id"];
  }
  if (!c.keepChains) {
    const json& folded = nodes[0];
    EXPECT_EQ(folded["id"], "c0");
    ASSERT_EQ(folded["ids"].size(), c.length);
    for (unsigned i = 0; i < c.length; ++i) EXPECT_EQ(folded["ids"][i], "c" + std::to_string(i));
    // Builds the expected name from the top down: "n0 / n1" for length 2.
    std::string name = "n0";
    for (unsigned i = 1; i < c.length; ++i) name += " / n" + std::to_string(i);
    EXPECT_EQ(folded["name"], name);
  }

  const json map = json::parse(test::fileText(dir.path() / "map.geojson"));
  std::size_t polygons = 0;
  for (const json& feature : map["features"]) {
    // Features with another geometry are passed over, so that the count is of regions alone.
    if (feature["geometry"]["type"] != "Polygon") continue;
    ++polygons;
    EXPECT_EQ(feature["properties"].contains("ids"), !c.keepChains);
  }
  EXPECT_EQ(polygons, nodes.size());
}

// Length 2 is the shortest chain with anything to fold. Each length runs both folded and kept.
INSTANTIATE_TEST_SUITE_P(Lengths, CliChain,
                         ::testing::Values(ChainCase{2, false}, ChainCase{2, true},
                                           ChainCase{12, false}, ChainCase{12, true},
                                           ChainCase{13, false}, ChainCase{13, true},
                                           ChainCase{50, false}, ChainCase{50, true},
                                           ChainCase{5000, false}, ChainCase{5000, true}));

TEST(CliChain, AMillionDeepNewickChainFoldsIntoOneRegion) {
  constexpr unsigned kDepth = 1000000;
  const test::TemporaryDir dir;
  const fs::path tree = dir.path() / "deep.nwk";
  {
    // Newick puts a node's label after its closing parenthesis, so the inner names follow the leaf
    // from the deepest up to the root, n1. A depth of 3 would give "((leaf)n2)n1;".
    std::string text(kDepth - 1, '(');
    text += "leaf";
    for (unsigned i = kDepth - 1; i >= 1; --i) text += ")n" + std::to_string(i);
    text += ';';
    test::writeFile(tree, text);
  }
  const test::ChildRun run =
      test::landweave({tree.string(), "-q", "-o", (dir.path() / "map.json").string()});
  ASSERT_EQ(run.status, 0) << test::describeRun(run);
  const json dump = json::parse(test::fileText(dir.path() / "map.json"));
  ASSERT_EQ(dump["nodes"].size(), 1u);
  // 999999 named inner nodes and the leaf make up the 1000000 ids.
  EXPECT_EQ(dump["nodes"][0]["ids"].size(), kDepth);
  EXPECT_TRUE(isRegion(dump["nodes"][0]["properties"]["viewPolygonCoords"]));
}

}  // namespace
}  // namespace landweave
