#pragma once
// The outline and Arabic functions over faces passed in; the public functions call them with
// the built-in faces. Kept apart so that the limits can be exercised with any face.
#include <cstdint>
#include <expected>
#include <string_view>
#include <vector>

#include "folvex/fonts/arabic.h"
#include "folvex/fonts/script.h"
#include "folvex/platform/fontfile.h"
#include "folvex/platform/shaper.h"

namespace folvex_fonts::detail {

using folvex_platform::fontfile::Face;
using folvex_platform::shaper::Shaper;

// The glyph of a character, retrying code + 0xF000 for a character below 256 in a symbol map;
// 0 when there is none.
std::uint32_t glyph_for(const Face& face, char32_t c);

// Font units to em: 1 / units per em, a value below 2 counting as 1.
double em_scale(const Face& face);

// script_outline with the script and fallback faces given (either may be missing).
script::ScriptOutline script_outline_with(const Face* script, const Face* fallback,
                                          std::string_view text);

// bounded_outline, giving an outline with no contours and bounds (0, 0, advance, 0) for a glyph
// without an outline when no_outline_ok, and Unusable otherwise.
std::expected<script::GlyphOutline, script::OutlineFailure> bounded_outline_of(const Face& face,
                                                                               std::uint32_t glyph,
                                                                               double advance,
                                                                               bool no_outline_ok);

// The three Arabic functions for one face.
bool arabic_has_in(const Face& face, char32_t c);
std::expected<std::vector<arabic::ShapedCluster>, script::OutlineFailure> shape_arabic_with(
    const Shaper& shaper, std::string_view text, bool right_to_left);
std::expected<script::GlyphOutline, script::OutlineFailure> arabic_glyph_in(const Face& face,
                                                                            std::uint32_t glyph);

}  // namespace folvex_fonts::detail
