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
#include <cstring>

#include "marked_text.h"
#include "rect_steps.h"

extern "C" {
void __real_fz_show_glyph(fz_context* ctx, fz_text* text, fz_font* font, fz_matrix trm, int glyph,
                          int unicode, int wmode, int bidi_level, fz_bidi_direction markup_dir,
                          fz_text_language language);
void __wrap_fz_show_glyph(fz_context* ctx, fz_text* text, fz_font* font, fz_matrix trm, int glyph,
                          int unicode, int wmode, int bidi_level, fz_bidi_direction markup_dir,
                          fz_text_language language);
}

namespace {

// Whether a and b have the same a, b, c and d, compared all at once: the same equality as one
// entry at a time, without a jump for each.
bool same_matrix(const fz_matrix& a, const fz_matrix& b) {
  using Four = float __attribute__((vector_size(16)));
  Four x, y;
  std::memcpy(&x, &a.a, sizeof x);
  std::memcpy(&y, &b.a, sizeof y);
  return folvex_platform::mupdf::detail::all(x == y);
}

// Whether the glyph goes into the text's last span rather than a new one (the text object's own
// rule: same font, writing mode, direction, language and glyph matrix but for its position).
bool joins(const fz_text_span* s, fz_font* font, fz_matrix trm, int wmode, int bidi_level,
           fz_bidi_direction markup_dir, fz_text_language language) {
  return s->font == font && same_matrix(s->trm, trm) &&
         s->wmode == static_cast<unsigned>(wmode) &&
         s->bidi_level == static_cast<unsigned>(bidi_level) &&
         s->markup_dir == static_cast<unsigned>(markup_dir) &&
         s->language == static_cast<unsigned>(language);
}

// Writes a glyph at the end of a span's glyph list, which has room, as the text object does.
inline void append(fz_text_span* tail, const fz_matrix& trm, int glyph, int unicode) {
  fz_text_item& item = tail->items[tail->len];
  item.x = trm.e;
  item.y = trm.f;
  item.gid = glyph;
  item.ucs = unicode;
  ++tail->len;
}

// Adds one glyph: written into the last span when the glyph joins it and the span has room for
// it and one more (the library reallocates, to the same size, when it would fill the list), or
// else by the library.
inline void add(fz_context* ctx, fz_text* text, fz_text_span* tail, bool joined, fz_font* font,
                const fz_matrix& trm, int glyph, int unicode, int wmode, int bidi_level,
                fz_bidi_direction markup_dir, fz_text_language language) {
  if (joined && text->refs == 1 && tail->len < tail->cap - 1) {
    append(tail, trm, glyph, unicode);
    return;
  }
  __real_fz_show_glyph(ctx, text, font, trm, glyph, unicode, wmode, bidi_level, markup_dir,
                       language);
}

// Everything but the common case below: a span grown, a glyph handed to the library, or replaced
// by marked content.
__attribute__((noinline)) void show(fz_context* ctx, fz_text* text, fz_font* font, fz_matrix trm,
                                    int glyph, int unicode, int wmode, int bidi_level,
                                    fz_bidi_direction markup_dir, fz_text_language language) {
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

}  // namespace

// A glyph outside marked content that joins the last span, which has room (nearly every glyph),
// is written before anything else is set up; the rest goes on to `show` with its arguments where
// they are.
void __wrap_fz_show_glyph(fz_context* ctx, fz_text* text, fz_font* font, fz_matrix trm, int glyph,
                          int unicode, int wmode, int bidi_level, fz_bidi_direction markup_dir,
                          fz_text_language language) {
  fz_text_span* tail = text ? text->tail : nullptr;
  if (tail && folvex_platform::mupdf::detail::t_marks_held == 0 &&
      unicode != folvex_platform::mupdf::detail::skip_glyph && text->refs == 1 &&
      tail->len < tail->cap - 1 &&
      joins(tail, font, trm, wmode, bidi_level, markup_dir, language)) {
    append(tail, trm, glyph, unicode);
    return;
  }
  show(ctx, text, font, trm, glyph, unicode, wmode, bidi_level, markup_dir, language);
}
