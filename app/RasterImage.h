#pragma once
// A picture in memory and its PNG encoding.

#include <cstddef>
#include <cstdint>
#include <istream>
#include <ostream>
#include <vector>

namespace landweave {

//! Pixels row by row from the top, each 0xAARRGGBB with premultiplied alpha.
struct RasterImage {
  int width = 0;
  int height = 0;
  std::vector<std::uint32_t> pixels;

  std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(width) +
                  static_cast<std::size_t>(x)];
  }
};

//! Encodes `image` as PNG. Throws std::runtime_error when encoding or writing fails.
void writePngImage(const RasterImage& image, std::ostream& out);

//! Decodes a PNG. Throws std::runtime_error when `in` holds no PNG.
RasterImage readPngImage(std::istream& in);

}  // namespace landweave
