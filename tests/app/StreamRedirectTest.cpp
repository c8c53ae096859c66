/*
 * Checks that a redirected stream gets its own buffer back, whether the scope ends by an exception
 * or the caller asks earlier.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>

#include "app/StreamRedirect.h"

namespace landweave {
namespace {

TEST(StreamRedirect, GivesTheStreamItsBufferBackWhenAnExceptionLeavesTheScope) {
  std::stringbuf own;
  std::stringbuf elsewhere;
  std::ostream stream(&own);
  try {
    const StreamRedirect redirect(stream, &elsewhere);
    stream << "redirected";
    EXPECT_EQ(stream.rdbuf(), &elsewhere);
    throw std::runtime_error("the layout failed");
  } catch (const std::runtime_error&) {
  }
  // By now the exception has unwound the scope and destroyed the redirect, so what follows must
  // reach the stream's own buffer.
  EXPECT_EQ(stream.rdbuf(), &own);
  stream << "home";
  EXPECT_EQ(elsewhere.str(), "redirected");
  EXPECT_EQ(own.str(), "home");
}

TEST(StreamRedirect, RestoresOnceWhenAskedEarly) {
  std::stringbuf own;
  std::stringbuf elsewhere;
  std::stringbuf later;
  std::ostream stream(&own);
  {
    StreamRedirect redirect(stream, &elsewhere);
    redirect.restore();
    EXPECT_EQ(stream.rdbuf(), &own);
    // A redirection made after the restore outlives this one's end.
    stream.rdbuf(&later);
  }
  // Had the destructor restored a second time, the stream would be back on its first buffer and
  // the later redirection lost.
  EXPECT_EQ(stream.rdbuf(), &later);
}

}  // namespace
}  // namespace landweave
