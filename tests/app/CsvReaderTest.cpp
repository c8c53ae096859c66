/*
 * Feeds small CSV and TSV texts to the readers from memory and checks the records that come back,
 * or the exact message when reading fails. The csv helper wraps a text in a stream under the
 * source name t.csv, and csvError runs csv and turns an InputError into its message, so failures
 * compare as plain strings.
 */
#include <gtest/gtest.h>

#include <sstream>

#include "app/CsvReader.h"
#include "app/InputError.h"

namespace landweave {
namespace {

TreeData csv(const std::string& text, const ReadOptions& options = {}) {
  std::istringstream in(text);
  return readCsv(in, "t.csv", options);
}

// Input that reads without trouble yields "no error", so a missing failure shows as a string
// mismatch. Exceptions other than InputError pass through and fail the test.
std::string csvError(const std::string& text, const ReadOptions& options = {}) {
  try {
    csv(text, options);
  } catch (const InputError& error) {
    return error.what();
  }
  return "no error";
}

TEST(ReadCsv, CountsLinesInsideQuotedFields) {
  const TreeData tree =
      csv("id,parent,name\n"
          "r,,\"one\ntwo\n\nfour\"\n"
          "a,r,\"x\"\"\ny\"\n"
          "b,r,b\n");
  ASSERT_EQ(tree.records.size(), 3u);
  EXPECT_EQ(tree.records[0].line, 2u);
  EXPECT_EQ(tree.records[0].name, "one\ntwo\n\nfour");
  EXPECT_EQ(tree.records[1].line, 6u);
  EXPECT_EQ(tree.records[1].name, "x\"\ny");
  EXPECT_EQ(tree.records[2].line, 8u);
  // An error after the quoted lines points at the right line and column.
  EXPECT_EQ(csvError("id,parent,size\nr,\"a\nb\",1\nc,r,\"2\"z\n"),
            "t.csv:4:8: text after closing quote");
}

TEST(ReadCsv, UsesTheColumnsTheOptionsName) {
  ReadOptions options;
  options.idColumn = "key";
  options.parentColumn = "up";
  options.nameColumn = "label";
  options.weightColumn = "count";
  // The 99 under size must be ignored, since weightColumn names count.
  const TreeData tree = csv("label,up,key,count,size\nTop,,k0,,\nLeaf,k0,k1,7,99\n", options);
  ASSERT_EQ(tree.records.size(), 2u);
  EXPECT_EQ(tree.records[1].id, "k1");
  EXPECT_EQ(tree.records[1].parent, "k0");
  EXPECT_EQ(tree.records[1].name, "Leaf");
  EXPECT_EQ(tree.records[1].weight, 7.0);
  EXPECT_EQ(csvError("label,key\n", options), "t.csv:1: missing column 'up'");
}

TEST(ReadCsv, PicksTheWeightColumnByPreferenceAndOption) {
  // "size" before "value"; an explicit weight field replaces both and must exist.
  EXPECT_EQ(csv("id,parent,value,size\nr,,1,2\n").records[0].weight, 2.0);
  EXPECT_EQ(csv("id,parent,value\nr,,1\n").records[0].weight, 1.0);
  // Without a weight column the weight stays unset rather than becoming zero.
  EXPECT_EQ(csv("id,parent\nr,\n").records[0].weight, std::nullopt);
  ReadOptions options;
  options.weightField = "people";
  EXPECT_EQ(csv("id,parent,size,people\nr,,1,3\n", options).records[0].weight, 3.0);
  EXPECT_EQ(csvError("id,parent,size\nr,,1\n", options), "t.csv:1: missing column 'people'");
}

TEST(ReadCsv, MatchesHeaderNamesWithoutSurroundingBlanks) {
  const TreeData tree = csv("id , parent , name\nr,,Root\n");
  ASSERT_EQ(tree.records.size(), 1u);
  EXPECT_EQ(tree.records[0].name, "Root");
}

TEST(ReadTsv, SplitsAtTabsOnly) {
  // Commas, semicolons and quotes are ordinary characters here.
  std::istringstream in("id\tparent\tname\nr\t\ta, b; \"c\"\n");
  const TreeData tree = readTsv(in, "t.tsv", {});
  ASSERT_EQ(tree.records.size(), 1u);
  EXPECT_EQ(tree.records[0].name, "a, b; \"c\"");
}

}  // namespace
}  // namespace landweave
