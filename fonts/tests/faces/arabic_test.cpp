// Arabic shaping, coverage and glyphs with the built-in Arabic face, checked against hb-shape run
// on the same face bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "folvex/fonts/arabic.h"
#include "folvex/fonts/quarn.h"
#include "folvex/platform/fontfile.h"
#include "folvex/testing/testing.h"

namespace {

using folvex_fonts::arabic::ShapedCluster;
using folvex_fonts::script::OutlineFailure;
using folvex_platform::fontfile::Face;

// Records a failure when the face is missing but still returns a font, as callers need a
// reference. The empty one is static so that the reference stays valid.
const folvex_fonts::quarn::QuarnFont& arabic_font() {
  const auto* font = folvex_fonts::quarn::face_with_role(folvex_fonts::quarn::FaceRole::Arabic);
  if (font == nullptr) {
    ADD_FAILURE() << "this build has no Arabic face; scripts/install-deps installs one";
    static const folvex_fonts::quarn::QuarnFont none{};
    return none;
  }
  return *font;
}

// One glyph as hb-shape reports it, with offsets and advance in font units; the shaper under test
// gives ems.
struct HbGlyph {
  std::uint32_t glyph = 0;
  std::uint32_t cluster = 0;
  int dx = 0, dy = 0, ax = 0;
};

// hb-shape's glyph ids, byte-offset clusters and positions for the same face bytes.
std::vector<HbGlyph> hb_shape(const std::string& text, bool right_to_left) {
  // Static, so the face is written to disk by the first call and reused by later ones.
  static folvex_testing::TempDir dir;
  const auto path = dir / "arabic-face.ttf";
  if (!std::filesystem::exists(path)) {
    const auto bytes = arabic_font().bytes();
    folvex_testing::write_file(path, std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
  }
  if (!folvex_testing::require_tool("hb-shape")) return {};
  // Glyph names are turned off because the parser below reads numeric ids. The direction and
  // script are fixed rather than guessed from the text, so "ffi" is shaped as Arabic script too.
  const auto r = folvex_testing::run_tool(
      {"hb-shape", right_to_left ? "--direction=rtl" : "--direction=ltr", "--script=arab",
       "--no-glyph-names", "--utf8-clusters", "--font-file=" + path.string(), text});
  EXPECT_EQ(r.exit_code, 0) << r.output;
  // Items "glyph=cluster[@dx,dy]+advance", separated by '|', within brackets.
  std::vector<HbGlyph> out;
  // Only the first output line is parsed, and the brackets are cut off once both are known to be
  // there.
  std::string line = r.output.substr(0, r.output.find('\n'));
  if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
    line = line.substr(1, line.size() - 2);
    for (std::size_t start = 0; start < line.size();) {
      // For the last item find returns npos, which min turns into the end of the line; start then
      // passes the end and the loop stops.
      const std::size_t end = std::min(line.find('|', start), line.size());
      const std::string it = line.substr(start, end - start);
      HbGlyph g;
      int used = 0;
      unsigned long glyph = 0, cluster = 0;
      // sscanf does not count %n, so 2 means both numbers were read. For "5=0@10,-3+600", used is
      // 3, the offset part moves rest on by 6, and "+600" gives the advance.
      if (std::sscanf(it.c_str(), "%lu=%lu%n", &glyph, &cluster, &used) == 2) {
        g.glyph = static_cast<std::uint32_t>(glyph);
        g.cluster = static_cast<std::uint32_t>(cluster);
        const char* rest = it.c_str() + used;
        int more = 0;
        // The offset is optional: without it dx and dy stay 0 and rest does not move.
        if (*rest == '@' && std::sscanf(rest, "@%d,%d%n", &g.dx, &g.dy, &more) == 2) rest += more;
        if (std::sscanf(rest, "+%d", &g.ax) == 1) out.push_back(g);
      }
      start = end + 1;
    }
  }
  // Catches output the parser could not read, which would otherwise look like a text without
  // glyphs.
  EXPECT_FALSE(out.empty() && !text.empty()) << "no glyphs in: " << r.output;
  return out;
}

double units_per_em() {
  const auto face = Face::open(arabic_font().bytes());
  // Falls back to 1.0 when the face does not open, so that callers do not divide by zero.
  return face ? face->units_per_em() : 1.0;
}

// Uses hb-shape as the reference for glyph ids, positions, total advance and the number of
// clusters, in both directions and with marks and a ligature.
TEST(ShapeArabic, MatchesHbShapeGlyphsClustersAndPositions) {
  struct Case {
    const char* text;
    bool right_to_left;
  };
  const Case cases[] = {
      {"مرحبا", true},
      {"مرحبا", false},
      {"مرحبا بالعالم", true},
      {"السلام عليكم ورحمة الله وبركاته", true},
      {"بِسْمِ اللَّهِ الرَّحْمَنِ الرَّحِيمِ", true},  // marks: offsets and shared clusters
      {"لا إله إلا الله", true},
      {"١٢٣ كتاب", true},
      {"ffi", false},  // a ligature of two characters
  };
  const double upem = units_per_em();
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.text << (c.right_to_left ? " rtl" : " ltr"));
    const std::string text = c.text;
    const auto want = hb_shape(text, c.right_to_left);
    const auto got = folvex_fonts::arabic::shape_arabic(text, c.right_to_left);
    ASSERT_TRUE(got);

    // Flatten our clusters back into glyphs with pen positions.
    struct Placed {
      std::uint32_t glyph;
      double x, y;
    };
    std::vector<Placed> ours;
    double origin = 0;
    for (const ShapedCluster& cl : *got) {
      // Glyph offsets count from the start of their cluster, so the origin moves on only after the
      // cluster's last glyph.
      for (const auto& g : cl.glyphs) ours.push_back({g.glyph, origin + g.x, g.y});
      origin += cl.advance;
    }
    // Must hold before the loop, which indexes both lists with one counter.
    ASSERT_EQ(ours.size(), want.size());
    double pen = 0;
    std::size_t clusters = 0;
    for (std::size_t i = 0; i < want.size(); ++i) {
      SCOPED_TRACE(i);
      EXPECT_EQ(ours[i].glyph, want[i].glyph);
      // The pen is summed in whole font units and divided last, so the tolerance has to absorb
      // just the rounding of our own sums.
      EXPECT_NEAR(ours[i].x, (pen + want[i].dx) / upem, 1e-9);
      EXPECT_NEAR(ours[i].y, want[i].dy / upem, 1e-9);
      pen += want[i].ax;
      // Glyphs of one cluster are adjacent, so a change of value starts a new one: 4, 4, 2, 0
      // counts three.
      if (i == 0 || want[i].cluster != want[i - 1].cluster) ++clusters;
    }
    EXPECT_NEAR(origin, pen / upem, 1e-9);
    EXPECT_EQ(got->size(), clusters);

    // Every character belongs to exactly one cluster: in visual order the texts are the input
    // backwards (right to left) or forwards.
    std::string joined;
    for (const ShapedCluster& cl : *got) {
      // Right-to-left clusters come leftmost first, which is the end of the text, so each is put
      // in front of those before it.
      joined = c.right_to_left ? cl.text + joined : joined + cl.text;
    }
    EXPECT_EQ(joined, text);
  }
}

// Fixes the texts and glyph counts by hand, so it needs no external tool. Clusters are compared in
// output order, and a cluster may hold more characters than glyphs or the reverse.
TEST(ShapeArabic, ClusterTextHoldsEveryCharacterItStandsFor) {
  struct Case {
    const char* text;
    bool right_to_left;
    std::vector<std::string> texts;  // per cluster, in output order
    std::vector<std::size_t> glyphs;
  };
  const Case cases[] = {
      {"ffi", false, {"ff", "i"}, {1, 1}},  // one glyph for two characters
      {"بَ", true, {"بَ"}, {2}},              // a letter and its mark: two glyphs, one cluster
      {"لا", true, {"ا", "ل"}, {1, 1}},     // visual order: the alef is leftmost
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto got = folvex_fonts::arabic::shape_arabic(c.text, c.right_to_left);
    ASSERT_TRUE(got);
    std::vector<std::string> texts;
    std::vector<std::size_t> glyphs;
    for (const auto& cl : *got) {
      texts.push_back(cl.text);
      glyphs.push_back(cl.glyphs.size());
    }
    EXPECT_EQ(texts, c.texts);
    EXPECT_EQ(glyphs, c.glyphs);
  }
}

// A single uncovered character makes shaping fail as a whole instead of returning the part that
// could be shaped.
TEST(ShapeArabic, ACharacterTheFaceLacksSpoilsTheWholeText) {
  const std::string text = "مرحبا ẞ";  // U+1E9E, a Latin capital the face does not cover
  bool hb_gives_notdef = false;
  // Glyph 0 is the font's missing-glyph entry. Seeing it in the reference output proves that the
  // face really lacks the character, so the failure expected below has the intended cause.
  for (const auto& g : hb_shape(text, true)) hb_gives_notdef |= g.glyph == 0;
  ASSERT_TRUE(hb_gives_notdef) << "the face covers U+1E9E; pick another character";
  EXPECT_FALSE(folvex_fonts::arabic::arabic_has(U'\u1E9E'));
  const auto got = folvex_fonts::arabic::shape_arabic(text, true);
  ASSERT_FALSE(got);
  EXPECT_EQ(got.error(), OutlineFailure::Unusable);
}

// Empty input is a success with an empty list, not an error.
TEST(ShapeArabic, EmptyTextGivesNoClusters) {
  const auto got = folvex_fonts::arabic::shape_arabic("", true);
  ASSERT_TRUE(got);
  EXPECT_TRUE(got->empty());
}

// Takes the face's own character map as the measure, where index 0 means no glyph. The two fixed
// expectations at the end make sure that both answers occur.
TEST(ArabicHas, FollowsTheFaceCoverage) {
  const auto face = Face::open(arabic_font().bytes());
  ASSERT_TRUE(face);
  // Mixes Arabic letters, a vowel mark and an Arabic digit with Latin, Cyrillic and Chinese
  // characters.
  for (const char32_t c : {U'\u0645', U'\u0631', U'\u062D', U'\u0628', U'\u0627', U'\u064E',
                           U'\u0661', U'A', U'\u1E9E', U'\u0416', U'\u65E5'}) {
    SCOPED_TRACE(static_cast<unsigned>(c));
    EXPECT_EQ(folvex_fonts::arabic::arabic_has(c), face->glyph_index(c) != 0);
  }
  EXPECT_TRUE(folvex_fonts::arabic::arabic_has(U'\u0645'));
  EXPECT_FALSE(folvex_fonts::arabic::arabic_has(U'\u0416'));
}

TEST(ArabicGlyph, LettersAndZeroWidthMarksHaveOutlines) {
  const auto shaped = folvex_fonts::arabic::shape_arabic("بَ", true);
  ASSERT_TRUE(shaped);
  ASSERT_EQ(shaped->size(), 1u);
  // The fixed indexes used below depend on this count.
  ASSERT_EQ((*shaped)[0].glyphs.size(), 2u);
  const auto face = Face::open(arabic_font().bytes());
  ASSERT_TRUE(face);
  for (const auto& g : (*shaped)[0].glyphs) {
    SCOPED_TRACE(g.glyph);
    const auto out = folvex_fonts::arabic::arabic_glyph(g.glyph);
    ASSERT_TRUE(out);
    EXPECT_FALSE(out->contours.empty());
    // The outline's advance is in ems and the face's in font units. A missing advance becomes -1,
    // a negative expectation that a zero or positive advance cannot match.
    EXPECT_DOUBLE_EQ(out->advance, face->advance(g.glyph).value_or(-1) / units_per_em());
    // The bounds must enclose an area, also for the mark whose advance is zero.
    EXPECT_LT(out->min_x, out->max_x);
    EXPECT_LT(out->min_y, out->max_y);
  }
  // The mark (drawn first, over the letter) is zero-width.
  EXPECT_EQ(folvex_fonts::arabic::arabic_glyph((*shaped)[0].glyphs[0].glyph)->advance, 0);
}

// Valid ids run from 0 to count - 1, so this checks the last valid one, the first two past the end
// and the largest 32-bit value.
TEST(ArabicGlyph, GlyphIdsBeyondTheFaceAreUnusable) {
  const auto face = Face::open(arabic_font().bytes());
  ASSERT_TRUE(face);
  const std::uint32_t count = face->glyph_count();
  EXPECT_TRUE(folvex_fonts::arabic::arabic_glyph(count - 1).has_value());
  for (const std::uint32_t id : {count, count + 1, 0xFFFFFFFFu}) {
    const auto out = folvex_fonts::arabic::arabic_glyph(id);
    ASSERT_FALSE(out);
    EXPECT_EQ(out.error(), OutlineFailure::Unusable);
  }
}

}  // namespace
