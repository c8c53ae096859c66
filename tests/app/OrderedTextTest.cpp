/*
 * Runs formatInOrder with several thread counts and chunk sizes and compares the joined pieces
 * with the text a plain loop builds from the same item function. The thread count outlives a test,
 * so each test holds a guard that puts it back.
 */
#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

#include "app/OrderedText.h"
#include "host/Threads.h"

namespace landweave {
namespace {

//! Restores the run's thread setting.
struct ThreadSetting {
  // Read when the guard is built, so the guard must come before the first setThreadCount.
  unsigned saved = syb::threadCount();
  ~ThreadSetting() { syb::setThreadCount(saved); }
};

//! Item i's text: its number, repeated as often as its size says.
std::size_t itemSize(std::size_t i) { return i % 97 == 0 ? 5000 : i % 7; }

// Appends without clearing, so one string can collect many items. The loop runs once more than the
// size, so no item is empty: item 7 has size 0 and is written once.
void itemText(std::size_t i, std::string& text) {
  for (std::size_t k = 0; k <= itemSize(i); ++k) text += std::to_string(i) + ' ';
}

std::string inOrder(std::size_t count) {
  std::string expected;
  for (std::size_t i = 0; i < count; ++i) itemText(i, expected);
  return expected;
}

TEST(FormatInOrder, PassesEveryItemsTextOnInOrderWhateverTheThreadsAndChunks) {
  const ThreadSetting restore;
  const struct {
    std::size_t count;
    std::size_t chunkSize;
    bool sized;
  } cases[] = {{0, 1, false}, {1, 1, false}, {5000, 1, false}, {5000, 64, true},
               {5000, 100000, true}, {200, 1, true}};
  for (const unsigned threads : {1u, 2u, 7u}) {
    syb::setThreadCount(threads);
    for (const auto& c : cases) {
      std::string text;
      std::size_t lastDone = 0;
      formatInOrder(
          c.count, itemText,
          [&](std::string_view piece, std::size_t done) {
            // Each piece must raise the count of finished items. With no items, a call with 0
            // would fail here, so the sink must stay uncalled.
            EXPECT_GT(done, lastDone);
            lastDone = done;
            text += piece;
          },
          c.sized ? ItemSize(itemSize) : ItemSize(), c.chunkSize);
      EXPECT_EQ(text, inOrder(c.count)) << threads << " threads, " << c.count;
      EXPECT_EQ(lastDone, c.count);
    }
  }
}

TEST(FormatInOrder, PassesAFailureOfAnItemOrOfTheSinkToTheCaller) {
  const ThreadSetting restore;
  for (const unsigned threads : {1u, 4u}) {
    syb::setThreadCount(threads);
    const auto failing = [](std::size_t i, std::string& text) {
      if (i == 3000) throw std::runtime_error("item");
      itemText(i, text);
    };
    EXPECT_THROW(formatInOrder(5000, failing, [](std::string_view, std::size_t) {}),
                 std::runtime_error);
    // The last piece brings the count to 5000, so the sink throws at some call whatever the chunk
    // size.
    EXPECT_THROW(formatInOrder(
                     5000, itemText,
                     [](std::string_view, std::size_t done) {
                       if (done > 2000) throw std::runtime_error("sink");
                     }),
                 std::runtime_error);
  }
}

}  // namespace
}  // namespace landweave
