/*
 * Draws PDFs through PageRenderer and checks the RenderedPage it returns, as pixels or as text
 * glyphs. Most documents are built in memory by make_pdf from page specs; one test takes corpus
 * files and measures against the mutool program. Each request starts from whole() and then gets a
 * tile or a kind where the test needs one. Pixel comparisons allow a small share of differing
 * pixels, while sizes, messages and glyph text must match exactly.
 */
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"  // designated page specs name only what differs
#include "folvex/render/raster/raster.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>

#include "folvex/testing/testing.h"
#include "pdf_maker.h"

namespace folvex_render::raster {
namespace {

using folvex_render_tests::make_pdf;
using folvex_render_tests::PageSpec;

// Pages count from 0 here and from 1 in messages, so whole(9, 1.0f) is reported as page 10. The
// tile stays unset, which asks for the full page.
RenderRequest whole(std::uint64_t page, float scale) {
  RenderRequest r;
  r.page = page;
  r.scale = scale;
  return r;
}

TEST(PageRendererTest, RasterSizesFollowBoxesRotationAndLimits) {
  struct Case {
    const char* name;
    PageSpec page;
    float scale;
    std::optional<Tile> tile;
    std::uint32_t width, height;
  };
  // Sizes are in pixels, one per point at scale 1. A quarter turn swaps the sides: 792 x 612 at
  // scale 2 gives 1584 x 1224. A raster past a limit is scaled down as a whole: 20000 x 100 is
  // held to 8192 wide, a factor of 0.4096, so the height is 40.96, rounded to 41. A tile's sides
  // are instead clamped one by one, 0 to 1 and 5000 to 4096.
  std::vector<Case> cases = {
      {"letter at scale 1", {}, 1.0f, {}, 612, 792},
      {"rotated 90 at scale 2", {.rotate = 90}, 2.0f, {}, 1584, 1224},
      // odd turns are drawn at the nearest quarter turn (as mutool draws them)
      {"rotated 45", {.rotate = 45}, 1.0f, {}, 792, 612},
      {"rotated 135", {.rotate = 135}, 1.0f, {}, 612, 792},
      {"rotated -100", {.rotate = -100}, 1.0f, {}, 792, 612},
      {"area limit", {.media = "0 0 100 100"}, 100.0f, {}, 8000, 8000},
      {"area limit above", {.media = "0 0 100 100"}, 200.0f, {}, 8000, 8000},
      {"side limit", {.media = "0 0 20000 100"}, 1.0f, {}, 8192, 41},
      {"crop outside media", {.crop = "700 900 800 1000"}, 1.0f, {}, 596, 842},
      {"user unit", {.media = "0 0 100 50", .user_unit = "2"}, 1.0f, {}, 200, 100},
      {"scale 0 is the largest", {.media = "0 0 100 100"}, 0.0f, {}, 8000, 8000},
      {"tile clamps", {}, 1.0f, Tile{0, 0, 0, 5000}, 1, 4096},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    PageRenderer renderer(make_pdf({c.page}), {});
    RenderRequest r = whole(0, c.scale);
    r.tile = c.tile;
    RenderedPage out = renderer.render(r);
    ASSERT_FALSE(out.error) << *out.error;
    EXPECT_EQ(out.width, c.width);
    EXPECT_EQ(out.height, c.height);
    EXPECT_EQ(out.pixels.size(), std::size_t{c.width} * c.height);
    // The request comes back as it was asked, even when the drawn size was clamped: the last case
    // still carries a tile height of 5000.
    EXPECT_EQ(out.request, r);
  }
}

TEST(PageRendererTest, FailuresAreResultsWithTheirMessages) {
  PageRenderer renderer(make_pdf({{}, {}, {.media = "0 0 100 100"}}), {});
  RenderRequest r = whole(9, 1.0f);
  EXPECT_EQ(renderer.render(r).error, "page 10 does not exist");
  r.kind = RenderKind::Text;
  EXPECT_EQ(renderer.render(r).error, "page 10 does not exist");

  // With strict_scale a scale over the limit is an error instead of a smaller raster. The maximum
  // of 80 is the 8000 pixel side from the sizes above divided by the 100 point page.
  PageRenderer strict(make_pdf({{.media = "0 0 100 100"}}), {.strict_scale = true});
  RenderedPage out = strict.render(whole(0, 200.0f));
  EXPECT_EQ(out.error, "requested page 1 raster scale 200 exceeds renderer limits (maximum scale 80)");
  EXPECT_EQ(out.width, 0u);
  EXPECT_TRUE(out.pixels.empty());
  // Scale 0, which otherwise picks the largest raster, is refused too.
  EXPECT_TRUE(strict.render(whole(0, 0.0f)).error);

  // Constructing a renderer on unreadable bytes does not fail; the error arrives with the first
  // render.
  std::vector<std::uint8_t> junk = {'n', 'o', 't', ' ', 'a', ' ', 'p', 'd', 'f'};
  PageRenderer broken(std::make_shared<const std::vector<std::uint8_t>>(junk), {});
  EXPECT_EQ(broken.render(whole(0, 1.0f)).error, "the document could not be parsed");
}

// P6 from mutool draw.
struct Image {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgb;
};

Image read_ppm(const std::filesystem::path& path) {
  auto bytes = folvex_testing::read_file(path);
  std::string s(bytes.begin(), bytes.end());
  std::istringstream in(s);
  std::string magic;
  int maxval = 0;
  Image img;
  in >> magic >> img.width >> img.height >> maxval;
  // Exactly one whitespace byte parts the header from the samples. Skipping more with >> could
  // swallow first samples that happen to equal a space or newline.
  in.get();
  auto pos = static_cast<std::size_t>(in.tellg());
  img.rgb.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.end());
  return img;
}

TEST(PageRendererTest, FirstPagesMatchMutoolAtSeventyTwoDpi) {
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  folvex_testing::TempDir tmp;
  int compared = 0;
  for (const char* name : {"qpdf/minimal.pdf", "qpdf/lin0.pdf", "qpdf/V4.pdf",
                           "safedocs/CompactedSyntax/CompactedPDFSyntaxTest.pdf"}) {
    SCOPED_TRACE(name);
    auto path = folvex_testing::corpus_dir() / name;
    // Absent corpus files are skipped, but the count at the end demands that at least three of the
    // four were compared.
    if (!std::filesystem::exists(path)) continue;
    auto ppm = tmp / "page.ppm";
    auto run = folvex_testing::run_tool({"mutool", "draw", "-q", "-r", "72", "-o", ppm.string(),
                                         path.string(), "1"});
    ASSERT_EQ(run.exit_code, 0);
    Image ref = read_ppm(ppm);
    auto bytes = std::make_shared<const std::vector<std::uint8_t>>(folvex_testing::read_file(path));
    PageRenderer renderer(bytes, {});
    RenderedPage out = renderer.render(whole(0, 1.0f));
    ASSERT_FALSE(out.error) << *out.error;
    ASSERT_EQ(out.width, static_cast<std::uint32_t>(ref.width));
    ASSERT_EQ(out.height, static_cast<std::uint32_t>(ref.height));
    ASSERT_EQ(ref.rgb.size(), out.pixels.size() * 3);
    std::size_t differing = 0;
    for (std::size_t i = 0; i < out.pixels.size(); ++i) {
      auto* px = reinterpret_cast<const std::uint8_t*>(&out.pixels[i]);
      // A pixel counts once, however many of its channels are more than 8 apart.
      for (int c = 0; c < 3; ++c)
        if (std::abs(int{px[c]} - int{ref.rgb[i * 3 + c]}) > 8) {
          ++differing;
          break;
        }
    }
    // One pixel in a thousand may differ: 484 of the 484704 on a 612 x 792 page.
    EXPECT_LE(differing, out.pixels.size() / 1000) << "pixels differing from mutool";
    ++compared;
  }
  EXPECT_GE(compared, 3);
}

TEST(PageRendererTest, TilesEqualTheCropOfTheWholePage) {
  PageSpec spec;
  spec.content = "1 0 0 rg 50 50 300 400 re f 0 0 1 rg 200 300 m 500 700 l 100 650 l f "
                 "BT /F1 24 Tf 72 700 Td (Tiles) Tj ET";
  PageRenderer renderer(make_pdf({spec}), {});
  RenderedPage full = renderer.render(whole(0, 1.5f));
  ASSERT_FALSE(full.error);
  // Tile offsets are pixels of the scaled page from its top left. At 1.5 the page is 918 x 1188,
  // so the last tile ends exactly at its bottom right corner.
  for (Tile t : {Tile{0, 0, 256, 256}, Tile{300, 500, 200, 300}, Tile{700, 1000, 218, 188}}) {
    SCOPED_TRACE(fmt::format("{} {} {} {}", t.x, t.y, t.width, t.height));
    RenderRequest r = whole(0, 1.5f);
    r.tile = t;
    RenderedPage tile = renderer.render(r);
    ASSERT_EQ(tile.width, t.width);
    std::size_t differing = 0;
    for (std::uint32_t y = 0; y < t.height; ++y)
      for (std::uint32_t x = 0; x < t.width; ++x)
        if (tile.pixels[y * t.width + x] != full.pixels[(t.y + y) * full.width + t.x + x])
          ++differing;
    EXPECT_LE(differing, std::size_t{t.width} * t.height / 200);
  }
}

TEST(PageRendererTest, ContentLimitGivesOneTruncatedWarning) {
  std::string ops;
  for (int i = 0; i < 400; ++i) ops += "0 0 1 1 re f\n";
  // The limit is set outside any renderer, so it must go back to 0 before the second one draws the
  // same 400 fills without a warning.
  folvex_platform::mupdf::set_operation_limit(100);
  PageRenderer renderer(make_pdf({{.content = ops}}), {});
  RenderedPage out = renderer.render(whole(0, 1.0f));
  folvex_platform::mupdf::set_operation_limit(0);
  EXPECT_EQ(out.warnings, std::vector{RenderWarning::ContentTruncated});
  PageRenderer plain(make_pdf({{.content = ops}}), {});
  EXPECT_TRUE(plain.render(whole(0, 1.0f)).warnings.empty());
}

TEST(PageRendererTest, TextRequestGivesBoxesFromWidthsAndTheFixedEm) {
  PageRenderer renderer(make_pdf({{.content = "BT /F1 12 Tf 72 700 Td (HA) Tj ET"}}), {});
  RenderRequest r = whole(0, 1.0f);
  r.kind = RenderKind::Text;
  RenderedPage out = renderer.render(r);
  ASSERT_FALSE(out.error);
  ASSERT_TRUE(out.text);
  ASSERT_EQ(out.text->glyphs.size(), 2u);
  const auto& h = out.text->glyphs[0];
  EXPECT_EQ(h.text, "H");
  EXPECT_NEAR(h.rect.x1 - h.rect.x0, 12 * 0.722, 0.01);  // Helvetica H is 722 wide
  // Glyph boxes measure y downward from the page top, so the baseline is at 792 - 700 = 92. The
  // box is one 12 point em high, 0.8 above the baseline and 0.2 below: 82.4 to 94.4.
  EXPECT_NEAR(h.rect.y1, 792 - 700 + 2.4, 0.01);
  EXPECT_NEAR(h.rect.y0, 792 - 700 - 9.6, 0.01);
  EXPECT_FLOAT_EQ(h.dir.x, 1.0f);
  EXPECT_EQ(out.text->glyphs[1].text, "A");
  EXPECT_EQ(out.text->lines, (std::vector<std::uint32_t>{0, 0}));
  EXPECT_EQ(out.width, 0u);
}

TEST(PageRendererTest, TurnedTextHasClassOneAndDownwardDirection) {
  // a quarter turn clockwise on the page: x axis points down the view
  PageRenderer renderer(make_pdf({{.content = "BT /F1 10 Tf 0 -1 1 0 100 700 Tm (T) Tj ET"}}), {});
  RenderRequest r = whole(0, 1.0f);
  r.kind = RenderKind::Text;
  auto out = renderer.render(r);
  ASSERT_TRUE(out.text);
  ASSERT_EQ(out.text->glyphs.size(), 1u);
  EXPECT_NEAR(out.text->glyphs[0].dir.x, 0.0f, 1e-6);
  // The matrix sends the text's x axis to (0, -1) in PDF space, where y grows upward; the view's y
  // grows downward, which makes it (0, 1).
  EXPECT_NEAR(out.text->glyphs[0].dir.y, 1.0f, 1e-6);
}

}  // namespace
}  // namespace folvex_render::raster
