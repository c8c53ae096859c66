#pragma once
// Keeps the layout's progress text and diagnostics out of a benchmark's report.

#include <iostream>
#include <sstream>

namespace landweave::bench {

//! While it lives, standard output and standard error go into a string nobody reads.
struct Silence {
  std::ostringstream sink;
  std::streambuf* out = std::cout.rdbuf(sink.rdbuf());
  std::streambuf* err = std::cerr.rdbuf(sink.rdbuf());
  ~Silence() {
    std::cout.rdbuf(out);
    std::cerr.rdbuf(err);
  }
  Silence() = default;
  Silence(const Silence&) = delete;
  Silence& operator=(const Silence&) = delete;
};

}  // namespace landweave::bench
