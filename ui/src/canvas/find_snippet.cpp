// A match's context cut from its page's text.
#include <algorithm>
#include <string>

#include "folvex/render/text/text.h"
#include "folvex/render/text/text_query.h"
#include "folvex/ui/canvas/selection.h"

namespace folvex_ui::canvas {

namespace {

// Cuts the text before, inside and after a match out of a page's glyphs, and tidies the white
// space of each piece separately.
bool snippet_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// Runs of white space become one space; none at either end.
std::string collapsed(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  bool gap = false;
  for (const char c : text) {
    if (snippet_space(c)) {
      // Noted but not written until another character follows, so "  a \n b " becomes "a b".
      gap = !out.empty();
      continue;
    }
    if (gap) out.push_back(' ');
    gap = false;
    out.push_back(c);
  }
  return out;
}

}  // namespace

FindSnippet cut_snippet(const folvex_render::text::PageText& page, std::size_t start,
                        std::size_t end, std::size_t context) {
  const std::size_t t = page.glyphs.size();
  const std::size_t a = std::min(start, t), b = std::min(std::max(end, start), t);
  const std::size_t before = start > context ? start - context : 0;
  // The first test catches a sum that wraps around. With 100 glyphs, a match from 10 to 14 and a
  // context of 30, the pieces are 0 to 10, 10 to 14 and 14 to 44.
  const std::size_t after = b + context < b ? t : std::min(b + context, t);
  return {collapsed(folvex_render::text::text_of(page, std::min(before, a), a)),
          collapsed(folvex_render::text::text_of(page, a, b)),
          collapsed(folvex_render::text::text_of(page, b, after))};
}

}  // namespace folvex_ui::canvas
