/*
 * Turns SVG text into pixels by letting librsvg draw on a Cairo image surface, and joins that step
 * to the SVG writer and the PNG encoder. writePng holds the whole SVG text in memory, renderSvg
 * parses it, takes the height from the viewBox, draws and copies the pixels out, and writePngImage
 * encodes them. Checks that fail end in one of the two fail overloads, which throw, while the
 * unique_ptr deleters release the library objects.
 */
#include "app/PngWriter.h"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>
#include <string>


namespace landweave {

namespace {

// Cairo's image surfaces hold at most this many pixels per side.
constexpr int maxSide = 32767;

// unique_ptr does not call its deleter for null, so a handle that was never created needs no test
// here.
struct ObjectDeleter {
  void operator()(gpointer object) const { g_object_unref(object); }
};
struct SurfaceDeleter {
  void operator()(cairo_surface_t* surface) const { cairo_surface_destroy(surface); }
};
struct ContextDeleter {
  void operator()(cairo_t* context) const { cairo_destroy(context); }
};

[[noreturn]] void fail(const std::string& reason) {
  throw std::runtime_error("cannot render the map as PNG: " + reason);
}

// The message belongs to the GError, so it is copied before the error is freed. A null error is
// accepted too.
[[noreturn]] void fail(GError* error) {
  const std::string reason = error != nullptr ? error->message : "unknown error";
  if (error != nullptr) g_error_free(error);
  fail(reason);
}

}  // namespace

RasterImage renderSvg(std::string_view svg, int width) {
  if (width <= 0 || width > maxSide) fail("width " + std::to_string(width) + " out of range");
  GError* error = nullptr;
  const std::unique_ptr<RsvgHandle, ObjectDeleter> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
  if (!handle) fail(error);

  gboolean hasWidth = FALSE, hasHeight = FALSE, hasViewBox = FALSE;
  RsvgLength intrinsicWidth{}, intrinsicHeight{};
  RsvgRectangle viewBox{};
  rsvg_handle_get_intrinsic_dimensions(handle.get(), &hasWidth, &intrinsicWidth, &hasHeight,
                                       &intrinsicHeight, &hasViewBox, &viewBox);
  // The comparisons are negated so that NaN fails as well; the division below needs a positive
  // width.
  if (!hasViewBox || !(viewBox.width > 0) || !(viewBox.height > 0)) fail("the SVG has no viewBox");
  // For example, width 1600 and a viewBox of 400 by 300 give a height of 1200.
  const double exactHeight = width * viewBox.height / viewBox.width;
  if (!(exactHeight <= maxSide)) fail("height " + std::to_string(exactHeight) + " out of range");
  // A very flat drawing could round to 0 rows, so at least one is kept.
  const int height = std::max(1, static_cast<int>(std::lround(exactHeight)));

  const std::unique_ptr<cairo_surface_t, SurfaceDeleter> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    fail(cairo_status_to_string(cairo_surface_status(surface.get())));
  }
  {
    // The inner block ends the context, and with it the drawing, before the pixels are read.
    const std::unique_ptr<cairo_t, ContextDeleter> context(cairo_create(surface.get()));
    const RsvgRectangle viewport{0, 0, double(width), double(height)};
    if (!rsvg_handle_render_document(handle.get(), context.get(), &viewport, &error)) fail(error);
    if (cairo_status(context.get()) != CAIRO_STATUS_SUCCESS) {
      fail(cairo_status_to_string(cairo_status(context.get())));
    }
  }
  // Cairo requires a flush before the surface's memory is read directly.
  cairo_surface_flush(surface.get());

  RasterImage image;
  image.width = width;
  image.height = height;
  image.pixels.resize(static_cast<std::size_t>(width) * height);
  const int stride = cairo_image_surface_get_stride(surface.get());
  const unsigned char* data = cairo_image_surface_get_data(surface.get());
  // Cairo's stride is in bytes and may include padding, while `pixels` has none, so each row is
  // copied by itself.
  for (int y = 0; y < height; ++y) {
    std::memcpy(image.pixels.data() + static_cast<std::size_t>(y) * width,
                data + static_cast<std::size_t>(y) * stride,
                static_cast<std::size_t>(width) * sizeof(std::uint32_t));
  }
  return image;
}

LabelTally writePng(const MapData& map, std::ostream& out, const PngOptions& options) {
  std::ostringstream svg;
  SvgOptions drawing = options.drawing;
  // `options.width` replaces any width set in `options.drawing`, so that the drawing is made for
  // the size it is rendered at.
  drawing.width = options.width;
  const LabelTally tally = writeSvg(map, svg, drawing);
  writePngImage(renderSvg(svg.str(), options.width), out);
  return tally;
}

}  // namespace landweave
