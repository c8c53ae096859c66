// CSV and TSV: each input is read both ways, with the default columns and with a weight
// column asked for by name.

#include "fuzz/ReaderFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace landweave;
  ReadOptions byName;
  byName.weightField = "value";
  for (const TreeFormat format : {TreeFormat::Csv, TreeFormat::Tsv}) {
    fuzz::readAndValidate(data, size, format, {});
    fuzz::readAndValidate(data, size, format, byName);
  }
  return 0;
}
