// Typed-signature outlines from small fonts made by the test, standing in for the script and
// fallback faces: scaling, slant, spacing and the character and point limits.
#include <gtest/gtest.h>

#include <string>

#include "face_functions.h"
#include "folvex/fonts/script.h"
#include "tiny_font.h"

namespace signature_layout_test {

using folvex_fonts::detail::script_outline_with;
using folvex_fonts::script::ScriptOutline;
using folvex_platform::fontfile::Face;
using tiny_font::Glyph;

struct Font {
  std::vector<std::uint8_t> bytes;
  std::optional<Face> face;
  explicit Font(const tiny_font::Recipe& recipe) : bytes(tiny_font::build(recipe)) {
    face = Face::open(bytes);
  }
};

// 1000 units per em, capitals 700 high. 'A' is a 500 x 700 box advancing 600, the space has no
// outline and advances 250, 'H' has 1,024 points and 'K' 1,025.
tiny_font::Recipe script_recipe(std::optional<std::int16_t> cap = 700) {
  tiny_font::Recipe s;
  s.cap_height = cap;
  s.glyphs = {Glyph{{tiny_font::box(0, 0, 10, 10)}}, Glyph{{tiny_font::box(0, 0, 500, 700)}, 600},
              Glyph{{}, 250}, Glyph{{tiny_font::zigzag(1024)}, 100},
              Glyph{{tiny_font::zigzag(1025)}, 100}};
  s.map = {{U'A', 1}, {U' ', 2}, {U'H', 3}, {U'K', 4}, {0x416, 1}};
  return s;
}

// 2000 units per em. 'B' is a 1000 x 1000 box advancing 1000; 'A' exists here too.
tiny_font::Recipe fallback_recipe(std::optional<std::int16_t> cap) {
  tiny_font::Recipe s;
  s.units_per_em = 2000;
  s.cap_height = cap;
  s.glyphs = {Glyph{{tiny_font::box(0, 0, 10, 10)}},
              Glyph{{tiny_font::box(0, 0, 1000, 1000)}, 1000}};
  s.map = {{U'B', 1}, {U'A', 1}};
  return s;
}

std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

bool is_empty(const ScriptOutline& o) {
  return o.contours.empty() && o.advance == 0 && o.ascent == 0 && o.descent == 0;
}

TEST(ScriptOutlineWithFaces, FallbackGlyphsMatchTheScriptCapHeightAndLean) {
  struct Case {
    std::optional<std::int16_t> script_cap, fallback_cap;
    double ratio;
  };
  const Case cases[] = {
      {700, 1400, 1.0},                 // 0.7 em against 0.7 em
      {700, 1000, 1.4},                 // 0.7 em against 0.5 em
      {700, 700, 2.0},                  // exactly the upper limit
      {700, 350, 2.0},                  // 4, clamped
      {700, 2800, 0.5},                 // exactly the lower limit
      {700, 5600, 0.5},                 // 0.25, clamped
      {700, std::nullopt, 1.0},         // no cap height in the fallback face
      {std::nullopt, 1400, 1.0},        // none in the script face
      {700, 0, 1.0},                    // not above 0
      {std::int16_t{-700}, 1400, 1.0},  // not above 0
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "caps " << c.script_cap.value_or(-1) << " / " << c.fallback_cap.value_or(-1));
    const Font script(script_recipe(c.script_cap));
    const Font fallback(fallback_recipe(c.fallback_cap));
    ASSERT_TRUE(script.face && fallback.face);
    const ScriptOutline o = script_outline_with(&*script.face, &*fallback.face, "B");
    ASSERT_EQ(o.contours.size(), 1u);
    const auto& box = o.contours[0];  // (0,0) (1000,0) (1000,1000) (0,1000) in font units
    ASSERT_EQ(box.size(), 4u);
    const double side = 0.5 * c.ratio;  // 1000 units of a 2000-unit em, times the ratio
    EXPECT_NEAR(box[0].x, 0, 1e-12);
    EXPECT_NEAR(box[1].x, side, 1e-12);
    EXPECT_NEAR(box[2].y, side, 1e-12);
    EXPECT_NEAR(box[3].x, 0.21 * side, 1e-12);  // the top leans right
    EXPECT_NEAR(box[3].y, side, 1e-12);
    EXPECT_NEAR(o.advance, side, 1e-12);
  }
}

TEST(ScriptOutlineWithFaces, GlyphsFollowEachOtherByTheirAdvances) {
  const Font script(script_recipe());
  const Font fallback(fallback_recipe(1400));
  ASSERT_TRUE(script.face && fallback.face);
  struct Case {
    const char* text;
    std::vector<double> starts;  // x of each contour's first point
    double advance;
  };
  const Case cases[] = {
      {"A", {0}, 0.6},
      {"AB A", {0, 0.6, 1.35}, 1.95},  // the space draws nothing but takes 0.25
      {"AzA", {0, 0.6}, 1.2},          // 'z' is in neither face and takes no room
      {"  ", {}, 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const ScriptOutline o = script_outline_with(&*script.face, &*fallback.face, c.text);
    ASSERT_EQ(o.contours.size(), c.starts.size());
    for (std::size_t i = 0; i < c.starts.size(); ++i) {
      EXPECT_NEAR(o.contours[i][0].x, c.starts[i], 1e-12) << i;
    }
    EXPECT_NEAR(o.advance, c.advance, 1e-12);
    EXPECT_DOUBLE_EQ(o.ascent, 0.8);
    EXPECT_DOUBLE_EQ(o.descent, -0.2);
  }
}

TEST(ScriptOutlineWithFaces, ScriptFaceGlyphsStandUpright) {
  const Font script(script_recipe());
  const Font fallback(fallback_recipe(1400));
  // 'A' is in both faces; the script face's upright box wins.
  const ScriptOutline o = script_outline_with(&*script.face, &*fallback.face, "A");
  ASSERT_EQ(o.contours.size(), 1u);
  EXPECT_EQ(o.contours[0][3].x, 0);
  EXPECT_NEAR(o.contours[0][3].y, 0.7, 1e-12);
}

TEST(ScriptOutlineWithFaces, EmptyTextKeepsTheScriptFaceMetrics) {
  const Font script(script_recipe());
  const Font fallback(fallback_recipe(1400));
  const ScriptOutline o = script_outline_with(&*script.face, &*fallback.face, "");
  EXPECT_TRUE(o.contours.empty());
  EXPECT_EQ(o.advance, 0);
  EXPECT_DOUBLE_EQ(o.ascent, 0.8);
  EXPECT_DOUBLE_EQ(o.descent, -0.2);
}

TEST(ScriptOutlineWithFaces, CharacterAndPointLimits) {
  const Font script(script_recipe());
  const Font fallback(fallback_recipe(1400));
  struct Case {
    const char* name;
    std::string text;
    std::size_t contours;  // 0 with empty: the empty outline
    bool empty;
  };
  const Case cases[] = {
      {"256 characters", repeat("A", 256), 256, false},
      {"257 characters", repeat("A", 257), 0, true},
      {"256 two-byte characters", repeat("\xD0\x96", 256), 256, false},  // counted, not bytes
      {"257 two-byte characters", repeat("\xD0\x96", 257), 0, true},
      {"exactly 262,144 points", repeat("H", 256), 256, false},
      {"one point more", repeat("H", 255) + "K", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ScriptOutline o = script_outline_with(&*script.face, &*fallback.face, c.text);
    EXPECT_EQ(is_empty(o), c.empty);
    EXPECT_EQ(o.contours.size(), c.contours);
  }
}

TEST(ScriptOutlineWithFaces, WithoutAScriptFaceTheFallbackDrawsAlone) {
  const Font fallback(fallback_recipe(700));  // a cap height that would double the size
  const ScriptOutline o = script_outline_with(nullptr, &*fallback.face, "BA");
  ASSERT_EQ(o.contours.size(), 2u);
  EXPECT_NEAR(o.contours[0][3].x, 0.21 * 0.5, 1e-12);  // slanted, not resized
  EXPECT_NEAR(o.advance, 1.0, 1e-12);
  EXPECT_EQ(o.ascent, 0);
  EXPECT_EQ(o.descent, 0);
  EXPECT_TRUE(is_empty(script_outline_with(nullptr, nullptr, "BA")));
}

}  // namespace signature_layout_test
