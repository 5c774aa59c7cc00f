// Typed signatures with the built-in script and fallback faces.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "folvex/fonts/quarn.h"
#include "folvex/fonts/script.h"
#include "folvex/platform/fontfile.h"

namespace {

using folvex_fonts::quarn::FaceRole;
using folvex_fonts::script::script_outline;
using folvex_fonts::script::ScriptOutline;
using folvex_platform::fontfile::Face;

std::optional<Face> built_in(FaceRole role) {
  const auto* font = folvex_fonts::quarn::face_with_role(role);
  if (font == nullptr) return std::nullopt;
  return Face::open(font->bytes());
}

std::size_t point_count(const ScriptOutline& o) {
  std::size_t n = 0;
  for (const auto& c : o.contours) n += c.size();
  return n;
}

TEST(BuiltInFaces, ScriptFallbackAndArabicFacesOpen) {
  const auto faces = folvex_fonts::quarn::document_faces();
  ASSERT_FALSE(faces.empty());
  EXPECT_TRUE(std::is_sorted(faces.begin(), faces.end(), [](const auto& a, const auto& b) {
    return a.file_name < b.file_name;
  }));
  for (const FaceRole role : {FaceRole::Script, FaceRole::Fallback, FaceRole::Arabic}) {
    SCOPED_TRACE(static_cast<int>(role));
    const auto face = built_in(role);
    ASSERT_TRUE(face) << "missing or unreadable built-in face";
    EXPECT_GT(face->glyph_count(), 1u);
    EXPECT_TRUE(face->has_char_map());
  }
  EXPECT_NE(built_in(FaceRole::Script)->glyph_index(U'A'), 0u);
}

// The Japanese face is the CJK collection, whose first face is its Japanese one: kanji and kana
// have outlines one em wide, as hb-shape measures them in that face.
TEST(BuiltInFaces, JapaneseFaceGivesKanjiAndKana) {
  const auto* font = folvex_fonts::quarn::face_with_role(FaceRole::Japanese);
  ASSERT_NE(font, nullptr) << "no built-in CJK face; run scripts/install-deps";
  for (const char32_t c : {U'\u65e5', U'\u3042', U'\u30a2'}) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c));
    const auto glyph = folvex_fonts::script::japanese_glyph_from(*font, c);
    ASSERT_TRUE(glyph.has_value());
    EXPECT_DOUBLE_EQ(glyph->advance, 1.0);
    EXPECT_GT(glyph->contours.size(), 1u);
    EXPECT_GT(glyph->max_y, 0.5);
  }
}

// Debian's faces are CFF: their glyphs are made of cubic curves.
TEST(BuiltInFaces, CubicOutlinesReachThePen) {
  struct Counter final : folvex_platform::fontfile::Pen {
    int moves = 0, lines = 0, quads = 0, cubics = 0, closes = 0;
    void move_to(float, float) override { ++moves; }
    void line_to(float, float) override { ++lines; }
    void quad_to(float, float, float, float) override { ++quads; }
    void curve_to(float, float, float, float, float, float) override { ++cubics; }
    void close() override { ++closes; }
  };
  for (const FaceRole role : {FaceRole::Script, FaceRole::Fallback}) {
    SCOPED_TRACE(static_cast<int>(role));
    const auto face = built_in(role);
    ASSERT_TRUE(face);
    Counter pen;
    ASSERT_TRUE(face->draw_outline(face->glyph_index(U'o'), pen));
    EXPECT_GT(pen.cubics + pen.quads, 0);
    EXPECT_GE(pen.moves, 2);  // the bowl and its counter
    EXPECT_EQ(pen.closes, pen.moves);
    // The flattened glyph: 8 points for each curve, one for each move and line.
    if (role == FaceRole::Script) {
      EXPECT_EQ(point_count(script_outline("o")),
                static_cast<std::size_t>(pen.moves + pen.lines + 8 * (pen.quads + pen.cubics)));
    }
  }
}

TEST(ScriptOutline, EmptyTextHasOnlyTheScriptFaceMetrics) {
  const ScriptOutline empty = script_outline("");
  EXPECT_TRUE(empty.contours.empty());
  EXPECT_EQ(empty.advance, 0);
  const auto face = built_in(FaceRole::Script);
  ASSERT_TRUE(face);
  EXPECT_DOUBLE_EQ(empty.ascent, static_cast<double>(face->ascent()) / face->units_per_em());
  EXPECT_DOUBLE_EQ(empty.descent, static_cast<double>(face->descent()) / face->units_per_em());
  EXPECT_GT(empty.ascent, 0.5);
  EXPECT_LT(empty.descent, 0);
}

TEST(ScriptOutline, TextOfMoreThan256CharactersIsEmpty) {
  const ScriptOutline at_limit = script_outline(std::string(256, 'n'));
  EXPECT_GE(at_limit.contours.size(), 256u);
  EXPECT_GT(at_limit.advance, 0);
  const ScriptOutline over = script_outline(std::string(257, 'n'));
  EXPECT_TRUE(over.contours.empty());
  EXPECT_EQ(over.advance, 0);
  EXPECT_EQ(over.ascent, 0);
  EXPECT_EQ(over.descent, 0);
}

TEST(ScriptOutline, SpaceDrawsNothingButMovesTheNextCharacter) {
  const ScriptOutline space = script_outline(" ");
  EXPECT_TRUE(space.contours.empty());
  EXPECT_GT(space.advance, 0.1);
  const ScriptOutline n = script_outline("n");
  const ScriptOutline spaced = script_outline("n n");
  ASSERT_EQ(spaced.contours.size(), 2 * n.contours.size());
  EXPECT_NEAR(spaced.advance, 2 * n.advance + space.advance, 1e-12);
  // The second n is the first moved right by one n and one space.
  const double shift = n.advance + space.advance;
  for (std::size_t i = 0; i < n.contours.size(); ++i) {
    const auto& a = n.contours[i];
    const auto& b = spaced.contours[n.contours.size() + i];
    ASSERT_EQ(a.size(), b.size());
    for (std::size_t k = 0; k < a.size(); ++k) {
      EXPECT_NEAR(b[k].x, a[k].x + shift, 1e-9);
      EXPECT_EQ(b[k].y, a[k].y);
    }
  }
}

TEST(ScriptOutline, CharactersNeitherFaceHasTakeNoRoom) {
  const auto script = built_in(FaceRole::Script);
  const auto fallback = built_in(FaceRole::Fallback);
  ASSERT_TRUE(script && fallback);
  ASSERT_EQ(script->glyph_index(U'\u0645'), 0u);
  ASSERT_EQ(fallback->glyph_index(U'\u0645'), 0u);
  const ScriptOutline plain = script_outline("nn");
  const ScriptOutline with_arabic = script_outline("n\u0645n");
  EXPECT_EQ(with_arabic.advance, plain.advance);
  ASSERT_EQ(with_arabic.contours.size(), plain.contours.size());
  for (std::size_t i = 0; i < plain.contours.size(); ++i) {
    EXPECT_EQ(with_arabic.contours[i], plain.contours[i]);
  }
}

// Cyrillic Pe is missing from the script face: Inter draws it, slanted, with its capitals as high
// as the script face's.
TEST(ScriptOutline, FallbackCapitalsLeanAndMatchTheScriptCapHeight) {
  const auto script = built_in(FaceRole::Script);
  const auto fallback = built_in(FaceRole::Fallback);
  ASSERT_TRUE(script && fallback);
  ASSERT_EQ(script->glyph_index(U'\u041F'), 0u);
  ASSERT_NE(fallback->glyph_index(U'\u041F'), 0u);
  ASSERT_TRUE(script->cap_height());
  const double script_cap = static_cast<double>(*script->cap_height()) / script->units_per_em();

  const ScriptOutline pe = script_outline("\u041F");
  ASSERT_FALSE(pe.contours.empty());
  double top = -1e9, bottom = 1e9;
  for (const auto& c : pe.contours) {
    for (const auto& p : c) top = std::max(top, p.y), bottom = std::min(bottom, p.y);
  }
  EXPECT_NEAR(bottom, 0, 1e-6);  // Pe stands on the baseline, flat
  EXPECT_NEAR(top, script_cap, 0.01 * script_cap);

  // The left edge of the left stem, near the baseline and near the top: the stem leans right by
  // 0.21 of its height.
  double left_bottom = 1e9, left_top = 1e9;
  for (const auto& c : pe.contours) {
    for (const auto& p : c) {
      if (p.y < bottom + 1e-6) left_bottom = std::min(left_bottom, p.x);
      if (p.y > top - 1e-6) left_top = std::min(left_top, p.x);
    }
  }
  EXPECT_NEAR(left_top - left_bottom, 0.21 * (top - bottom), 1e-6);
}

}  // namespace
