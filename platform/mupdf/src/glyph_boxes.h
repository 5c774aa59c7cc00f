#pragma once
// Glyph boxes remembered while a page is recorded. The interpreter bounds every glyph it shows,
// and the display list bounds every glyph again, each time transforming the glyph's box by its
// full matrix. Within a run of text only the matrix's translation changes from glyph to glyph, so
// the wrapped bounding (glyph_boxes.cpp) transforms a box once per font, glyph and matrix and then
// only moves it: the same rectangle, bit for bit, for a fraction of the work.
#include <mupdf/fitz.h>

namespace folvex_platform::mupdf::detail {

// While one lives, glyph bounding on this thread goes through its table; the fonts it names are
// held until it ends. Make it outside any fz_try.
class GlyphBoxScope {
 public:
  explicit GlyphBoxScope(fz_context* ctx);
  ~GlyphBoxScope();
  GlyphBoxScope(const GlyphBoxScope&) = delete;
  GlyphBoxScope& operator=(const GlyphBoxScope&) = delete;

  struct Table;

 private:
  Table* table_;
  Table* outer_;
};

}  // namespace folvex_platform::mupdf::detail
