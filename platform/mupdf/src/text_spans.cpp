// Wrapped glyph adding (linked with --wrap). The interpreter adds a shown string's glyphs to its
// text object one by one, and the text object grows a span's glyph list by a fixed 36 entries:
// a page set as one long text object copies its glyphs over and over, each time under the
// allocation lock that every interpreter thread shares. The span that the glyph joins is grown
// by doubling here first, so the interpreter's own growth finds room. Glyphs inside marked
// content with replacement text are added with that text instead (marked_text.cpp).
// MuPDF reports errors by longjmp: nothing here has a destructor.
#include <mupdf/fitz.h>

#include <climits>

#include "marked_text.h"

extern "C" {
void __real_fz_show_glyph(fz_context* ctx, fz_text* text, fz_font* font, fz_matrix trm, int glyph,
                          int unicode, int wmode, int bidi_level, fz_bidi_direction markup_dir,
                          fz_text_language language);
void __wrap_fz_show_glyph(fz_context* ctx, fz_text* text, fz_font* font, fz_matrix trm, int glyph,
                          int unicode, int wmode, int bidi_level, fz_bidi_direction markup_dir,
                          fz_text_language language);
}

namespace {

// Whether the glyph goes into the text's last span rather than a new one (the text object's own
// rule: same font, writing mode, direction, language and glyph matrix but for its position).
bool joins(const fz_text_span* s, fz_font* font, fz_matrix trm, int wmode, int bidi_level,
           fz_bidi_direction markup_dir, fz_text_language language) {
  return s->font == font && s->wmode == static_cast<unsigned>(wmode) &&
         s->bidi_level == static_cast<unsigned>(bidi_level) &&
         s->markup_dir == static_cast<unsigned>(markup_dir) &&
         s->language == static_cast<unsigned>(language) && s->trm.a == trm.a &&
         s->trm.b == trm.b && s->trm.c == trm.c && s->trm.d == trm.d;
}

}  // namespace

void __wrap_fz_show_glyph(fz_context* ctx, fz_text* text, fz_font* font, fz_matrix trm, int glyph,
                          int unicode, int wmode, int bidi_level, fz_bidi_direction markup_dir,
                          fz_text_language language) {
  fz_text_span* tail = text ? text->tail : nullptr;
  if (tail && tail->len >= tail->cap && tail->cap > 0 && tail->cap <= INT_MAX / 2 &&
      joins(tail, font, trm, wmode, bidi_level, markup_dir, language)) {
    const int cap = tail->cap * 2;
    tail->items = fz_realloc_array(ctx, tail->items, cap, fz_text_item);
    tail->cap = cap;
  }
  const folvex_platform::mupdf::detail::GlyphText t =
      folvex_platform::mupdf::detail::glyph_text(glyph, unicode);
  if (t.unicode == folvex_platform::mupdf::detail::skip_glyph) return;
  __real_fz_show_glyph(ctx, text, font, trm, glyph, t.unicode, wmode, bidi_level, markup_dir,
                       language);
  if (!t.more) return;
  for (std::size_t i = 1; i < t.more->size(); ++i)
    __real_fz_show_glyph(ctx, text, font, trm, -1, static_cast<int>((*t.more)[i]), wmode,
                         bidi_level, markup_dir, language);
}
