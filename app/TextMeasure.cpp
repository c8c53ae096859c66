/*
 * Measures text by laying it out with Pango at one large fixed size and dividing the extents down
 * to font size 1. Construction builds a font map, a context and two layouts, regular and bold,
 * which live as long as the object. Each measurement then only swaps the text of one layout, so
 * even the const call changes shared state.
 */
#include "app/TextMeasure.h"

#include <pango/pangocairo.h>

#include <string>

namespace landweave {

namespace {

// Extents are taken at this size and divided by it: large enough for Pango's 1/1024 units to
// be exact to a thousandth of a font size.
constexpr int referenceSize = 256;

}  // namespace

struct TextMeasure::Pango {
  PangoFontMap* fontMap = nullptr;
  PangoContext* context = nullptr;
  PangoLayout* regular = nullptr;
  PangoLayout* bold = nullptr;

  Pango() {
    fontMap = pango_cairo_font_map_new();
    context = pango_font_map_create_context(fontMap);
    // Hinting would round advances at size 256, and the rounded widths would not hold at other
    // sizes.
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    pango_cairo_context_set_font_options(context, options);
    cairo_font_options_destroy(options);
    regular = layout(PANGO_WEIGHT_NORMAL);
    bold = layout(PANGO_WEIGHT_BOLD);
  }

  ~Pango() {
    g_object_unref(bold);
    g_object_unref(regular);
    g_object_unref(context);
    g_object_unref(fontMap);
  }

  PangoLayout* layout(PangoWeight weight) const {
    PangoLayout* made = pango_layout_new(context);
    PangoFontDescription* font = pango_font_description_new();
    pango_font_description_set_family(font, std::string(labelFontFamily).c_str());
    pango_font_description_set_weight(font, weight);
    // An absolute size is in device units, not points, so no screen resolution enters the result.
    pango_font_description_set_absolute_size(font, referenceSize * PANGO_SCALE);
    pango_layout_set_font_description(made, font);
    pango_font_description_free(font);
    return made;
  }
};

TextMeasure::TextMeasure() : pango_(std::make_unique<Pango>()) {}

TextMeasure::~TextMeasure() = default;

TextExtent TextMeasure::measure(std::string_view text, bool bold) const {
  PangoLayout* layout = bold ? pango_->bold : pango_->regular;
  // The length is passed because a string_view need not end in a null byte.
  pango_layout_set_text(layout, text.data(), static_cast<int>(text.size()));
  PangoRectangle logical{};
  // The logical rectangle counts spaces, which the ink rectangle, left out here, would not.
  pango_layout_get_extents(layout, nullptr, &logical);
  const double baseline = double(pango_layout_get_baseline(layout)) / PANGO_SCALE;
  const double height = double(logical.height) / PANGO_SCALE;
  const double scale = 1.0 / referenceSize;
  // A logical width of 131072 units is 128 pixels at size 256, so 0.5 is returned.
  return {double(logical.width) / PANGO_SCALE * scale, baseline * scale,
          (height - baseline) * scale};
}

}  // namespace landweave
