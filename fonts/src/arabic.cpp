/*
 * Turns Arabic text into clusters of positioned glyphs, and glyph ids into outlines, both measured
 * in em. The functions in detail work on whatever face or shaper they are handed. The public ones
 * at the end hand them the single built-in Arabic face and answer NoFace when it is not available.
 * Shaping yields glyph ids that the outline function then takes, so the shaper and the face must
 * come from the same font bytes.
 */
#include "folvex/fonts/arabic.h"

#include <algorithm>
#include <cmath>
#include <optional>

#include "face_functions.h"
#include "text_utf8.h"

namespace folvex_fonts::detail {

using script::GlyphOutline;
using script::OutlineFailure;

bool arabic_has_in(const Face& face, char32_t c) {
  return face.has_char_map() && glyph_for(face, c) != 0;
}

std::expected<std::vector<arabic::ShapedCluster>, OutlineFailure> shape_arabic_with(
    const Shaper& shaper, std::string_view text, bool right_to_left) {
  using folvex_platform::shaper::Direction;
  const auto shaped =
      shaper.shape(text, right_to_left ? Direction::RightToLeft : Direction::LeftToRight, "Arab");
  if (!shaped) return std::unexpected(OutlineFailure::Unusable);
  // One glyph the face lacks spoils the whole text: a partial result would misplace the rest.
  for (const auto& g : *shaped) {
    if (g.glyph == 0) return std::unexpected(OutlineFailure::Unusable);
  }

  // Glyphs of right-to-left text can arrive with falling cluster offsets, so a cluster's end
  // cannot be read from the glyph after it. The sorted, unique offsets give it instead: for 6
  // bytes with clusters 4, 2, 0, cluster 2 covers bytes 2 to 4 and cluster 4 runs to the end of
  // the text.
  std::vector<std::uint32_t> offsets;
  offsets.reserve(shaped->size());
  for (const auto& g : *shaped) offsets.push_back(g.cluster);
  std::sort(offsets.begin(), offsets.end());
  offsets.erase(std::unique(offsets.begin(), offsets.end()), offsets.end());

  // The lower bound of 1 keeps a font that reports zero units per em from dividing by zero.
  const double s = 1.0 / std::max<std::uint32_t>(shaper.units_per_em(), 1);
  const auto cluster_text = [&](std::uint32_t start) -> std::string {
    const auto next = std::upper_bound(offsets.begin(), offsets.end(), start);
    const std::size_t end = next == offsets.end() ? text.size() : *next;
    // An offset inside a UTF-8 character gives empty text instead of broken UTF-8; the cluster's
    // glyphs are kept.
    if (start > end || !on_char_boundary(text, start) || !on_char_boundary(text, end)) return {};
    return std::string(text.substr(start, end - start));
  };

  std::vector<arabic::ShapedCluster> out;
  std::optional<std::uint32_t> building;
  for (const auto& g : *shaped) {
    if (!building || *building != g.cluster) {
      building = g.cluster;
      out.push_back({{}, cluster_text(g.cluster), 0.0});
    }
    arabic::ShapedCluster& cluster = out.back();
    // The position is taken before this glyph's advance is added. At 1000 units per em, a first
    // glyph advancing 600 and a second with x_offset -100 put the second at 0.6 - 0.1 = 0.5 em
    // from the cluster's start.
    cluster.glyphs.push_back({g.glyph, cluster.advance + g.x_offset * s, g.y_offset * s});
    cluster.advance += g.x_advance * s;
  }
  return out;
}

std::expected<GlyphOutline, OutlineFailure> arabic_glyph_in(const Face& face, std::uint32_t glyph) {
  if (glyph >= face.glyph_count()) return std::unexpected(OutlineFailure::Unusable);
  const double advance = static_cast<double>(face.advance(glyph).value_or(0)) /
                         std::max<std::uint32_t>(face.units_per_em(), 1);
  if (!std::isfinite(advance) || advance < 0 || advance > arabic::max_glyph_advance) {
    return std::unexpected(OutlineFailure::Unusable);
  }
  return bounded_outline_of(face, glyph, advance, true);
}

}  // namespace folvex_fonts::detail

namespace folvex_fonts::arabic {
namespace {

struct ArabicFace {
  folvex_platform::fontfile::Face face;
  folvex_platform::shaper::Shaper shaper;
};

// Filled on first use (safely when threads race) and never changed afterwards.
const ArabicFace* arabic_face() {
  // A failed opening is remembered too: the slot stays empty and later calls do not try again.
  static const std::optional<ArabicFace> slot = []() -> std::optional<ArabicFace> {
    const quarn::QuarnFont* font = quarn::face_with_role(quarn::FaceRole::Arabic);
    if (font == nullptr) return std::nullopt;
    auto face = folvex_platform::fontfile::Face::open(font->bytes());
    auto shaper = folvex_platform::shaper::Shaper::create(font->bytes());
    if (!face || !shaper) return std::nullopt;
    return ArabicFace{std::move(*face), std::move(*shaper)};
  }();
  return slot ? &*slot : nullptr;
}

}  // namespace

bool arabic_has(char32_t c) {
  const ArabicFace* f = arabic_face();
  return f != nullptr && detail::arabic_has_in(f->face, c);
}

std::expected<std::vector<ShapedCluster>, script::OutlineFailure> shape_arabic(
    std::string_view text, bool right_to_left) {
  const ArabicFace* f = arabic_face();
  if (f == nullptr) return std::unexpected(script::OutlineFailure::NoFace);
  return detail::shape_arabic_with(f->shaper, text, right_to_left);
}

std::expected<script::GlyphOutline, script::OutlineFailure> arabic_glyph(std::uint32_t glyph) {
  const ArabicFace* f = arabic_face();
  if (f == nullptr) return std::unexpected(script::OutlineFailure::NoFace);
  return detail::arabic_glyph_in(f->face, glyph);
}

}  // namespace folvex_fonts::arabic
