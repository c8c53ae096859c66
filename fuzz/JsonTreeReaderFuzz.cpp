// JSON, nested and flat (the document decides which): read with the default weight fields and
// with one asked for by name.

#include "fuzz/ReaderFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace landweave;
  ReadOptions byName;
  byName.weightField = "value";
  fuzz::readAndValidate(data, size, TreeFormat::Json, {});
  fuzz::readAndValidate(data, size, TreeFormat::Json, byName);
  return 0;
}
