/*
 * Compresses a whole buffer with a single zlib call.
 */
#include "app/Deflate.h"

#include <zlib.h>

#include <stdexcept>

namespace landweave {

std::vector<std::uint8_t> deflateBytes(const std::vector<std::uint8_t>& bytes) {
  // The bound covers the worst case; compress2 then replaces `size` with the length really used,
  // to which the buffer is cut.
  uLongf size = compressBound(static_cast<uLong>(bytes.size()));
  std::vector<std::uint8_t> packed(size);
  if (compress2(packed.data(), &size, bytes.data(), static_cast<uLong>(bytes.size()),
                Z_BEST_COMPRESSION) != Z_OK) {
    throw std::runtime_error("cannot compress the map's data");
  }
  packed.resize(size);
  return packed;
}

}  // namespace landweave
