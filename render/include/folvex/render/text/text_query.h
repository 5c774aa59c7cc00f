#pragma once
// Read-only queries on the text of one page: text of a glyph range, the word around a glyph,
// the glyph nearest a point, highlight rectangles, area selection and its tabular text, search.
// Indices past the page text are never an error; each query says what it does with them.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "folvex/render/text/text.h"

namespace folvex_render::text {

// Glyphs [start, end) of a page text.
struct GlyphRange {
  std::size_t start = 0, end = 0;
  bool operator==(const GlyphRange &) const = default;
};

// The text of glyphs [start, end): a line feed between lines, a space at word breaks.
std::string text_of(const PageText &page, std::size_t start, std::size_t end);

// The first and last glyph (both inclusive) of the word around glyph i.
std::optional<std::pair<std::size_t, std::size_t>> word_at(const PageText &page, std::size_t i);

// The glyph closest to the point, vertical distance counting three times; the lowest index on
// equal scores.
std::optional<std::size_t> nearest(const PageText &page, float x, float y);

// Highlight of glyphs [start, end): one rectangle per line touched.
std::vector<Rect> line_rects(const PageText &page, std::size_t start, std::size_t end);

// Highlight of listed glyphs: consecutive glyphs of one line share a rectangle; the list stops
// at the first index past the page text.
std::vector<Rect> glyph_rects(const PageText &page, std::span<const std::size_t> indices);

// Glyphs whose box centre lies in the rectangle spanned by two opposite corners, edges
// included, ascending.
std::vector<std::size_t> glyphs_in(const PageText &page, Rect corners);

// The text of an area selection as rows separated by line feeds and cells by tabs.
std::string column_text(const PageText &page, std::span<const std::size_t> indices);

// Every match of the needle, left to right and without overlaps; line ends and word breaks
// count as one space; with whole_words a match may not touch a letter or digit on either side.
std::vector<GlyphRange> find_opts(const PageText &page, std::string_view needle, bool match_case,
                                  bool whole_words);

// The page's text as find_opts searches it, made once for many needles: every white-space run,
// word break and line end one space, ligatures written out, folded unless the case matters.
struct SearchText {
  std::u32string text;
  std::vector<std::size_t> glyph_of; // the glyph each character came from
  bool match_case = false;
};
SearchText search_text(const PageText &page, bool match_case);
// find_opts over a page's search text.
std::vector<GlyphRange> find_in(const SearchText &text, std::string_view needle, bool whole_words);

// The letters a Latin ligature U+FB00 to U+FB06 stands for ("fi" for U+FB01), as searching and
// copying write them out; empty for every other character.
std::u32string_view ligature_letters(char32_t c);

} // namespace folvex_render::text
