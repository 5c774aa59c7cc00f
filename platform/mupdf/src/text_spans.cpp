// Wrapped glyph adding (linked with --wrap). The interpreter adds a shown string's glyphs to its
// text object one by one, and the text object grows a span's glyph list by a fixed 36 entries:
// a page set as one long text object copies its glyphs over and over, each time under the
// allocation lock that every interpreter thread shares. The span that the glyph joins is grown
// by doubling here instead. A glyph that joins the last span, which then has room, is written
// here as the text object writes it (its position, glyph and character at the end of the list):
// handing it on, with its ten arguments, cost more than the write. Everything else (a new span,
// a first list, a shared text object, which the library refuses) goes to the library. Glyphs
// inside marked content with replacement text are added with that text instead
// (marked_text.cpp).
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
  // The four entries compared all at once (& rather than &&): the same equality, fewer jumps.
  const bool same_matrix = (s->trm.a == trm.a) & (s->trm.b == trm.b) & (s->trm.c == trm.c) &
                           (s->trm.d == trm.d);
  return s->font == font && same_matrix && s->wmode == static_cast<unsigned>(wmode) &&
         s->bidi_level == static_cast<unsigned>(bidi_level) &&
         s->markup_dir == static_cast<unsigned>(markup_dir) &&
         s->language == static_cast<unsigned>(language);
}

// Adds one glyph: written into the last span when the glyph joins it and the span has room for
// it and one more (the library reallocates, to the same size, when it would fill the list), or
// else by the library.
inline void add(fz_context* ctx, fz_text* text, fz_text_span* tail, bool joined, fz_font* font,
                const fz_matrix& trm, int glyph, int unicode, int wmode, int bidi_level,
                fz_bidi_direction markup_dir, fz_text_language language) {
  if (joined && text->refs == 1 && tail->len < tail->cap - 1) {
    fz_text_item& item = tail->items[tail->len];
    item.x = trm.e;
    item.y = trm.f;
    item.gid = glyph;
    item.ucs = unicode;
    ++tail->len;
    return;
  }
  __real_fz_show_glyph(ctx, text, font, trm, glyph, unicode, wmode, bidi_level, markup_dir,
                       language);
}

}  // namespace

void __wrap_fz_show_glyph(fz_context* ctx, fz_text* text, fz_font* font, fz_matrix trm, int glyph,
                          int unicode, int wmode, int bidi_level, fz_bidi_direction markup_dir,
                          fz_text_language language) {
  fz_text_span* tail = text ? text->tail : nullptr;
  const bool joined = tail && joins(tail, font, trm, wmode, bidi_level, markup_dir, language);
  if (joined && tail->len >= tail->cap - 1 && tail->cap > 0 && tail->cap <= INT_MAX / 2 &&
      text->refs == 1) {
    const int cap = tail->cap * 2;
    tail->items = fz_realloc_array(ctx, tail->items, cap, fz_text_item);
    tail->cap = cap;
  }
  const folvex_platform::mupdf::detail::GlyphText t =
      folvex_platform::mupdf::detail::glyph_text(glyph, unicode);
  if (t.unicode == folvex_platform::mupdf::detail::skip_glyph) return;
  add(ctx, text, tail, joined, font, trm, glyph, t.unicode, wmode, bidi_level, markup_dir,
      language);
  if (!t.more) return;
  for (std::size_t i = 1; i < t.more->size(); ++i) {
    fz_text_span* last = text->tail;
    add(ctx, text, last, last && joins(last, font, trm, wmode, bidi_level, markup_dir, language),
        font, trm, -1, static_cast<int>((*t.more)[i]), wmode, bidi_level, markup_dir, language);
  }
}
