/*
 * Converts between gapless 32-bit pixel rows and PNG by way of Cairo image surfaces. Cairo moves
 * the encoded bytes through two callbacks, which receive the C++ stream as their closure pointer
 * and report trouble as a status; the public functions turn a bad status into an exception. Both
 * directions copy row by row, because Cairo's rows may be padded.
 */
#include "app/RasterImage.h"

#include <cairo.h>

#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

namespace landweave {

namespace {

struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
using Surface = std::unique_ptr<cairo_surface_t, SurfaceDeleter>;

// The closure must be exactly a std::ostream pointer, as the cast from void* cannot check it. An
// error status makes Cairo give up encoding and return that status to writePngImage.
cairo_status_t writeToStream(void* closure, const unsigned char* data, unsigned int length) {
  auto* out = static_cast<std::ostream*>(closure);
  out->write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(length));
  return *out ? CAIRO_STATUS_SUCCESS : CAIRO_STATUS_WRITE_ERROR;
}

cairo_status_t readFromStream(void* closure, unsigned char* data, unsigned int length) {
  auto* in = static_cast<std::istream*>(closure);
  in->read(reinterpret_cast<char*>(data), static_cast<std::streamsize>(length));
  // Cairo expects the whole buffer filled, so a short read, as from a truncated file, counts as an
  // error.
  return in->gcount() == static_cast<std::streamsize>(length) ? CAIRO_STATUS_SUCCESS
                                                              : CAIRO_STATUS_READ_ERROR;
}

}  // namespace

void writePngImage(const RasterImage& image, std::ostream& out) {
  // Cairo returns -1 for a width it cannot handle, which the test below catches together with
  // sizes that are not positive. Those are tested before the casts, where a negative number would
  // turn into a huge one.
  const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, image.width);
  if (image.width <= 0 || image.height <= 0 || stride <= 0 ||
      image.pixels.size() != static_cast<std::size_t>(image.width) * image.height) {
    throw std::runtime_error("cannot write an empty or inconsistent image as PNG");
  }
  // Cairo draws on this memory without copying it, so `rows` must outlive the surface; being
  // declared first, it is destroyed last.
  std::vector<unsigned char> rows(static_cast<std::size_t>(stride) * image.height);
  for (int y = 0; y < image.height; ++y) {
    std::memcpy(rows.data() + static_cast<std::size_t>(y) * stride,
                image.pixels.data() + static_cast<std::size_t>(y) * image.width,
                static_cast<std::size_t>(image.width) * sizeof(std::uint32_t));
  }
  const Surface surface(cairo_image_surface_create_for_data(rows.data(), CAIRO_FORMAT_ARGB32,
                                                            image.width, image.height, stride));
  // A surface that could not be created reports its error through this status too.
  const cairo_status_t status =
      cairo_surface_write_to_png_stream(surface.get(), writeToStream, &out);
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error(std::string("cannot write PNG: ") + cairo_status_to_string(status));
  }
}

RasterImage readPngImage(std::istream& in) {
  // On failure Cairo returns a surface in an error state and not null, so the status tells whether
  // decoding worked.
  const Surface surface(cairo_image_surface_create_from_png_stream(readFromStream, &in));
  const cairo_status_t status = cairo_surface_status(surface.get());
  if (status != CAIRO_STATUS_SUCCESS) {
    throw std::runtime_error(std::string("cannot read PNG: ") + cairo_status_to_string(status));
  }
  const cairo_format_t format = cairo_image_surface_get_format(surface.get());
  // The copy below takes four bytes per pixel, which other formats need not have.
  if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) {
    throw std::runtime_error("cannot read PNG: unsupported pixel format");
  }
  RasterImage image;
  image.width = cairo_image_surface_get_width(surface.get());
  image.height = cairo_image_surface_get_height(surface.get());
  const int stride = cairo_image_surface_get_stride(surface.get());
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  image.pixels.resize(static_cast<std::size_t>(image.width) * image.height);
  for (int y = 0; y < image.height; ++y) {
    std::memcpy(image.pixels.data() + static_cast<std::size_t>(y) * image.width,
                data + static_cast<std::size_t>(y) * stride,
                static_cast<std::size_t>(image.width) * sizeof(std::uint32_t));
  }
  // Setting the top byte makes each pixel opaque: 0x00336699 becomes 0xFF336699. At full alpha,
  // premultiplied colours equal the plain ones, so the rest stays as it is.
  if (format == CAIRO_FORMAT_RGB24) {
    for (std::uint32_t& pixel : image.pixels) pixel |= 0xFF000000u;  // the unused byte is junk
  }
  return image;
}

}  // namespace landweave
