// Grouping a page's glyphs into words with user-space rectangles.
#include "folvex/engine/page_words.h"

#include <algorithm>

#include "folvex/cos/utf8.h"

namespace folvex_engine::js {

namespace {

// The empty check matters because all_of is true for an empty range.
bool underscores_only(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) { return c == '_'; });
}

struct Building {
  std::string text;
  folvex_render::text::Rect rect;
  std::uint32_t line = 0;
};

} // namespace

// One pass builds words in glyph order, each new glyph either joining the last word or starting
// another; a second pass turns the finished rectangles into user space. White-space glyphs add no
// text and no area to a word.
std::vector<PageWord> page_words(const folvex_render::text::PageText &text,
                                 const folvex_render::inspect::PageInfo &page) {
  std::vector<Building> words;
  // The text layer flags no break next to a space glyph: the space itself is the break.
  bool after_space = false;
  for (std::size_t i = 0; i < text.glyphs.size(); ++i) {
    const auto &glyph = text.glyphs[i];
    if (folvex_cos::utf8::trim_white_space(glyph.text).empty()) {
      after_space = true;
      continue;
    }
    const std::uint32_t line = i < text.lines.size() ? text.lines[i] : 0;
    const bool broken = (i < text.breaks.size() && text.breaks[i]) || after_space;
    after_space = false;
    // A run of underscores stays apart from the text it touches: the glyphs of "ab__" give "ab"
    // and "__".
    if (!words.empty() && words.back().line == line && !broken &&
        underscores_only(glyph.text) == underscores_only(words.back().text)) {
      Building &word = words.back();
      word.text += glyph.text;
      word.rect.x0 = std::min(word.rect.x0, glyph.rect.x0);
      word.rect.y0 = std::min(word.rect.y0, glyph.rect.y0);
      word.rect.x1 = std::max(word.rect.x1, glyph.rect.x1);
      word.rect.y1 = std::max(word.rect.y1, glyph.rect.y1);
      continue;
    }
    words.push_back(Building{glyph.text, glyph.rect, line});
  }
  std::vector<PageWord> out;
  out.reserve(words.size());
  for (auto &word : words) {
    // The mapping may flip or turn the axes, so the two mapped corners are sorted again to keep x0
    // <= x1 and y0 <= y1.
    const auto a = page.view_to_user({word.rect.x0, word.rect.y0});
    const auto b = page.view_to_user({word.rect.x1, word.rect.y1});
    out.push_back(PageWord{std::move(word.text),
                           {static_cast<double>(std::min(a.x, b.x)),
                            static_cast<double>(std::min(a.y, b.y)),
                            static_cast<double>(std::max(a.x, b.x)),
                            static_cast<double>(std::max(a.y, b.y))}});
  }
  return out;
}

} // namespace folvex_engine::js
