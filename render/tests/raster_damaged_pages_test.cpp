// Pages as damaged real-world files have them: missing or broken media boxes, fractional boxes,
// page trees whose /Parent chain loops and content streams behind image-only filters, each
// compared with mutool draw.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include <fmt/format.h>

#include "folvex/platform/mupdf_probe.h"
#include "folvex/render/raster/raster.h"
#include "folvex/testing/testing.h"
#include "jbig2_maker.h"
#include "mutool_draw.h"

namespace folvex_render::raster {
namespace {

using folvex_render_tests::bytes_of;
using folvex_render_tests::differing_pixels;
using folvex_render_tests::mutool_draw;

using Objects = std::vector<std::pair<std::uint32_t, std::string>>;

const char* const hello = "BT /F1 24 Tf 72 100 Td (Hello) Tj 0 0 1 rg 10 10 50 30 re f ET";

std::string stream_object(std::string_view dict, std::string_view data) {
  return fmt::format("<< {} /Length {} >>\nstream\n{}\nendstream", dict, data.size(), data);
}

// One page (object 3) under the root (2); `page` and `root` are extra entries.
std::string one_page(std::string_view page, std::string_view root = "",
                     std::string_view content = hello) {
  return folvex_testing::pdf_with_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, fmt::format("<< /Type /Pages /Kids [3 0 R] /Count 1 {} >>", root)},
       {3, fmt::format("<< /Type /Page /Parent 2 0 R {} /Resources << /Font << /F1 5 0 R >> >> "
                       "/Contents 4 0 R >>",
                       page)},
       {4, stream_object("", content)},
       {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}});
}

std::string text_of(const RenderedPage& out) {
  std::string s;
  if (out.text)
    for (const auto& g : out.text->glyphs) s += g.text;
  return s;
}

RenderedPage render(const std::string& pdf, float scale = 1.0f,
                    RenderKind kind = RenderKind::Image) {
  PageRenderer renderer(bytes_of(pdf), {});
  RenderRequest r;
  r.scale = scale;
  r.kind = kind;
  return renderer.render(r);
}

TEST(DamagedPagesTest, MissingOrBrokenMediaBoxesDrawAtTheDefaultSizeAsMutoolDoes) {
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  struct Case {
    const char* name;
    const char* page;
    const char* root;
    std::uint32_t width, height;
  };
  const Case cases[] = {
      {"none anywhere", "", "", 612, 792},
      {"a number", "/MediaBox 5", "", 612, 792},
      {"three numbers", "/MediaBox [0 0 612]", "", 612, 792},
      {"a dictionary", "/MediaBox << /A 1 >>", "", 612, 792},
      {"too large to be finite", "/MediaBox [0 0 1e400 792]", "", 612, 792},
      {"no area", "/MediaBox [0 0 0 792]", "", 612, 792},
      {"inverted", "/MediaBox [300 200 0 0]", "", 300, 200},
      {"broken, with a crop box", "/MediaBox /None /CropBox [0 0 300 200]", "", 300, 200},
      {"inherited from the root", "", "/MediaBox [0 0 300 200]", 300, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string pdf = one_page(c.page, c.root);
    const RenderedPage out = render(pdf);
    ASSERT_FALSE(out.error) << *out.error;
    EXPECT_EQ(out.width, c.width);
    EXPECT_EQ(out.height, c.height);
    EXPECT_LE(differing_pixels(out, mutool_draw(pdf)), out.pixels.size() / 1000);
    // The summary reads the same geometry.
    const auto bytes = bytes_of(pdf);
    auto probed = folvex_platform::mupdf::probe(*bytes, "");
    ASSERT_TRUE(probed.has_value());
    ASSERT_EQ(probed->pages.size(), 1u);
    EXPECT_EQ(displayed_size(probed->pages[0]), (std::pair<float, float>(c.width, c.height)));
    // Text sits where it is drawn: 100 points above the bottom of the page.
    const RenderedPage text = render(pdf, 1.0f, RenderKind::Text);
    ASSERT_TRUE(text.text && !text.text->glyphs.empty());
    EXPECT_NEAR(text.text->glyphs[0].rect.y1, c.height - 100 + 24 * 0.2, 0.01);
  }
}

TEST(DamagedPagesTest, FractionalBoxesRoundOutwardAsMutoolDoes) {
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  const std::string pdf = one_page("/MediaBox [0 0 442.008 300.4]");
  for (int dpi : {72, 144}) {
    SCOPED_TRACE(dpi);
    const RenderedPage out = render(pdf, static_cast<float>(dpi) / 72.0f);
    const auto ref = mutool_draw(pdf, 1, dpi);
    EXPECT_EQ(out.width, ref.width);
    EXPECT_EQ(out.height, ref.height);
    EXPECT_LE(differing_pixels(out, ref), out.pixels.size() / 1000);
  }
  EXPECT_EQ(render(pdf).width, 443u);
  // Whole sizes stay whole.
  EXPECT_EQ(render(one_page("/MediaBox [0 0 612 792]")).width, 612u);
}

TEST(DamagedPagesTest, PageWhoseParentChainLoopsDrawsWithItsOwnResourcesAndAWarning) {
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  // The root names node 6 as its parent and node 6 names the root: a loop above the page. In the
  // first file the media box is inherited from the root, met before the repeat.
  for (const char* box_at : {"root", "page"}) {
    SCOPED_TRACE(box_at);
    const std::string box = "/MediaBox [0 0 300 200]";
    auto file = [&](bool loop) {
      return folvex_testing::pdf_with_objects(
          {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
           {2, fmt::format("<< /Type /Pages /Kids [3 0 R] /Count 1 {} {} >>",
                           loop ? "/Parent 6 0 R" : "", box_at[0] == 'r' ? box : "")},
           {6, "<< /Type /Pages /Kids [2 0 R] /Count 1 /Parent 2 0 R >>"},
           {3, fmt::format("<< /Type /Page /Parent 2 0 R {} /Resources << /Font << /F1 5 0 R >> "
                           ">> /Contents 4 0 R >>",
                           box_at[0] == 'p' ? box : "")},
           {4, stream_object("", hello)},
           {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}});
    };
    const std::string looping = file(true);
    // mutool gives up on the looping file; the same page without the loop is what it shows.
    EXPECT_TRUE(mutool_draw(looping).rgb.empty());
    const RenderedPage out = render(looping);
    ASSERT_FALSE(out.error) << *out.error;
    EXPECT_EQ(out.width, 300u);
    EXPECT_EQ(out.height, 200u);
    EXPECT_EQ(out.warnings, std::vector{RenderWarning::PageTreeLoop});
    EXPECT_LE(differing_pixels(out, mutool_draw(file(false))), out.pixels.size() / 1000);
    EXPECT_GT(folvex_render_tests::dark_pixels(out), 100u);
    EXPECT_EQ(text_of(render(looping, 1.0f, RenderKind::Text)), "Hello");
    EXPECT_TRUE(render(file(false)).warnings.empty());
  }
}

// A JBIG2 stream whose page-information segment declares a page 2^31 pixels wide and of unknown
// height, striped one row at a time, and a generic region as wide: a decoder takes minutes.
std::string giant_jbig2() {
  using namespace folvex_render_tests;
  return jbig2_segment(0, 48, jbig2_page_info(0x80000000u, 0xffffffffu, 0x8001)) +
         jbig2_segment(1, 38, jbig2_generic_region(0x80000000u, 1));
}

TEST(DamagedPagesTest, ContentBehindImageOnlyFiltersIsRefusedWithAWarning) {
  ASSERT_TRUE(folvex_testing::require_tool("mutool"));
  const std::string jbig2 = giant_jbig2();
  struct Case {
    const char* name;
    Objects extra;    // objects 10 and up
    const char* contents;  // the page's /Contents
    const char* xobjects;  // the page's XObject resources
    const char* expected_text;
  };
  const std::string shown = stream_object("", "BT /F1 24 Tf 72 100 Td (Shown) Tj ET");
  const std::string form_use = stream_object("", "/X Do BT /F1 24 Tf 72 50 Td (After) Tj ET");
  const Case cases[] = {
      {"the page's only stream", {{10, stream_object("/Filter /JBIG2Decode", jbig2)}}, "10 0 R",
       "", ""},
      {"one of the page's streams",
       {{10, shown}, {11, stream_object("/Filter [/FlateDecode /JBIG2Decode]", jbig2)}},
       "[10 0 R 11 0 R]", "", "Shown"},
      {"a form's stream",
       {{10, form_use},
        {11, stream_object("/Type /XObject /Subtype /Form /BBox [0 0 300 200] /Filter "
                           "/JBIG2Decode",
                           jbig2)}},
       "10 0 R", "/X 11 0 R", "After"},
      {"a DCT page stream", {{10, stream_object("/Filter /DCTDecode", jbig2)}}, "10 0 R", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Objects objects = {
        {1, "<< /Type /Catalog /Pages 2 0 R >>"},
        {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
        {3, fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources << "
                        "/Font << /F1 5 0 R >> /XObject << {} >> >> /Contents {} >>",
                        c.xobjects, c.contents)},
        {5, "<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"}};
    objects.insert(objects.end(), c.extra.begin(), c.extra.end());
    const std::string pdf = folvex_testing::pdf_with_objects(objects);
    const auto start = folvex_testing::process_cpu_time();
    const RenderedPage out = render(pdf);
    ASSERT_FALSE(out.error) << *out.error;
    EXPECT_EQ(out.warnings, std::vector{RenderWarning::ContentRefused});
    const RenderedPage text = render(pdf, 1.0f, RenderKind::Text);
    EXPECT_EQ(text_of(text), c.expected_text);
    EXPECT_EQ(text.warnings, std::vector{RenderWarning::ContentRefused});
    EXPECT_LT(folvex_testing::process_cpu_time() - start, std::chrono::seconds(10));
    // What is drawn is what mutool draws of the page with the refused streams emptied.
    Objects plain = objects;
    for (auto& [number, body] : plain)
      if (body.find("Decode") != std::string::npos)
        body = body.find("/Form") != std::string::npos
                   ? stream_object("/Type /XObject /Subtype /Form /BBox [0 0 300 200]", "")
                   : stream_object("", "");
    EXPECT_LE(differing_pixels(out, mutool_draw(folvex_testing::pdf_with_objects(plain))),
              out.pixels.size() / 1000);
  }
}

}  // namespace
}  // namespace folvex_render::raster
