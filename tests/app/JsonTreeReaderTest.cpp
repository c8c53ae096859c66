/*
 * Feeds short JSON texts to readJsonTree and checks the records, or the exact message of the
 * InputError, including line and column. Both input shapes occur: nested objects with children,
 * and flat arrays whose entries name their parent. The helper json fixes the source name as
 * t.json, which is why the expected messages begin with it.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/InputError.h"
#include "app/JsonTreeReader.h"

namespace landweave {
namespace {

TreeData json(const std::string& text, const ReadOptions& options = {}) {
  std::istringstream in(text);
  return readJsonTree(in, "t.json", options);
}

TEST(ReadJsonTree, RefusesNestingBeyondTheLimitWithItsPlace) {
  const std::string text = "\n  " + std::string(maxJsonNesting + 1, '[');
  try {
    json(text);
    ADD_FAILURE() << "no error";
  } catch (const InputError& error) {
    EXPECT_EQ(error.what(), "t.json:2:" + std::to_string(maxJsonNesting + 3) +
                                ": nesting deeper than 10000 levels");
  }
}

TEST(ReadJsonTree, ReadsDeepNestingWithinTheLimit) {
  // Each level costs two, the object and its children array; the leaf object one more.
  constexpr std::size_t levels = maxJsonNesting / 2 - 1;
  // With the limit of 10000 this makes 4999 levels, so the nesting reaches 2 * 4999 + 1 = 9999.
  std::string text;
  for (std::size_t i = 0; i < levels; ++i) text += R"({"children":[)";
  text += R"({"size":1})";
  for (std::size_t i = 0; i < levels; ++i) text += "]}";
  const TreeData tree = json(text);
  ASSERT_EQ(tree.records.size(), levels + 1);
  // Nodes without an id are named by their child positions from the root, 0, and parents come
  // before their children in the records.
  EXPECT_EQ(tree.records[2].id, "0.0.0");
  EXPECT_EQ(tree.records[2].parent, "0.0");
  EXPECT_EQ(tree.records.back().weight, 1.0);
}

TEST(ReadJsonTree, BracketsInsideStringsDoNotCountAsNesting) {
  // Enough braces to pass the limit if they were counted. The escaped quote before the [ must not
  // end the string either.
  const std::string name(maxJsonNesting + 5, '{');
  const TreeData tree = json(R"({"name": ")" + name + R"(\"[", "children": [{}]})");
  ASSERT_EQ(tree.records.size(), 2u);
  EXPECT_EQ(tree.records[0].name, name + "\"[");
  EXPECT_EQ(tree.records[1].line, 1u);
}

TEST(ReadJsonTree, TakesTheWeightFromTheNamedField) {
  ReadOptions options;
  options.weightField = "mass";
  const TreeData tree = json(R"({"size": 5, "children": [{"size": 1, "mass": 2}, {}]})", options);
  // The root's size of 5 is not used as a fallback once another field is named.
  EXPECT_EQ(tree.records[0].weight, std::nullopt);
  EXPECT_EQ(tree.records[1].weight, 2.0);
  EXPECT_EQ(tree.records[2].weight, std::nullopt);
}

TEST(ReadJsonTree, NullFieldsCountAsAbsent) {
  const TreeData tree = json(R"([{"id": "r", "parent": null, "name": null, "size": null}])");
  ASSERT_EQ(tree.records.size(), 1u);
  EXPECT_FALSE(tree.records[0].parent);
  EXPECT_FALSE(tree.records[0].hasName);
  EXPECT_FALSE(tree.records[0].weight);
}

TEST(ReadJsonTree, LinesStayRightWhenOtherFieldsHoldObjects) {
  const TreeData tree = json(
      "[\n"
      " {\"id\": \"r\", \"extra\": [{}, {\"deep\": {}}]},\n"
      " {\"id\": \"a\", \"parent\": \"r\",\n"
      "  \"note\": \"{[\"},\n"
      " {\"id\": \"b\", \"parent\": \"r\"}\n"
      "]\n");
  // The braces inside extra and note must not be taken for records, or the lines of the later
  // nodes would shift.
  ASSERT_EQ(tree.records.size(), 3u);
  EXPECT_EQ(tree.records[0].line, 2u);
  EXPECT_EQ(tree.records[1].line, 3u);
  EXPECT_EQ(tree.records[2].line, 5u);
}

TEST(ReadJsonTree, WantsAWeightFieldAskedForByNameOnSomeNode) {
  ReadOptions options;
  options.weightField = "people";
  // Stays in place when nothing is thrown, so the comparison below then fails with a readable
  // text.
  std::string message = "no error";
  try {
    json(R"({"name": "r", "children": [{"name": "a", "size": 3}]})", options);
  } catch (const InputError& error) {
    message = error.what();
  }
  EXPECT_EQ(message, "t.json: no node has the weight field 'people'");
  // A null value still shows the field is there, as an empty CSV cell does.
  const TreeData tree =
      json(R"([{"id": "r", "people": null}, {"id": "a", "parent": "r", "people": 4}])", options);
  EXPECT_EQ(tree.records[1].weight, 4.0);
  EXPECT_EQ(json(R"({"name": "r", "people": null})", options).records[0].weight, std::nullopt);
}

TEST(ReadJsonTree, PlacesANumberTooLargeForADoubleWhereverItStands) {
  // The largest double is about 1.8e308. Digits inside a string, as in r:1e999, must not be
  // mistaken for the offending number, and an escaped quote in a key must not upset the column:
  // 1e999 starts at column 12 in the last case.
  const std::pair<std::string, std::string> cases[] = {
      {"{\"name\": \"r\",\n \"size\": 2e308}", "t.json:2:10: weight '2e308' is out of range"},
      {"{\"name\": \"r:1e999\", \"extra\": [1, -1E+400]}",
       "t.json:1:34: number '-1E+400' is out of range"},
      {"{\"n\\\"ame\": 1e999}", "t.json:1:12: number '1e999' is out of range"},
  };
  for (const auto& [text, expected] : cases) {
    std::string message = "no error";
    try {
      json(text);
    } catch (const InputError& error) {
      message = error.what();
    }
    EXPECT_EQ(message, expected) << text;
  }
}

}  // namespace
}  // namespace landweave
