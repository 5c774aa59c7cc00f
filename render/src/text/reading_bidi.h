#pragma once
// Reading order of a right-to-left line: the glyphs of a line sorted from left to right are put
// in the order a reader reads them by the Unicode Bidirectional Algorithm, so that punctuation
// and spaces between right-to-left words follow those words.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace folvex_render::text::bidi {

// Reorders `glyphs` (positions, left to right) in place, whose first characters are `firsts`
// (white space given as U+0020), and moves the word breaks `breaks` (one before each glyph)
// with them: a break stays between the glyphs it separated, and one that separated glyphs no
// longer side by side falls before the glyph that now follows a jump. False, with nothing
// changed, when the algorithm fails.
bool to_reading_order(std::vector<std::size_t>& glyphs, std::vector<std::uint8_t>& breaks,
                      std::span<const char32_t> firsts);

}  // namespace folvex_render::text::bidi
