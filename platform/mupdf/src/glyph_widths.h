#pragma once
// Glyph widths remembered while a page is interpreted. The interpreter looks a shown glyph's
// width up in its font's table of code ranges, by binary search, once for every glyph it shows;
// a page shows few distinct codes many times, so the wrapped look-up (glyph_widths.cpp) answers
// a code it has met before from a small table, with the same value.
#include <mupdf/fitz.h>

namespace folvex_platform::mupdf::detail {

// While one lives, width look-ups on this thread go through its table; the fonts it names are
// held until it ends. Make it outside any fz_try.
class GlyphWidthScope {
 public:
  explicit GlyphWidthScope(fz_context* ctx);
  ~GlyphWidthScope();
  GlyphWidthScope(const GlyphWidthScope&) = delete;
  GlyphWidthScope& operator=(const GlyphWidthScope&) = delete;

  struct Table;

 private:
  Table* table_;
  Table* outer_;
};

}  // namespace folvex_platform::mupdf::detail
