// The Type3 fallback fonts built from the Japanese face, and the numbers written into content.
#include <gtest/gtest.h>

#include "folvex/cos/utf8.h"
#include "folvex/edit/fallback_fonts.h"
#include "folvex/edit/rewrite.h"
#include "folvex/fonts/script.h"
#include "folvex/testing/documents.h"

namespace fallback_fonts_test {
namespace {

using folvex_cos::object::Dict;
using folvex_cos::object::Object;
using folvex_edit::text::type3_encode;
using folvex_edit::text::type3_font;

// Null when the build carries no Japanese face. Tests that draw text assert on it first. The
// refusal test passes its own empty set of faces, so most of it runs in any build.
const folvex_fonts::quarn::QuarnFont* japanese_face() {
  return folvex_fonts::quarn::face_with_role(folvex_fonts::quarn::FaceRole::Japanese);
}

// Returns a reference into `fonts`, so the result lasts only as long as that entry does. The entry
// is read without resolving a reference, so the font dictionary must be stored directly. The
// fallback is static because a local one would be gone by the time the caller read it.
const Dict& font_at(const Dict& fonts, std::string_view name) {
  const Object* font = fonts.get(name);
  EXPECT_NE(font, nullptr) << name;
  static const Dict empty;
  return font != nullptr && font->as_dict() ? *font->as_dict() : empty;
}

// `ref` must be non-null and lead to a stream. Decoding stops at 1 MiB, and a failure gives an
// empty string, so the caller's text expectation fails instead of reading a missing value.
std::string stream_text(const folvex_cos::document::Document& doc, const Object* ref) {
  const auto stream = doc.resolve(*ref);
  auto bytes = stream->as_stream()->decoded_within(1 << 20);
  return bytes ? std::string(bytes->begin(), bytes->end()) : std::string();
}

TEST(EditFallbackFonts, RepeatedCharactersShareOneGlyph) {
  ASSERT_NE(japanese_face(), nullptr) << "this build has no Japanese face";
  auto doc = folvex_cos::document::Document::new_empty();
  Dict fonts;
  // Codes are handed out from 1 in order of first appearance: あ is 1, い is 2, the second あ reuses
  // 1, and う is 3. Hence LastChar 3 and three procedures for four characters.
  auto built = type3_font(doc, fonts, "あいあう");
  ASSERT_TRUE(built) << built.error().message();
  EXPECT_EQ(built->names, std::vector<std::string>{"QvJp"});
  EXPECT_EQ(built->family, "NotoSansCJK");
  const Dict& font = font_at(fonts, "QvJp");
  EXPECT_EQ(font.name("Subtype"), "Type3");
  EXPECT_EQ(font.name("Name"), "QvJapanese");
  EXPECT_EQ(font.int_value("FirstChar"), 1);
  EXPECT_EQ(font.int_value("LastChar"), 3);
  const Dict* procs = font.get("CharProcs")->as_dict();
  ASSERT_NE(procs, nullptr);
  EXPECT_TRUE(procs->contains("g01") && procs->contains("g02") && procs->contains("g03"));
  EXPECT_EQ(procs->size(), 3u);
  const auto runs = type3_encode(*built, "あいあう");
  ASSERT_TRUE(runs);
  ASSERT_EQ(runs->size(), 1u);
  EXPECT_EQ(runs->front().first, "QvJp");
  // Building this string from a plain literal works only because no code is 0; a zero byte would
  // cut it short.
  EXPECT_EQ(runs->front().second, std::string("\x01\x02\x01\x03"));
  // か was not in the text the font was built from, so it has no code. The whole encoding fails
  // rather than dropping that character.
  EXPECT_FALSE(type3_encode(*built, "あか"));
  EXPECT_EQ(type3_encode(*built, "")->size(), 0u);
  // The text reads back through the font's ToUnicode map.
  const std::string cmap = stream_text(doc, font.get("ToUnicode"));
  // Codes are single bytes written as two hex digits, and their targets are four-digit UTF-16
  // units. The count before `beginbfchar` has to match the entries that follow.
  EXPECT_NE(cmap.find("3 beginbfchar\n<01> <3042>\n<02> <3044>\n<03> <3046>\nendbfchar"),
            std::string::npos)
      << cmap;
}

TEST(EditFallbackFonts, NamesSkipThoseTakenAndSplitAfter240Glyphs) {
  ASSERT_NE(japanese_face(), nullptr);
  auto doc = folvex_cos::document::Document::new_empty();
  Dict fonts;
  // The values are plain integers, not fonts: a name counts as taken as soon as its key is
  // present.
  fonts.set("QvJp", Object(1));
  fonts.set("QvJp1", Object(2));
  std::u32string text;
  // 241 different characters, U+4E00 to U+4EF0: the first font fills up with 240 and exactly one
  // is left for the second.
  for (char32_t c = 0x4E00; c < 0x4E00 + 241; ++c) text.push_back(c);
  const std::string utf8 = folvex_cos::utf8::encode(text);
  auto built = type3_font(doc, fonts, utf8);
  ASSERT_TRUE(built) << built.error().message();
  EXPECT_EQ(built->names, (std::vector<std::string>{"QvJp2", "QvJp3"}));
  const Dict& first = font_at(fonts, "QvJp2");
  EXPECT_EQ(first.int_value("LastChar"), 240);
  // Glyph names carry the code in two uppercase hex digits, so code 240 is gF0.
  EXPECT_TRUE(first.get("CharProcs")->as_dict()->contains("gF0"));
  EXPECT_EQ(font_at(fonts, "QvJp3").int_value("LastChar"), 1);
  // The pair holds the index into `names` and the code within that font. U+4EF0 is the 241st
  // character, so it is in font 1 (QvJp3), where codes start again at 1.
  EXPECT_EQ(built->codes.at(0x4E00 + 240), (std::pair<std::size_t, std::uint8_t>{1, 1}));
  // The runs switch where the text moves between the two fonts.
  const std::string mixed = folvex_cos::utf8::encode(std::u32string{0x4E00 + 240, 0x4E00, 0x4E01});
  // Runs follow the order of the text, not of the fonts, so QvJp3 comes out first here. The two
  // neighbours from QvJp2 are joined into one run.
  const auto runs = type3_encode(*built, mixed);
  ASSERT_TRUE(runs);
  ASSERT_EQ(runs->size(), 2u);
  EXPECT_EQ((*runs)[0], (std::pair<std::string, std::string>{"QvJp3", "\x01"}));
  EXPECT_EQ((*runs)[1], (std::pair<std::string, std::string>{"QvJp2", "\x01\x02"}));
}

TEST(EditFallbackFonts, GlyphsOfSpacesCyrillicAndAstralCharacters) {
  ASSERT_NE(japanese_face(), nullptr);
  auto doc = folvex_cos::document::Document::new_empty();
  Dict fonts;
  // Codes in text order: the space is 1, Ж is 2, A is 3 and U+20B9F is 4. For the last one's
  // surrogates, 0x20B9F - 0x10000 = 0x10B9F; its top ten bits, 0x42, give D842 and its low ten,
  // 0x39F, give DF9F.
  auto built = type3_font(doc, fonts, " ЖA\U00020B9F");
  ASSERT_TRUE(built) << built.error().message();
  const Dict& font = font_at(fonts, "QvJp");
  const Dict& procs = *font.get("CharProcs")->as_dict();
  // The space has no contours: its box is zeros, then the fill.
  const std::string space = stream_text(doc, procs.get("g01"));
  // The `d1` operands are the advance, a vertical advance of 0 and the four box numbers. Only the
  // last five are checked, which leaves the width of the space open.
  EXPECT_TRUE(space.ends_with(" 0 0 0 0 0 d1\nf\n")) << space;
  // Ж is fitted to its ink with 0.05 em a side (the face's own advance is not used); A keeps
  // the face's advance.
  const auto zhe = folvex_fonts::script::japanese_glyph_from(*japanese_face(), U'Ж');
  const auto a = folvex_fonts::script::japanese_glyph_from(*japanese_face(), U'A');
  ASSERT_TRUE(zhe && a);
  ASSERT_EQ(built->widths.size(), 4u);
  // `widths` is in code order and counts in ems, so index 1 is Ж. The added 0.1 is the 0.05 margin
  // taken twice.
  EXPECT_NEAR(built->widths[1].second, zhe->max_x - zhe->min_x + 0.1, 1e-12);
  EXPECT_DOUBLE_EQ(built->widths[2].second, a->advance);
  const auto* widths = font.get("Widths")->as_array();
  // The font's Widths array holds thousandths of an em rounded to whole numbers, while
  // `built->widths` keeps the exact advance.
  EXPECT_EQ((*widths)[2], Object(std::round(a->advance * 1000)));
  const std::string zhe_proc = stream_text(doc, procs.get("g02"));
  // After the width come the vertical advance 0 and the box's left edge, 50: the 0.05 em margin in
  // thousandths. The ink is therefore shifted to start there, wherever the face had placed it.
  EXPECT_TRUE(zhe_proc.starts_with(folvex_edit::text::pdf_num((zhe->max_x - zhe->min_x + 0.1) * 1000) +
                                   " 0 50 "))
      << zhe_proc;
  // A character beyond U+FFFF maps to its surrogate pair.
  EXPECT_NE(stream_text(doc, font.get("ToUnicode")).find("<04> <D842DF9F>"), std::string::npos);
}

TEST(EditFallbackFonts, RefusalsComeBeforeAnythingIsAdded) {
  auto doc = folvex_cos::document::Document::new_empty();
  // Taken before the first call, so that an object added by any refused call shows up in the
  // comparisons below.
  const auto objects = doc.object_numbers();
  Dict fonts;
  const std::span<const folvex_fonts::quarn::QuarnFont> none;
  // Both reasons to refuse apply here, the empty text and the lack of a face. The message shows
  // that the text is checked first.
  const auto empty = type3_font(doc, fonts, "", none);
  ASSERT_FALSE(empty);
  EXPECT_EQ(empty.error().message(), "replacement text is empty");
  const auto no_face = type3_font(doc, fonts, "日本", none);
  ASSERT_FALSE(no_face);
  EXPECT_EQ(no_face.error().message(),
            "this text needs Folvex's Japanese fallback font, which this build doesn't include "
            "(official releases do; to build it in, set QUARN_FONTS_DIR to a quarn-fonts "
            "checkout)");
  EXPECT_EQ(no_face.error(), folvex_edit::text::no_japanese_font());
  EXPECT_TRUE(fonts.empty());
  EXPECT_EQ(doc.object_numbers(), objects);
  // A condition rather than an assertion, because only this last part needs the real face.
  if (japanese_face() != nullptr) {
    // A private-use character the face lacks, after one it has: nothing is written.
    const auto missing = type3_font(doc, fonts, "日\U000F0000");
    ASSERT_FALSE(missing);
    EXPECT_EQ(missing.error().message(), "no fallback font has a glyph for U+F0000");
    EXPECT_TRUE(fonts.empty());
    EXPECT_EQ(doc.object_numbers(), objects);
  }
}

TEST(EditFallbackFonts, OnlyTheJapaneseFaceDrawsDocumentText) {
  // The build's other faces (typed signatures, the interface) are never chosen, even when the
  // text's characters are all theirs.
  ASSERT_NE(japanese_face(), nullptr);
  auto doc = folvex_cos::document::Document::new_empty();
  Dict fonts;
  auto built = type3_font(doc, fonts, "ab");
  ASSERT_TRUE(built);
  EXPECT_EQ(built->family, "NotoSansCJK");
}

TEST(EditFallbackFonts, WhichTextNeedsTheFallback) {
  // Being outside ASCII is not enough to need the fallback: é, the en dash and € all have codes in
  // WinAnsiEncoding.
  EXPECT_FALSE(folvex_edit::text::needs_type3("café – 10 €"));
  EXPECT_TRUE(folvex_edit::text::needs_type3("日本"));
  EXPECT_FALSE(folvex_edit::text::needs_type3("\t"));
  // Empty text needs no fallback, although `type3_font` refuses it when asked to build one.
  EXPECT_FALSE(folvex_edit::text::needs_type3(""));
}

TEST(EditNumbers, GlyphProcedureAndContentNumberRules) {
  struct Case {
    double value;
    const char* pdf;
  };
  // At most four decimals, with trailing zeros dropped and never an exponent, which PDF numbers do
  // not allow. The sign outlives rounding, so -0.00001 becomes "-0"; `folvex_edit::n` differs,
  // writing "0" for -0.0004.
  const Case glyph_numbers[] = {{1000, "1000"},    {-300, "-300"},  {-0.0, "-0"},
                                {123.456789, "123.4568"}, {0.5, "0.5"}, {1.25, "1.25"},
                                {0.00001, "0"},    {-0.00001, "-0"}, {0.00005, "0.0001"},
                                {2.5e15, "2500000000000000"}};
  for (const Case& c : glyph_numbers) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(folvex_edit::text::pdf_num(c.value), c.pdf);
  }
  using folvex_edit::text::number;
  EXPECT_EQ(number(12), Object(12));
  EXPECT_EQ(number(-3), Object(-3));
  EXPECT_EQ(number(1.23456), Object(1.2346));
  // In ten-thousandths this is -10000.5, which rounds to -10001.
  EXPECT_EQ(number(-1.00005), Object(-1.0001));  // halves away from zero
  EXPECT_EQ(number(2.5e15), Object(2.5e15));      // whole, but too large for an integer
  EXPECT_EQ(number(0.1).kind(), Object::Kind::Real);
}

TEST(EditNumbers, SourceFamilies) {
  using folvex_edit::added::Family;
  struct Case {
    const char* name;
    Family family;
  };
  // DejaVuSansMono contains both Sans and Mono, and the fixed pitch decides. A subset prefix such
  // as ABCDEF+ does not get in the way, and an empty name falls back to Helvetica.
  const Case cases[] = {{"CourierNewPSMT", Family::Courier}, {"DejaVuSansMono", Family::Courier},
                        {"Arial", Family::Helvetica},        {"NotoSansCJK", Family::Helvetica},
                        {"Georgia-Bold", Family::Times},     {"MS-Mincho", Family::Times},
                        {"LiberationSerif", Family::Times},  {"ABCDEF+DejaVuSans", Family::Helvetica},
                        {"TimesNewRomanPSMT", Family::Times}, {"", Family::Helvetica}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(folvex_edit::text::source_family(c.name), c.family);
  }
  // The flags are bold, then italic. The standard names are irregular: plain Times is Times-Roman,
  // and Helvetica slants as Oblique.
  EXPECT_EQ(folvex_edit::added::base_font(Family::Courier, true, false), "Courier-Bold");
  EXPECT_EQ(folvex_edit::added::base_font(Family::Times, false, false), "Times-Roman");
  EXPECT_EQ(folvex_edit::added::base_font(Family::Helvetica, true, true), "Helvetica-BoldOblique");
}

}  // namespace
}  // namespace fallback_fonts_test
