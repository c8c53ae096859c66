#pragma once
// What every reader target does with one input: read it as a tree file and validate it. A
// refusal (InputError) is the expected end of most inputs; anything else that escapes, and
// every crash, leak or undefined behaviour the sanitizers see, is a fault.

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

#include "app/InputError.h"
#include "app/ReadOptions.h"
#include "app/TreeReader.h"
#include "app/TreeValidation.h"

namespace landweave::fuzz {

inline void readAndValidate(const std::uint8_t* data, std::size_t size, TreeFormat format,
                            const ReadOptions& options) {
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  try {
    validateTree(readTreeStream(in, "fuzz", format, options));
  } catch (const InputError&) {
  }
}

}  // namespace landweave::fuzz
