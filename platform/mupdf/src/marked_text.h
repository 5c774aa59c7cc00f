#pragma once
// Replacement text of marked content (marked_text.cpp), asked for by the glyph adding hook.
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

// What the glyph `gid` (negative: a further character of the glyph before) with the
// interpreter's `unicode` is added with, inside the show operator running on this thread.
GlyphText glyph_text(int gid, int unicode);

}  // namespace folvex_platform::mupdf::detail
