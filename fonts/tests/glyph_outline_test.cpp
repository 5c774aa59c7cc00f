// Single glyphs within bounds, from small fonts made by the test: bounded_outline,
// japanese_glyph_from and the Arabic glyph and coverage rules applied to a given face.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "face_functions.h"
#include "folvex/fonts/script.h"
#include "tiny_font.h"

namespace {

using folvex_fonts::quarn::FaceRole;
using folvex_fonts::quarn::QuarnFont;
using folvex_fonts::script::GlyphOutline;
using folvex_fonts::script::OutlineFailure;
using folvex_platform::fontfile::Face;
using tiny_font::Glyph;
using tiny_font::GlyphPoint;

// Keeps the bytes alive for the face and for QuarnFont views.
struct Font {
  // The order of these two members matters: the bytes are built before the face is opened over
  // them and destroyed after it.
  std::vector<std::uint8_t> bytes;
  // Tests that dereference this first assert that it is set, because reading an empty optional is
  // undefined behaviour. Tests that go through quarn() use the bytes alone and never look at it.
  std::optional<Face> face;
  explicit Font(const tiny_font::Recipe& recipe) : bytes(tiny_font::build(recipe)) {
    face = Face::open(bytes);
  }
  // The result holds a view into this object's bytes, so it must not outlive the Font it came
  // from. The cast is needed because the builder returns unsigned bytes while the view is made of
  // char.
  QuarnFont quarn() const {
    return {"tiny.ttf", FaceRole::Japanese,
            std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size())};
  }
};

// Glyph 1 is the glyph under test, mapped from 'A'.
tiny_font::Recipe one_glyph(Glyph g, std::uint16_t units_per_em = 1000) {
  tiny_font::Recipe s;
  s.units_per_em = units_per_em;
  // Glyph 0 is a small filler box, so the glyph under test gets id 1 and the font has exactly two
  // glyphs. Id 2 is therefore the first one out of range, which the Arabic test relies on.
  s.glyphs = {Glyph{{tiny_font::box(0, 0, 10, 10)}, 500}, std::move(g)};
  s.map = {{U'A', 1}};
  return s;
}

// Folds success and failure into one string, so that a table row can hold either in a single
// column and a mismatch prints readably. Of a success it shows just the contour count; points,
// bounds and advance need checks of their own.
std::string describe(const std::expected<GlyphOutline, OutlineFailure>& r) {
  if (r) return "outline with " + std::to_string(r->contours.size()) + " contours";
  switch (r.error()) {
    case OutlineFailure::NoFace:
      return "NoFace";
    case OutlineFailure::Unusable:
      return "Unusable";
    case OutlineFailure::TooComplex:
      return "TooComplex";
  }
  return "?";
}

// Both limits are inclusive and tested on each side: 4,096 points pass and 4,097 do not, 256
// contours pass and 257 do not. A glyph with no contours at all is Unusable here, not an empty
// outline.
TEST(BoundedOutline, PointAndContourLimits) {
  struct Case {
    const char* name;
    Glyph glyph;
    std::string want;
  };
  // Starts with one valid triangle, so after the two-point contour is dropped exactly one contour
  // must remain.
  auto with_pair = tiny_font::triangles(1);
  with_pair.push_back({{100, 0}, {200, 50}});  // two points: dropped
  const Case cases[] = {
      {"4,096 points", Glyph{{tiny_font::zigzag(4096)}}, "outline with 1 contours"},
      {"4,097 points", Glyph{{tiny_font::zigzag(4097)}}, "TooComplex"},
      {"5,000 points", Glyph{{tiny_font::zigzag(5000)}}, "TooComplex"},
      {"256 contours", Glyph{tiny_font::triangles(256)}, "outline with 256 contours"},
      {"257 contours", Glyph{tiny_font::triangles(257)}, "TooComplex"},
      {"two-point contour", Glyph{with_pair}, "outline with 1 contours"},
      {"no outline", Glyph{}, "Unusable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Font font(one_glyph(c.glyph));
    ASSERT_TRUE(font.face);
    EXPECT_EQ(describe(folvex_fonts::script::bounded_outline(*font.face, 1, 0.5)), c.want);
  }
}

TEST(BoundedOutline, QuadraticSegmentsAreFlattenedInEmUnits) {
  // One on-curve point, one control point, one on-curve point: the reader gives a quadratic
  // curve from (0, 0) to (1000, 0) and a straight line back.
  const Glyph arch{{{{0, 0}, {500, 1000, false}, {1000, 0}}}, 1000};
  // An em of 2000 units makes the scaling visible: a coordinate of 1000 has to come out as 0.5,
  // not 1.0.
  const Font font(one_glyph(arch, 2000));
  ASSERT_TRUE(font.face);
  const auto out = folvex_fonts::script::bounded_outline(*font.face, 1, 0.5);
  ASSERT_TRUE(out) << describe(out);
  ASSERT_EQ(out->contours.size(), 1u);
  const auto& c = out->contours[0];
  // The straight line back to the start adds no point, so a closed contour does not repeat its
  // first point at the end.
  ASSERT_EQ(c.size(), 9u);  // the start and 8 steps
  for (std::size_t i = 0; i < c.size(); ++i) {
    // For i = 4, t is 0.5 and the point is (500, 500) in font units, which is (0.25, 0.25) after
    // division by the em of 2000.
    const double t = i / 8.0;  // B(t) = (1000 t, 2000 t (1 - t)) in font units
    EXPECT_NEAR(c[i].x, 1000 * t / 2000, 1e-9) << i;
    EXPECT_NEAR(c[i].y, 2000 * t * (1 - t) / 2000, 1e-9) << i;
  }
  EXPECT_DOUBLE_EQ(out->advance, 0.5);
  EXPECT_DOUBLE_EQ(out->min_x, 0);
  EXPECT_DOUBLE_EQ(out->max_x, 0.5);
  EXPECT_DOUBLE_EQ(out->min_y, 0);
  // The bounds follow the flattened points, not the control point, whose height of 1000 units
  // would have given 0.5.
  EXPECT_DOUBLE_EQ(out->max_y, 0.25);  // the top of the curve, at t = 1/2
}

// A glyph whose contours are all dropped still succeeds, unlike one that had none to begin with.
// Its box then runs from 0 to the advance passed in, 0.75, and has no height.
TEST(BoundedOutline, OnlyDroppedContoursGiveAdvanceWideBounds) {
  const Font font(one_glyph(Glyph{{{{10, 10}, {20, 20}}}}));
  ASSERT_TRUE(font.face);
  const auto out = folvex_fonts::script::bounded_outline(*font.face, 1, 0.75);
  ASSERT_TRUE(out) << describe(out);
  EXPECT_TRUE(out->contours.empty());
  EXPECT_EQ((std::array{out->min_x, out->min_y, out->max_x, out->max_y}),
            (std::array{0.0, 0.0, 0.75, 0.0}));
}

TEST(JapaneseGlyphFrom, AcceptsOnlyUsableCharacters) {
  struct Case {
    const char* name;
    tiny_font::Recipe recipe;
    char32_t c;
    std::string want;
    // Compared only when the call succeeds, so rows that expect a failure leave it at 0.
    double want_advance = 0;
  };
  const Glyph square{{tiny_font::box(100, 0, 900, 800)}, 1000};
  auto recipe = [&](std::uint16_t advance) {
    // Works on a copy, so that each row gets its own advance and the shared square stays at 1000.
    Glyph g = square;
    g.advance = advance;
    return one_glyph(g);
  };
  auto symbol = one_glyph(square);
  symbol.symbol_map = true;
  // 'A' is 0x41, and 0xF000 + 0x41 = 0xF041. The map has no entry for 0x41 itself, so the lookup
  // succeeds only through the shifted code.
  symbol.map = {{0xF041, 1}};
  auto apple = one_glyph(square);
  apple.sfnt_version = 0x74727565;  // 'true'
  // With an em of 1000, an advance of 2000 is exactly 2.0 and is accepted, while 2001 is refused,
  // as is 0. A glyph without contours is accepted here with its own advance, although
  // bounded_outline answers Unusable for one.
  const Case cases[] = {
      {"plain", recipe(1000), U'A', "outline with 1 contours", 1.0},
      {"sfnt version 'true'", apple, U'A', "outline with 1 contours", 1.0},
      {"symbol map, code + 0xF000", symbol, U'A', "outline with 1 contours", 1.0},
      {"character not in the map", recipe(1000), U'B', "Unusable"},
      {"zero advance (a combining mark)", recipe(0), U'A', "Unusable"},
      {"advance of 2 em", recipe(2000), U'A', "outline with 1 contours", 2.0},
      {"advance over 2 em", recipe(2001), U'A', "Unusable"},
      {"no outline (a space)", one_glyph(Glyph{{}, 500}), U'A', "outline with 0 contours", 0.5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Font font(c.recipe);
    const auto out = folvex_fonts::script::japanese_glyph_from(font.quarn(), c.c);
    EXPECT_EQ(describe(out), c.want);
    if (out) {
      EXPECT_DOUBLE_EQ(out->advance, c.want_advance);
    }
  }
}

TEST(JapaneseGlyphFrom, RefusesBytesThatAreNoFontFile) {
  const Font font(one_glyph(Glyph{{tiny_font::box(0, 0, 500, 500)}}));
  // Built with an explicit length, because font data contains zero bytes that would end a C string
  // early.
  const std::string good(reinterpret_cast<const char*>(font.bytes.data()), font.bytes.size());
  struct Case {
    const char* name;
    std::string bytes;
  };
  // The two rows using substr(4) swap the four-byte signature and keep the rest of a valid font,
  // so the signature alone must cause the refusal. Eleven bytes is one short of the 12-byte sfnt
  // header. The garbage row gives its length of 4 explicitly, since the literal begins with a zero
  // byte.
  const Case cases[] = {
      {"empty", ""},
      {"header only", good.substr(0, 11)},
      {"wrong signature", "wOFF" + good.substr(4)},
      {"collection", "ttcf" + good.substr(4)},
      {"signature, then garbage", std::string("\0\1\0\0", 4) + std::string(40, '\xFF')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const QuarnFont q{"bad.ttf", FaceRole::Japanese, c.bytes};
    EXPECT_EQ(describe(folvex_fonts::script::japanese_glyph_from(q, U'A')), "Unusable");
  }
}

TEST(ArabicGlyph, AdvanceLimitsAndGlyphsWithoutOutline) {
  struct Case {
    const char* name;
    Glyph glyph;
    std::uint32_t id;
    std::string want;
    double want_advance = 0;
  };
  const auto mark = tiny_font::box(0, 600, 200, 700);
  // Limits differ from the Japanese ones: an advance of 0 is accepted, because marks have no
  // width, and the upper bound is 8 em, so 8000 of 1000 units passes and 8001 does not.
  const Case cases[] = {
      {"letter", Glyph{{tiny_font::box(0, 0, 500, 500)}, 600}, 1, "outline with 1 contours", 0.6},
      {"zero-width mark", Glyph{{mark}, 0}, 1, "outline with 1 contours", 0.0},
      {"advance of 8 em", Glyph{{mark}, 8000}, 1, "outline with 1 contours", 8.0},
      {"advance over 8 em", Glyph{{mark}, 8001}, 1, "Unusable"},
      {"no outline", Glyph{{}, 250}, 1, "outline with 0 contours", 0.25},
      {"too many points", Glyph{{tiny_font::zigzag(5000)}, 500}, 1, "TooComplex"},
      {"id at the glyph count", Glyph{{mark}, 500}, 2, "Unusable"},
      {"id far beyond", Glyph{{mark}, 500}, 0xFFFFFFFF, "Unusable"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Font font(one_glyph(c.glyph));
    ASSERT_TRUE(font.face);
    const auto out = folvex_fonts::detail::arabic_glyph_in(*font.face, c.id);
    EXPECT_EQ(describe(out), c.want);
    // An expected failure was already compared as text above, and a failed result has no outline
    // to read.
    if (!out) continue;
    EXPECT_DOUBLE_EQ(out->advance, c.want_advance);
    if (out->contours.empty()) {
      EXPECT_EQ((std::array{out->min_x, out->min_y, out->max_x, out->max_y}),
                (std::array{0.0, 0.0, c.want_advance, 0.0}));
    }
  }
}

TEST(ArabicCoverage, FollowsTheCharacterMap) {
  auto plain = one_glyph(Glyph{{tiny_font::box(0, 0, 10, 10)}});
  plain.map = {{0x0645, 1}, {U'a', 1}};
  auto symbol = plain;
  symbol.symbol_map = true;
  // 0xF061 is 0xF000 + 'a', so 'a' is found by the shifted lookup. 0xF100 is mapped on purpose:
  // were 0x100 also retried with the shift, it would be found and the row expecting false would
  // fail.
  symbol.map = {{0xF061, 1}, {0xF100, 1}};
  // Keeps the entry for 'a' from the plain recipe, so the row for this font turns on the char_map
  // flag and not on an absent mapping.
  auto none = plain;
  none.char_map = false;
  struct Case {
    const char* name;
    const tiny_font::Recipe* recipe;
    char32_t c;
    bool want;
  };
  const Case cases[] = {
      {"mapped", &plain, 0x0645, true},
      {"not mapped", &plain, 0x0646, false},
      {"symbol map, below 256", &symbol, U'a', true},
      {"symbol map, 256 is not retried", &symbol, 0x100, false},
      {"no character map", &none, U'a', false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Font font(*c.recipe);
    ASSERT_TRUE(font.face);
    EXPECT_EQ(folvex_fonts::detail::arabic_has_in(*font.face, c.c), c.want);
  }
}

}  // namespace
