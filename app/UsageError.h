#pragma once
// A mistake on the command line: the program prints the message with a hint to --help and
// exits with status 2.

#include <stdexcept>

namespace landweave {

struct UsageError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace landweave
