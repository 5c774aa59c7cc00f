// The faces that draw what other fonts cannot show: which face takes a character, shaping, and
// subsets that keep each glyph at its id (checked by opening the subset with the shaper again).
#include <gtest/gtest.h>

#include <cmath>

#include "folvex/fonts/fallback.h"
#include "folvex/platform/shaper.h"

namespace {

using folvex_fonts::quarn::FaceRole;
namespace fallback = folvex_fonts::fallback;

TEST(FallbackFaces, EachScriptGoesToTheFaceThatHasIt) {
  struct Case {
    char32_t c;
    FaceRole role;
  };
  for (const Case &c : {Case{U'Ł', FaceRole::Fallback}, Case{U'Ω', FaceRole::Fallback},
                        Case{U'Ж', FaceRole::Fallback}, Case{U'ש', FaceRole::Hebrew},
                        Case{U'東', FaceRole::Japanese}, Case{U'欢', FaceRole::Japanese},
                        Case{U'م', FaceRole::Arabic}}) {
    SCOPED_TRACE(static_cast<std::uint32_t>(c.c));
    const auto *face = fallback::face_for(c.c);
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->role, c.role);
  }
  EXPECT_EQ(fallback::face_for(0x10FFFD), nullptr); // a private-use character no face has
}

TEST(FallbackFaces, ArabicIsShapedRightToLeftWithEveryCharacterKept) {
  const auto *arabic = fallback::face_of(FaceRole::Arabic);
  ASSERT_NE(arabic, nullptr);
  const auto glyphs = fallback::shape(*arabic, "مرحبا", true);
  ASSERT_TRUE(glyphs);
  ASSERT_FALSE(glyphs->empty());
  // Visual order: the last letter's glyph comes first; the texts together hold the word.
  std::string texts;
  for (auto it = glyphs->rbegin(); it != glyphs->rend(); ++it)
    texts += it->text;
  EXPECT_EQ(texts, "مرحبا");
  // Joined forms differ from the letters alone.
  const auto alone = fallback::shape(*arabic, "ح", true);
  ASSERT_TRUE(alone);
  EXPECT_NE((*glyphs)[2].id, (*alone)[0].id);
  EXPECT_FALSE(fallback::shape(*arabic, "東", false)) << "a character the face lacks";
}

TEST(FallbackFaces, SubsetsKeepGlyphIds) {
  for (const FaceRole role : {FaceRole::Fallback, FaceRole::Hebrew, FaceRole::Japanese}) {
    SCOPED_TRACE(static_cast<int>(role));
    const auto *face = fallback::face_of(role);
    ASSERT_NE(face, nullptr);
    const char *text = role == FaceRole::Hebrew ? "ש" : role == FaceRole::Japanese ? "東" : "Ł";
    const auto glyphs = fallback::shape(*face, text, false);
    ASSERT_TRUE(glyphs);
    ASSERT_EQ(glyphs->size(), 1u);
    const std::uint32_t id = (*glyphs)[0].id;
    const auto file = fallback::subset(*face, std::vector<std::uint32_t>{id});
    ASSERT_TRUE(file);
    EXPECT_LT(file->size(), face->font->data.size());
    const auto reopened = folvex_platform::shaper::Shaper::create(*file);
    ASSERT_TRUE(reopened);
    const char32_t c = role == FaceRole::Hebrew ? U'ש' : role == FaceRole::Japanese ? U'東' : U'Ł';
    EXPECT_EQ(reopened->glyph_of(c), id);
    EXPECT_EQ(reopened->advance_of(id),
              static_cast<std::int32_t>(
                  std::lround(fallback::glyph_width(*face, id) * reopened->units_per_em())));
  }
}

} // namespace
