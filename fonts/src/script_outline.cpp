/*
 * Turns text and single glyphs into flattened contours measured in units of the font size. Text is
 * drawn by one pen that moves right, each character coming from the script face if it has the
 * glyph, else from the fallback face. A single glyph is drawn at the origin and also gets a
 * bounding box, after checks on its size and on finite coordinates. Text over a limit gives an
 * empty result, while a glyph reports the reason as an OutlineFailure.
 */
#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>

#include "face_functions.h"
#include "folvex/fonts/script.h"
#include "text_utf8.h"

namespace folvex_fonts::detail {

using script::GlyphOutline;
using script::OutlineFailure;
using script::ScriptOutline;

// Symbol fonts often keep their glyphs at 0xF000 plus the byte, so 'A' (0x41) is tried again at
// 0xF041. The plain lookup goes first, and 0 means the face lacks the character.
std::uint32_t glyph_for(const Face& face, char32_t c) {
  const std::uint32_t glyph = face.glyph_index(c);
  if (glyph != 0 || c >= 256 || !face.symbol_map()) return glyph;
  return face.glyph_index(c + 0xF000);
}

// A face of 1000 units gives 0.001. The test keeps a face that reports 0 units from dividing by
// zero.
double em_scale(const Face& face) {
  const std::uint32_t upem = face.units_per_em();
  return upem < 2 ? 1.0 : 1.0 / upem;
}

// Either face may be null; with both null the outline is empty and has no advance.
ScriptOutline script_outline_with(const Face* script, const Face* fallback, std::string_view text) {
  std::vector<char32_t> chars;
  for (std::size_t pos = 0; pos < text.size();) {
    // Tested before the next character is decoded, so a text of exactly the maximum passes and a
    // longer one is refused whole, not cut.
    if (chars.size() == script::max_script_chars) return {};
    chars.push_back(next_char(text, pos));
  }

  const double s1 = script != nullptr ? em_scale(*script) : 1.0;
  double s2 = fallback != nullptr ? em_scale(*fallback) : 1.0;
  if (script != nullptr && fallback != nullptr) {
    // Capitals of both faces stand equally high.
    const std::optional<std::int32_t> cap1 = script->cap_height();
    const std::optional<std::int32_t> cap2 = fallback->cap_height();
    double ratio = 1.0;
    if (cap1 && cap2 && *cap1 > 0 && *cap2 > 0) {
      // Capitals of 700 in 1000 units and 1400 in 2048 stand 0.7 and about 0.684 high, so the
      // fallback grows by 1.024 if the limits allow it. A missing or non-positive height leaves
      // the ratio at 1.
      ratio = std::clamp((*cap1 * s1) / (*cap2 * s2), script::min_cap_ratio, script::max_cap_ratio);
    }
    if (std::isfinite(ratio)) s2 *= ratio;
  }

  script::Flatten pen;
  pen.max_points = script::max_signature_points;
  // Closing the contour must come before the offset moves, so that a glyph's last contour ends
  // where it was drawn. The result of draw_outline is ignored on purpose of spacing: a glyph
  // without an outline, such as a space, still advances.
  const auto draw = [&pen](const Face& face, std::uint32_t glyph, double scale, double shear) {
    pen.scale = scale;
    pen.shear = shear;
    face.draw_outline(glyph, pen);
    pen.close();
    pen.x_offset += face.advance(glyph).value_or(0) * scale;
  };
  for (const char32_t c : chars) {
    if (script != nullptr) {
      if (const std::uint32_t glyph = glyph_for(*script, c); glyph != 0) {
        draw(*script, glyph, s1, 0.0);
        continue;
      }
    }
    if (fallback != nullptr) {
      if (const std::uint32_t glyph = glyph_for(*fallback, c); glyph != 0) {
        draw(*fallback, glyph, s2, script::fallback_shear);
      }
    }
    // A character neither face has takes no room.
  }
  // One pen serves the whole text, so its point limit covers all glyphs together.
  if (pen.overflow) return {};

  ScriptOutline out;
  out.contours = std::move(pen.contours);
  out.advance = pen.x_offset;
  // The line metrics come from the script face alone, even when the fallback drew some characters.
  if (script != nullptr) {
    out.ascent = script->ascent() * s1;
    out.descent = script->descent() * s1;
  }
  return out;
}

std::expected<GlyphOutline, OutlineFailure> bounded_outline_of(const Face& face,
                                                               std::uint32_t glyph, double advance,
                                                               bool no_outline_ok) {
  // The caller passes the advance already divided by the em, matching the pen's scale; it is
  // stored unchanged.
  script::Flatten pen;
  pen.scale = 1.0 / std::max<std::uint32_t>(face.units_per_em(), 1);
  pen.max_points = script::max_glyph_points;
  GlyphOutline out;
  out.advance = advance;
  // A face that draws nothing is a failure unless the caller allows it; then the box just spans
  // the advance.
  if (!face.draw_outline(glyph, pen)) {
    if (!no_outline_ok) return std::unexpected(OutlineFailure::Unusable);
    out.max_x = advance;
    return out;
  }
  pen.close();
  if (pen.overflow || pen.contours.size() > script::max_glyph_contours) {
    return std::unexpected(OutlineFailure::TooComplex);
  }

  constexpr double inf = std::numeric_limits<double>::infinity();
  double min_x = inf, min_y = inf, max_x = -inf, max_y = -inf;
  for (const script::Contour& contour : pen.contours) {
    for (const script::Point& p : contour) {
      // Needs its own test, because std::min and std::max as called below keep the old bound when
      // the new value is NaN and would hide it.
      if (!std::isfinite(p.x) || !std::isfinite(p.y)) {
        return std::unexpected(OutlineFailure::Unusable);
      }
      min_x = std::min(min_x, p.x);
      min_y = std::min(min_y, p.y);
      max_x = std::max(max_x, p.x);
      max_y = std::max(max_y, p.y);
    }
  }
  // Without points the bounds are still infinite, so a flat box as wide as the advance replaces
  // them.
  if (pen.contours.empty()) {
    min_x = min_y = max_y = 0;
    max_x = advance;
  }
  out.contours = std::move(pen.contours);
  out.min_x = min_x;
  out.min_y = min_y;
  out.max_x = max_x;
  out.max_y = max_y;
  return out;
}

}  // namespace folvex_fonts::detail

namespace folvex_fonts::script {
namespace {

// The built-in script and fallback faces, opened once.
struct SignatureFaces {
  // Empty when no face has the role or the face could not be opened; script_outline then passes
  // null.
  std::optional<folvex_platform::fontfile::Face> script;
  std::optional<folvex_platform::fontfile::Face> fallback;
};

const SignatureFaces& signature_faces() {
  // A local static is initialised once, even with several threads, and lasts until the program
  // ends, so pointers to its faces stay valid.
  static const SignatureFaces faces = [] {
    SignatureFaces f;
    if (const quarn::QuarnFont* font = quarn::face_with_role(quarn::FaceRole::Script)) {
      f.script = folvex_platform::fontfile::Face::open(font->bytes());
    }
    if (const quarn::QuarnFont* font = quarn::face_with_role(quarn::FaceRole::Fallback)) {
      f.fallback = folvex_platform::fontfile::Face::open(font->bytes());
    }
    return f;
  }();
  return faces;
}

bool has_sfnt_signature(std::span<const std::uint8_t> bytes) {
  // Requires 12 bytes, the length of an sfnt header, which also covers the four bytes compared
  // below.
  if (bytes.size() <= 11) return false;
  const auto starts = [&](std::string_view tag) {
    return std::equal(tag.begin(), tag.end(), bytes.begin(),
                      [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
  };
  // A collection ("ttcf") serves with its first face: the built-in CJK collection's first face
  // is its Japanese one.
  return starts(std::string_view("\0\1\0\0", 4)) || starts("true") || starts("OTTO") ||
         starts("ttcf");
}

}  // namespace

ScriptOutline script_outline(std::string_view text) {
  const SignatureFaces& faces = signature_faces();
  return detail::script_outline_with(faces.script ? &*faces.script : nullptr,
                                     faces.fallback ? &*faces.fallback : nullptr, text);
}

std::expected<GlyphOutline, OutlineFailure> bounded_outline(
    const folvex_platform::fontfile::Face& face, std::uint32_t glyph, double advance) {
  // Here a glyph without an outline is a failure, unlike in japanese_glyph_from.
  return detail::bounded_outline_of(face, glyph, advance, false);
}

// Opens the font anew on each call, and each step that fails before the drawing gives Unusable.
std::expected<GlyphOutline, OutlineFailure> japanese_glyph_from(const quarn::QuarnFont& font,
                                                                char32_t c) {
  if (!has_sfnt_signature(font.bytes())) return std::unexpected(OutlineFailure::Unusable);
  const auto face = folvex_platform::fontfile::Face::open(font.bytes());
  if (!face) return std::unexpected(OutlineFailure::Unusable);
  const std::uint32_t glyph = detail::glyph_for(*face, c);
  if (glyph == 0) return std::unexpected(OutlineFailure::Unusable);
  const double advance = static_cast<double>(face->advance(glyph).value_or(0)) /
                         std::max<std::uint32_t>(face->units_per_em(), 1);
  // Written as a negated condition so that NaN is refused too; a missing advance counts as 0 and
  // fails as well.
  if (!(advance > 0 && std::isfinite(advance) && advance <= max_fallback_advance)) {
    return std::unexpected(OutlineFailure::Unusable);
  }
  // A glyph without an outline (a space) is usable: it draws nothing and advances.
  auto out = detail::bounded_outline_of(*face, glyph, advance, true);
  // Replaces the advance-wide box that bounded_outline_of gives an empty glyph, since nothing is
  // painted; the advance itself stays.
  if (out && out->contours.empty()) out->min_x = out->min_y = out->max_x = out->max_y = 0;
  return out;
}

}  // namespace folvex_fonts::script
