// A program built without faces: no built-in faces, every outline and Arabic call takes its
// no-face path.
#include <gtest/gtest.h>

#include "folvex/fonts/arabic.h"
#include "folvex/fonts/fallback.h"
#include "folvex/fonts/quarn.h"
#include "folvex/fonts/script.h"

namespace {

using folvex_fonts::script::OutlineFailure;

TEST(WithoutFaces, NoFaceIsBuiltIn) {
  EXPECT_TRUE(folvex_fonts::quarn::document_faces().empty());
  // Each role is asked for separately, since the empty list above does not by itself show what the
  // lookup by role returns.
  for (const auto role :
       {folvex_fonts::quarn::FaceRole::Script, folvex_fonts::quarn::FaceRole::Fallback,
        folvex_fonts::quarn::FaceRole::Arabic, folvex_fonts::quarn::FaceRole::Japanese}) {
    EXPECT_EQ(folvex_fonts::quarn::face_with_role(role), nullptr);
  }
}

TEST(WithoutFaces, SignaturesDrawNothing) {
  // The last text is one non-ASCII letter in UTF-8. The result carries no error, so an empty
  // outline with zero metrics is all a caller gets to see.
  for (const char* text : {"", "Anna Smith", "\xD0\x96"}) {
    SCOPED_TRACE(text);
    const auto o = folvex_fonts::script::script_outline(text);
    EXPECT_TRUE(o.contours.empty());
    EXPECT_EQ(o.advance, 0);
    EXPECT_EQ(o.ascent, 0);
    EXPECT_EQ(o.descent, 0);
  }
}

TEST(WithoutFaces, ArabicCallsAnswerNoFace) {
  for (const char32_t c : {U'\u0645', U'\u0627', U'a', U' ', U'\0'}) {
    EXPECT_FALSE(folvex_fonts::arabic::arabic_has(c)) << static_cast<unsigned>(c);
  }
  // Even the empty text reports NoFace, not an empty success, so the face is checked before the
  // text matters.
  for (const char* text : {"\xD9\x85\xD8\xB1\xD8\xAD\xD8\xA8\xD8\xA7", ""}) {
    const auto shaped = folvex_fonts::arabic::shape_arabic(text, true);
    ASSERT_FALSE(shaped);
    EXPECT_EQ(shaped.error(), OutlineFailure::NoFace);
  }
  // Ordinary and impossible ids give the same answer: NoFace takes precedence over the Unusable
  // that an out-of-range id gets when a face exists.
  for (const std::uint32_t glyph : {0u, 1u, 0xFFFFFFFFu}) {
    const auto g = folvex_fonts::arabic::arabic_glyph(glyph);
    ASSERT_FALSE(g);
    EXPECT_EQ(g.error(), OutlineFailure::NoFace);
  }
}

}  // namespace

// Both lookups signal the absence by a null pointer, so callers have to test the result before
// using it.
TEST(NoFaces, NoFallbackFaceDrawsAnything) {
  EXPECT_EQ(folvex_fonts::fallback::face_for(U'Ł'), nullptr);
  EXPECT_EQ(folvex_fonts::fallback::face_of(folvex_fonts::quarn::FaceRole::Japanese), nullptr);
}
