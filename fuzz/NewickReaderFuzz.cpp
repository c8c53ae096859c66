// Newick: read with unit weights and with branch lengths as weights.

#include "fuzz/ReaderFuzzing.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace landweave;
  ReadOptions byLength;
  byLength.weightField = "branch-length";
  fuzz::readAndValidate(data, size, TreeFormat::Newick, {});
  fuzz::readAndValidate(data, size, TreeFormat::Newick, byLength);
  return 0;
}
