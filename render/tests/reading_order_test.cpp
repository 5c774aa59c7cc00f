// Reading order on glyphs laid out by hand: duplicates, word breaks, scripts, columns, the four
// directions, rotated labels and line numbers; and the indexed merging of line pieces against
// the plain restart-from-the-start merging it replaces.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "folvex/render/text/text.h"
#include "folvex/render/text/text_query.h"

namespace folvex_render::text {
namespace {

// A glyph of em size s and width w whose baseline starts at (x, y) in view coordinates and runs
// along d; its ascent points a quarter turn counter-clockwise from d as seen on the page.
CapturedGlyph glyph_at(double x, double y, double w, double s, const std::string &text,
                       double dx = 1, double dy = 0) {
  const double ux = dy, uy = -dx; // the glyph's up direction in view coordinates
  auto at = [&](double along, double up) {
    return Point{static_cast<float>(x + dx * along + ux * up),
                 static_cast<float>(y + dy * along + uy * up)};
  };
  CapturedGlyph g;
  g.glyph.text = text;
  g.glyph.quad = {at(0, -0.2 * s), at(w, -0.2 * s), at(w, 0.8 * s), at(0, 0.8 * s)};
  Rect r{INFINITY, INFINITY, -INFINITY, -INFINITY};
  for (const Point &p : g.glyph.quad)
    r = Rect{std::min(r.x0, p.x), std::min(r.y0, p.y), std::max(r.x1, p.x), std::max(r.y1, p.y)};
  g.glyph.rect = r;
  g.dir_x = dx;
  g.dir_y = dy;
  g.glyph.dir = {static_cast<float>(dx), static_cast<float>(dy)};
  if (std::fabs(dx) >= std::fabs(dy)) {
    g.direction_class = dx >= 0 ? 0 : 2;
  } else {
    g.direction_class = dy > 0 ? 1 : 3;
  }
  return g;
}

// A word of one-character glyphs, each `advance` wide, then the pen position after it.
double word(std::vector<CapturedGlyph> &out, double x, double y, const std::u32string &text,
            double advance = 6, double s = 10, double dx = 1, double dy = 0) {
  for (char32_t c : text) {
    std::string utf8;
    if (c < 0x80) {
      utf8.push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      utf8 += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
    } else {
      utf8 += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
               static_cast<char>(0x80 | (c & 0x3F))};
    }
    out.push_back(glyph_at(x, y, advance, s, utf8, dx, dy));
    x += advance * dx;
    y += advance * dy;
  }
  return x;
}

std::string read(const std::vector<CapturedGlyph> &glyphs, double w = 612, double h = 792) {
  PageText t = arrange(glyphs, w, h);
  EXPECT_EQ(t.glyphs.size(), t.lines.size());
  EXPECT_EQ(t.glyphs.size(), t.breaks.size());
  return text_of(t, 0, t.glyphs.size());
}

TEST(ReadingOrderTest, PagesReadAsPeopleReadThem) {
  struct Case {
    std::string name;
    std::vector<CapturedGlyph> glyphs;
    std::string text;
  };
  std::vector<Case> cases;
  {
    Case c{"two columns with level tops: the left column first",
           {},
           "left one\nleft two\nright one\nright two"};
    for (int i = 0; i < 2; ++i) {
      const double y = 100 + 12 * i;
      word(c.glyphs, word(c.glyphs, 72, y, U"left") + 6, y, i ? U"two" : U"one");
    }
    for (int i = 0; i < 2; ++i) {
      const double y = 98 + 12 * i; // starts a little higher
      word(c.glyphs, word(c.glyphs, 200, y, U"right") + 6, y, i ? U"two" : U"one");
    }
    cases.push_back(std::move(c));
  }
  {
    Case c{"fill and stroke glyph by glyph, fake bold by run, doubled letters", {}, "all ball"};
    for (auto [x, t] : {std::pair{72.0, "a"}, {78.0, "l"}, {84.0, "l"}}) {
      c.glyphs.push_back(glyph_at(x, 100, 6, 10, t));
      c.glyphs.push_back(glyph_at(x, 100, 6, 10, t)); // stroked copy
    }
    word(c.glyphs, 96, 100, U"ball");
    word(c.glyphs, 96.5, 100, U"ball"); // fake bold, offset less than a fifth of the height
    cases.push_back(std::move(c));
  }
  {
    // Letters 1.5 wide on a height of 10, closer than a fifth of the height: each equal
    // neighbour stands a whole width on and is a letter; a copy a fifth of a width on is not.
    Case c{"condensed doubled letters, one word painted twice", {}, "sell all"};
    const double x = word(c.glyphs, 72, 100, U"sell", 1.5);
    word(c.glyphs, x + 4, 100, U"all", 1.5);
    word(c.glyphs, x + 4.3, 100, U"all", 1.5);
    cases.push_back(std::move(c));
  }
  {
    // A glyph too far out for a grid cell: every glyph is looked for without the plain grid, and
    // re-paintings are still dropped, the far one's too.
    Case c{"re-paintings beside a glyph too far out for a cell", {}, "ab\nz"};
    for (int copy = 0; copy < 2; ++copy) {
      word(c.glyphs, 72, 100, U"ab");
      c.glyphs.push_back(glyph_at(1e20, 100, 6, 10, "z"));
    }
    cases.push_back(std::move(c));
  }
  {
    Case c{"justified gaps break, letter spacing does not", {}, "spaced out words"};
    double x = word(c.glyphs, 72, 100, U"spaced", 7); // 1 point of letter spacing
    x = word(c.glyphs, x + 4, 100, U"out", 7);
    word(c.glyphs, x + 4, 100, U"words", 7);
    cases.push_back(std::move(c));
  }
  {
    Case c{"own space glyphs get no extra break", {}, "a b"};
    word(c.glyphs, 72, 100, U"a b", 6);
    c.glyphs[1].glyph.rect.x1 += 3; // a wide space still gives one
    cases.push_back(std::move(c));
  }
  {
    // Boxes 3 wide from a narrow stand-in face, the pen moving 7 by the document's widths: only
    // the gap past the pen's reach (5 before "x") parts words.
    Case c{"a box falling short of its pen's advance opens no gap", {}, "narrow x"};
    for (int i = 0; i < 6; ++i) {
      c.glyphs.push_back(glyph_at(72 + 7 * i, 100, 3, 10, std::string(1, "narrow"[i])));
      c.glyphs.back().reach = 4;
    }
    c.glyphs.push_back(glyph_at(72 + 7 * 6 + 5, 100, 3, 10, "x"));
    cases.push_back(std::move(c));
  }
  {
    // Rows whose every gap is alike: even gaps of a quarter of the height are cells apart, of a
    // twentieth letter spacing.
    Case c{"one-glyph cells set apart, letters spaced a little kept", {}, "1 2 3\nabc"};
    word(c.glyphs, 72, 100, U"1", 6);
    word(c.glyphs, 80.5, 100, U"2", 6);
    word(c.glyphs, 89, 100, U"3", 6);
    word(c.glyphs, 72, 120, U"a", 6);
    word(c.glyphs, 78.5, 120, U"b", 6);
    word(c.glyphs, 85, 120, U"c", 6);
    cases.push_back(std::move(c));
  }
  {
    Case c{"CJK: 0.3 line heights apart no break, 0.6 apart a break", {}, "\u65E5\u672C \u8A9E"};
    c.glyphs.push_back(glyph_at(72, 100, 10, 10, "\u65E5"));
    c.glyphs.push_back(glyph_at(85, 100, 10, 10, "\u672C"));
    c.glyphs.push_back(glyph_at(101, 100, 10, 10, "\u8A9E"));
    cases.push_back(std::move(c));
  }
  {
    Case c{"Thai breaks only at 0.6 line heights", {}, "\u0E01\u0E02 \u0E03"};
    c.glyphs.push_back(glyph_at(72, 100, 6, 10, "\u0E01"));
    c.glyphs.push_back(glyph_at(82, 100, 6, 10, "\u0E02")); // 4 apart: above the threshold
    c.glyphs.push_back(glyph_at(95, 100, 6, 10, "\u0E03")); // 7 apart
    cases.push_back(std::move(c));
  }
  {
    // A Thai tone mark and a Meetei Mayek vowel sign set apart from their letters.
    Case c{"combining marks never start a word", {},
           "\u0E01\u0E02\u0E03\u0E48 \uABC0\uABC1\uABC2\uABE3"};
    const std::pair<float, const char *> painted[] = {
        {72, "\u0E01"}, {78, "\u0E02"}, {84, "\u0E03"}, {97, "\u0E48"},     // 7 apart
        {123, "\uABC0"}, {129, "\uABC1"}, {135, "\uABC2"}, {145, "\uABE3"}}; // 4 apart
    for (const auto &[x, text] : painted)
      c.glyphs.push_back(glyph_at(x, 100, 6, 10, text));
    cases.push_back(std::move(c));
  }
  {
    Case c{"Hebrew in visual order reads in logical order, Latin keeps its order", {}, ""};
    c.text = "ok \u05D0\u05D1 \u05D2\u05D3";
    double x = word(c.glyphs, 72, 100, U"ok");
    x = word(c.glyphs, x + 4, 100, U"\u05D3\u05D2 \u05D1\u05D0"); // painted left to right
    cases.push_back(std::move(c));
  }
  {
    Case c{"turned clockwise: top to bottom, rightmost line first", {}, "first\nsecond"};
    word(c.glyphs, 300, 100, U"first", 6, 10, 0, 1);
    word(c.glyphs, 288, 100, U"second", 6, 10, 0, 1);
    cases.push_back(std::move(c));
  }
  {
    Case c{"upside down: right to left, bottom line first", {}, "first\nsecond"};
    word(c.glyphs, 300, 500, U"first", 6, 10, -1, 0);
    word(c.glyphs, 300, 488, U"second", 6, 10, -1, 0);
    cases.push_back(std::move(c));
  }
  {
    Case c{"a label at 30 degrees sits where its first glyph would be read", {}, ""};
    c.text = "one\ntwo\nlabel\nthree";
    word(c.glyphs, 72, 100, U"one");
    word(c.glyphs, 72, 200, U"two");
    word(c.glyphs, 72, 400, U"three");
    word(c.glyphs, 300, 300, U"label", 6, 10, std::cos(M_PI / 6), -std::sin(M_PI / 6));
    cases.push_back(std::move(c));
  }
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(read(c.glyphs), c.text);
  }
}

TEST(ReadingOrderTest, SpecialFlowsContinueTheLineNumbers) {
  std::vector<CapturedGlyph> g;
  word(g, 72, 100, U"one");
  word(g, 72, 112, U"two");
  word(g, 72, 124, U"three");
  // a rotated label of two lines below all of them
  const double c = std::cos(M_PI / 6), s = -std::sin(M_PI / 6);
  word(g, 100, 400, U"up", 6, 10, c, s);
  word(g, 100 + 12 * -s, 400 + 12 * c, U"down", 6, 10, c, s);
  PageText t = arrange(g, 612, 792);
  std::vector<std::uint32_t> want = {0, 0, 0, 1, 1, 1, 2, 2, 2, 2, 2, 3, 3, 4, 4, 4, 4};
  EXPECT_EQ(t.lines, want);
  EXPECT_EQ(text_of(t, 0, t.glyphs.size()), "one\ntwo\nthree\nup\ndown");
}

TEST(ReadingOrderTest, ArrangeFlowSkipsIndicesPastTheList) {
  std::vector<CapturedGlyph> g;
  word(g, 72, 100, U"ab");
  const std::vector<std::size_t> indices = {0, 7, 1};
  const std::vector<Rect> boxes = {g[0].glyph.rect, Rect{0, 0, 1, 1}, g[1].glyph.rect};
  Flow f = arrange_flow(g, indices, boxes);
  EXPECT_EQ(f.glyphs, (std::vector<std::size_t>{0, 1}));
  EXPECT_EQ(f.top, g[0].glyph.rect.y0);
  EXPECT_TRUE(std::isinf(arrange_flow(g, {}, {}).top));
}

// The merging as first described: join the first fitting pair and scan again from the start.
std::vector<Seg> merge_by_rescanning(std::vector<Seg> s) {
  auto centre = [](const Seg &a) { return (a.box.y0 + a.box.y1) / 2; };
  for (bool merged = true; merged;) {
    merged = false;
    for (std::size_t a = 0; a < s.size() && !merged; ++a) {
      for (std::size_t b = 0; b < s.size() && !merged; ++b) {
        if (a == b)
          continue;
        const float hmin = std::min(s[a].height, s[b].height);
        if (std::fabs(centre(s[a]) - centre(s[b])) < 0.3f * hmin &&
            std::fabs(s[a].height / s[b].height - 1) < 0.35f &&
            std::max(s[b].box.x0 - s[a].box.x1, s[a].box.x0 - s[b].box.x1) < 1.2f * hmin) {
          s[a].positions.insert(s[a].positions.end(), s[b].positions.begin(), s[b].positions.end());
          s[a].box = Rect{std::min(s[a].box.x0, s[b].box.x0), std::min(s[a].box.y0, s[b].box.y0),
                          std::max(s[a].box.x1, s[b].box.x1), std::max(s[a].box.y1, s[b].box.y1)};
          s[a].height = std::max(s[a].height, s[b].height);
          s.erase(s.begin() + static_cast<std::ptrdiff_t>(b));
          merged = true;
        }
      }
    }
  }
  return s;
}

TEST(ReadingOrderTest, IndexedMergingEqualsRescanningMerging) {
  struct Case {
    unsigned seed;
    std::size_t pieces;
    float spread_x, spread_y; // small spreads make long cascades of merges
    float min_h, max_h;       // mixed heights exercise the one-sided height test
  };
  const Case cases[] = {{1, 300, 200, 40, 8, 12},   {2, 300, 60, 10, 5, 14},
                        {3, 400, 600, 300, 2, 30},  {4, 200, 30, 5, 9, 10},
                        {5, 500, 1000, 60, 10, 10}, {6, 250, 80, 20, 3, 9}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.seed);
    std::mt19937 rng(c.seed);
    std::uniform_real_distribution<float> x(0, c.spread_x), y(0, c.spread_y), h(c.min_h, c.max_h),
        w(0.5f, 20);
    std::vector<Seg> pieces;
    for (std::size_t i = 0; i < c.pieces; ++i) {
      const float x0 = x(rng), y0 = y(rng), height = h(rng);
      pieces.push_back(Seg{{i}, Rect{x0, y0, x0 + w(rng), y0 + height}, height});
    }
    const auto want = merge_by_rescanning(pieces);
    const auto got = merge_pieces(pieces);
    ASSERT_EQ(got.size(), want.size());
    EXPECT_LT(want.size(), pieces.size());
    for (std::size_t i = 0; i < want.size(); ++i) {
      EXPECT_EQ(got[i].positions, want[i].positions) << i;
      EXPECT_EQ(got[i].box.x0, want[i].box.x0);
      EXPECT_EQ(got[i].box.y1, want[i].box.y1);
      EXPECT_EQ(got[i].height, want[i].height);
    }
  }
}

} // namespace
} // namespace folvex_render::text
