#pragma once
// The fonts a look-up table names (glyph_boxes.cpp, glyph_widths.cpp), each held once until the
// table ends rather than once for every entry that names it: a keep and a drop under the
// library's lock are spared for every entry filled.
#include <mupdf/fitz.h>

namespace folvex_platform::mupdf::detail {

template <typename Font, int max>
struct HeldFonts {
  Font* fonts[max];
  int count;  // set to 0 before use

  // Whether `font` is held, held from now on (keep(ctx, font)) if there is room.
  template <typename Keep>
  bool hold(fz_context* ctx, Font* font, Keep keep) {
    for (int i = count; i-- > 0;)
      if (fonts[i] == font) return true;
    if (count == max) return false;
    fonts[count++] = keep(ctx, font);
    return true;
  }

  template <typename Drop>
  void drop_all(fz_context* ctx, Drop drop) {
    for (int i = 0; i < count; ++i) drop(ctx, fonts[i]);
    count = 0;
  }
};

}  // namespace folvex_platform::mupdf::detail
