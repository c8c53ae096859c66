#pragma once
// Text of many items formatted on the run's threads and passed on in item order: the same
// bytes for any thread count, while formatting numbers (the bulk of writing a map) is spread
// over the cores. Chunks of items are formatted at most a few per thread ahead of the one
// being passed on, so that only their text is held at once, never the whole document's.

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

namespace landweave {

//! Appends item `i`'s text to `text`. Called on several threads at once, for distinct items.
using ItemText = std::function<void(std::size_t i, std::string& text)>;

//! Receives the text of the items before `done`, in order.
using TextSink = std::function<void(std::string_view text, std::size_t done)>;

//! About how much text item `i` makes, in any unit (points, say): chunks of items are cut to
//! hold about the same amount, so that the threads finish together.
using ItemSize = std::function<std::size_t(std::size_t i)>;

//! Points per chunk that make a piece of text worth a thread.
inline constexpr std::size_t kPointsPerChunk = 16384;

//! Formats items 0 to `count` - 1 with `format` and hands their text to `sink` in item order,
//! a chunk of items at a time, on the thread that called (the other threads formatting the
//! chunks ahead meanwhile). `size` (may be empty: every item
//! alike) is in units of which a chunk holds about `chunkSize`. An exception thrown by
//! `format` reaches the caller.
void formatInOrder(std::size_t count, const ItemText& format, const TextSink& sink,
                   const ItemSize& size = {}, std::size_t chunkSize = 1);

}  // namespace landweave
