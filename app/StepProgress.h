#pragma once
// How a long loop of the command says how far it has got.

#include <cstddef>
#include <functional>

namespace landweave {

//! Called with `done` of `total` steps; may be empty.
using StepProgress = std::function<void(std::size_t done, std::size_t total)>;

}  // namespace landweave
