#pragma once
// A built-in face as a PDF font: a Type0 font with Identity-H codes that are the face's glyph
// ids, over the face's file cut down to the glyphs drawn (kept at their ids, so that codes
// written earlier stay valid when the font grows), with widths and a ToUnicode map, so that
// every reader draws and extracts the text.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "folvex/cos/document.h"
#include "folvex/cos/object.h"
#include "folvex/fonts/fallback.h"

namespace folvex_fonts::fallback {

// The font dictionary for the glyphs (glyph id to the text it stands for; may be empty) and the
// subset font file (empty: the font is not embedded and readers substitute one); the file,
// descriptor, descendant font and ToUnicode map are added to the document. A font grown from
// one written before (`previous`, its dictionary) rewrites that one's objects in place, so the
// file holds no stale copy of the face.
folvex_cos::object::Dict type0_font(const Face &face,
                                    const std::map<std::uint32_t, std::string> &glyphs,
                                    std::vector<std::uint8_t> file,
                                    folvex_cos::document::Document &doc,
                                    const folvex_cos::object::Dict *previous = nullptr);

// The face's resource name in a resource dictionary: "Fv" and its name without hyphens.
std::string resource_name(const Face &face);

// Content-stream operators that show shaped glyphs with the face's font (set by the caller at
// the size): codes are glyph ids, and TJ adjustments move each glyph from its own advance to
// where the shaper put it, raised with Ts where the shaper raised it. Numbers are written with
// the caller's `number`.
std::string show_glyphs(const std::vector<Glyph> &glyphs, double size,
                        std::string (*number)(double));

} // namespace folvex_fonts::fallback
