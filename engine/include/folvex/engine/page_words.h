#pragma once
// The words of one page: its extracted glyphs grouped into words with rectangles in user space,
// for the comparison of documents and the detection of form fields.
#include <array>
#include <cstddef>
#include <string>
#include <vector>

#include "folvex/compare/word.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/render/text/text.h"


namespace folvex_engine::js {

struct PageWord {
  std::string text;
  std::array<double, 4> rect{}; // left, bottom, right, top in user space
  bool operator==(const PageWord &) const = default;
};

// Glyphs join the word before them when they are on its line, no word break (flagged, or a
// white-space glyph) precedes them and they agree with it on being underscores only; words in
// reading order.
std::vector<PageWord> page_words(const folvex_render::text::PageText &text,
                                 const folvex_render::inspect::PageInfo &page);

} // namespace folvex_engine::js
