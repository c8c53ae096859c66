#pragma once
// Text extents from the fonts the renderers draw with (Pango over Cairo, as the PNG path draws
// SVG text), so that a label checked to fit is the label drawn.

#include <memory>
#include <string_view>

namespace landweave {

//! The one font family of the map's texts.
inline constexpr std::string_view labelFontFamily = "DejaVu Sans";

//! The extent of a line of text at font size 1: its advance width and its logical height above
//! and below the baseline (the font's ascent and descent).
struct TextExtent {
  double width = 0;
  double ascent = 0;
  double descent = 0;
};

//! Measures single lines of text in labelFontFamily, regular or bold, without hinting (sizes
//! then scale linearly). Holds its own Pango font map; not for use from several threads.
class TextMeasure {
 public:
  TextMeasure();
  ~TextMeasure();
  TextMeasure(const TextMeasure&) = delete;
  TextMeasure& operator=(const TextMeasure&) = delete;

  //! `text` must be valid UTF-8 (a display text).
  TextExtent measure(std::string_view text, bool bold) const;

 private:
  struct Pango;
  std::unique_ptr<Pango> pango_;
};

}  // namespace landweave
