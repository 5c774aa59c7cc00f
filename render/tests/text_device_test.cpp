// Glyph capture fed glyph by glyph: glyphs off the shown page are left out only once their box is
// finished, and a list kept from an earlier page is written over without anything of it showing.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <vector>

#include "folvex/render/text/text.h"

namespace folvex_render::text {
namespace {

using folvex_platform::mupdf::Matrix;
using folvex_platform::mupdf::PaintedGlyph;
using folvex_platform::mupdf::PaintedSpan;

// A 12-point glyph half an em wide whose pen starts at (x, y) in view space, its text given or
// none, in a span of its own; turned a quarter when `turned`, and of no size at all when `flat`.
void paint(TextDevice& device, double x, double y, const char32_t* text, bool turned = false,
           bool flat = false) {
  PaintedSpan span;
  const double s = flat ? 0 : 0.012;
  span.glyph_transform = turned ? Matrix{0, s, -s, 0, 0, 0} : Matrix{s, 0, 0, s, 0, 0};
  device.begin_span(span);
  PaintedGlyph g;
  if (text) g.text = text;
  g.advance = 500;
  g.x = x;
  g.y = y;
  device.draw_glyph(g);
}

std::vector<std::string> texts_of(std::span<const CapturedGlyph> glyphs) {
  std::vector<std::string> out;
  for (const CapturedGlyph& g : glyphs) out.push_back(g.glyph.text);
  return out;
}

TEST(TextDevice, GlyphsOffTheShownPageAreLeftOutOnceTheirBoxIsFinished) {
  TextDevice device;
  device.keep_shown(100, 100);
  paint(device, 10, 50, U"a");
  // Past the left edge, ending at -1: joined by a glyph without text that ends on the page.
  paint(device, -7, 50, U"b");
  paint(device, -1, 50, nullptr);
  // Past the right edge, then on the page again, then past the bottom as the page's last glyph.
  paint(device, 120, 50, U"c");
  paint(device, 20, 50, U"d");
  paint(device, 20, 130, U"e");
  const std::vector<CapturedGlyph> kept = device.take();
  EXPECT_EQ(texts_of(kept), (std::vector<std::string>{"a", "b", "d"}));
  ASSERT_EQ(kept.size(), 3u);
  EXPECT_FLOAT_EQ(kept[1].glyph.rect.x0, -7);
  EXPECT_FLOAT_EQ(kept[1].glyph.rect.x1, 5);  // the joined glyph's far edge

  // Without a page, nothing is left out.
  TextDevice every;
  paint(every, 120, 50, U"c");
  paint(every, 20, 130, U"e");
  EXPECT_EQ(texts_of(every.take()), (std::vector<std::string>{"c", "e"}));
}

TEST(TextDevice, AKeptListIsWrittenOverAsAFreshOneIsFilled) {
  // The first page's glyphs: turned, with long texts (held outside the string) and more of them
  // than the second page has.
  TextDevice first(std::vector<CapturedGlyph>{}, 0);
  paint(first, 10, 10, U"a long replacement text", true);
  paint(first, 10, 30, U"another long replacement", true);
  paint(first, 10, 50, U"x", true);
  std::vector<CapturedGlyph> room = first.take();
  ASSERT_EQ(room.size(), 3u);

  // The second page: a glyph of no size (no direction of its own) and a plain one.
  const auto second_page = [](TextDevice& d) {
    paint(d, 40, 40, U"y", false, true);
    paint(d, 60, 40, U"z");
  };
  TextDevice reused(std::move(room), 0);
  second_page(reused);
  TextDevice fresh;
  second_page(fresh);
  const std::vector<CapturedGlyph> got = reused.take(), want = fresh.take();
  ASSERT_EQ(got.size(), want.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(got[i].glyph.text, want[i].glyph.text);
    EXPECT_EQ(got[i].direction_class, want[i].direction_class);
    EXPECT_EQ(got[i].dir_x, want[i].dir_x);
    EXPECT_EQ(got[i].dir_y, want[i].dir_y);
    EXPECT_EQ(got[i].reach, want[i].reach);
    EXPECT_EQ(std::memcmp(&got[i].glyph.rect, &want[i].glyph.rect, sizeof(Rect)), 0);
    EXPECT_EQ(std::memcmp(&got[i].glyph.quad, &want[i].glyph.quad, sizeof got[i].glyph.quad), 0);
    EXPECT_EQ(got[i].glyph.dir.x, want[i].glyph.dir.x);
    EXPECT_EQ(got[i].glyph.dir.y, want[i].glyph.dir.y);
  }
  EXPECT_EQ(want[0].dir_x, 1);  // the glyph of no size keeps the default direction
}

TEST(TextDevice, TellsWhetherEveryGlyphReadsRightward) {
  TextDevice device;
  device.keep_shown(100, 100);
  paint(device, 10, 50, U"a");
  paint(device, 120, 50, U"b", true);  // turned, but off the page
  EXPECT_FALSE(device.all_rightward());  // told from every glyph captured, kept or not
  TextDevice plain;
  paint(plain, 10, 50, U"a");
  paint(plain, 20, 50, U"b", false, true);
  EXPECT_TRUE(plain.all_rightward());
  paint(plain, 30, 50, U"c", true);
  EXPECT_FALSE(plain.all_rightward());
  const std::vector<CapturedGlyph> glyphs = plain.take();
  EXPECT_TRUE(reads_rightward(glyphs[0]));
  EXPECT_FALSE(reads_rightward(glyphs[2]));
}

TEST(TextDevice, EachGlyphTakesTheFactsOfTheSpanItBelongsTo) {
  // A turned span, then an upright one of two glyphs: the second span's facts replace the
  // first's whole, and serve each of its glyphs from the glyph's own origin.
  TextDevice device;
  paint(device, 10, 10, U"t", true);
  PaintedSpan upright;
  upright.glyph_transform = Matrix{0.012, 0, 0, 0.012, 0, 0};
  device.begin_span(upright);
  for (double x : {10.0, 30.0}) {
    PaintedGlyph g;
    g.text = U"u";
    g.advance = 500;
    g.x = x;
    g.y = 50;
    device.draw_glyph(g);
  }
  const std::vector<CapturedGlyph> glyphs = device.take();
  ASSERT_EQ(glyphs.size(), 3u);
  EXPECT_EQ(glyphs[0].direction_class, 1u);
  EXPECT_FLOAT_EQ(glyphs[0].glyph.dir.y, 1);
  for (std::size_t i : {1u, 2u}) {
    SCOPED_TRACE(i);
    const float x = i == 1 ? 10 : 30;
    EXPECT_EQ(glyphs[i].direction_class, 0u);
    EXPECT_EQ(glyphs[i].dir_x, 1);
    EXPECT_EQ(glyphs[i].dir_y, 0);
    EXPECT_FLOAT_EQ(glyphs[i].glyph.rect.x0, x);
    EXPECT_FLOAT_EQ(glyphs[i].glyph.rect.x1, x + 6);
    EXPECT_FLOAT_EQ(glyphs[i].glyph.rect.y0, 50 - 2.4f);
    EXPECT_FLOAT_EQ(glyphs[i].glyph.rect.y1, 50 + 9.6f);
  }
}

TEST(TextDevice, LeavesOutGlyphsWhoseBoxIsNotFiniteOrTooLarge) {
  constexpr double inf = std::numeric_limits<double>::infinity();
  constexpr double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    Matrix glyph_transform;
    double x;
    bool kept;
  } cases[] = {
      {{0.012, 0, 0, 0.012, 0, 0}, 10, true},
      {{inf, 0, 0, 0.012, 0, 0}, 10, false},   // infinite along the line
      {{0.012, 0, 0, inf, 0, 0}, 10, false},   // infinite across it
      {{nan, 0, 0, 0.012, 0, 0}, 10, false},   // NaN along the line
      {{0.012, 0, 0, nan, 0, 0}, 10, false},   // NaN across it
      {{0.012, 0, 0, 0.012, 0, 0}, nan, false},
      {{0.012, 0, 0, 0.012, 0, 0}, inf, false},
      {{30, 0, 0, 0.012, 0, 0}, 10, false},    // 15,000 wide
      {{0.012, 0, 0, 15, 0, 0}, 10, false},    // 15,000 high
      {{19.9, 0, 0, 9.9, 0, 0}, 10, true},     // just inside the limit both ways
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.glyph_transform.a << " " << c.glyph_transform.d << " "
                                    << c.x);
    TextDevice device;
    PaintedSpan span;
    span.glyph_transform = c.glyph_transform;
    device.begin_span(span);
    PaintedGlyph g;
    g.text = U"a";
    g.advance = 500;
    g.x = c.x;
    g.y = 50;
    device.draw_glyph(g);
    EXPECT_EQ(device.take().size(), c.kept ? 1u : 0u);
  }
}

}  // namespace
}  // namespace folvex_render::text
