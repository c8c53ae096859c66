#pragma once
// The one exception of the plug-in: thrown where the layout cannot go on, after the
// condition's message has been printed, and caught only by `MapLayout::run`, which undoes
// the run and returns false.

#include <stdexcept>
#include <string>

namespace landweave {

class RunStopped : public std::runtime_error {
 public:
  explicit RunStopped(const std::string& reason) : std::runtime_error(reason) {}
};

}  // namespace landweave
