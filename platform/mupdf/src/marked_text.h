#pragma once
// Replacement text of marked content (marked_text.cpp), asked for by the glyph adding hook.
#include <cstddef>
#include <string>

namespace folvex_platform::mupdf::detail {

// The character a glyph carries when it continues the glyph before it, which already carries
// the replacement text of their span: a noncharacter, never text of a page.
constexpr int continuation_mark = 0xFFFF;
// The glyph is not added at all: a further character of a glyph whose text is replaced.
constexpr int skip_glyph = -2;

struct GlyphText {
  int unicode;                      // the character to add, continuation_mark or skip_glyph
  const std::u32string* more;       // non-null: add these characters after the first as well
};

// How many processors with open marked content this thread follows (marked_text.cpp); read for
// every glyph, so an initial-exec variable of this library's static thread-local block, and
// constant-initialised, so that reading it calls no initialiser.
extern __attribute__((visibility("hidden"))) constinit thread_local std::size_t t_marks_held
    __attribute__((tls_model("initial-exec")));

// glyph_text where marked content may replace the text.
GlyphText marked_glyph_text(int gid, int unicode);

// What the glyph `gid` (negative: a further character of the glyph before) with the
// interpreter's `unicode` is added with, inside the show operator running on this thread. With
// no marked content open on the thread, as for nearly every glyph, its own character: found
// inline, without a call.
inline GlyphText glyph_text(int gid, int unicode) {
  if (t_marks_held == 0) return {unicode, nullptr};
  return marked_glyph_text(gid, unicode);
}

}  // namespace folvex_platform::mupdf::detail
