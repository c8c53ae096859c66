#pragma once
// Properties the pipeline cannot do without. A graph that already holds one of that name
// with another type stops the run: writing through it would mean writing through nothing.

#include <iostream>
#include <string>

#include "host/Graph.h"
#include "maplayout/RunStopped.h"

namespace landweave {

//! Prints why and stops the run.
[[noreturn]] inline void stopForWrongType(const std::string& name) {
  std::cout << "The property \"" << name << "\" has an unexpected type" << std::endl;
  throw RunStopped("property " + name + " has an unexpected type");
}

//! The property of that name visible from `graph` (created there when absent).
template <typename T>
T* requireProperty(syb::Graph* graph, const std::string& name) {
  T* property = graph->getProperty<T>(name);
  if (!property) stopForWrongType(name);
  return property;
}

}  // namespace landweave
