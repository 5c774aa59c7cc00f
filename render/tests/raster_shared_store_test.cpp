// Two documents open at once share the interpreter's resource store: a page of one must draw
// with its own resources whatever the other's look like, as form fields' appearances with their
// direct font dictionaries make them alike.
#include <gtest/gtest.h>

#include <string>

#include <fmt/format.h>

#include "folvex/render/raster/raster.h"
#include "folvex/testing/testing.h"
#include "mutool_draw.h"

namespace folvex_render::raster {
namespace {

using folvex_render_tests::bytes_of;

// One page whose font is a direct dictionary, the page being object `page` of a table that ends
// with it: the same dictionary at a number the other document's table does not reach.
std::string page_with_direct_font(std::uint32_t page, std::string_view text) {
  const std::string content = fmt::format("BT /F1 24 Tf 72 100 Td ({}) Tj ET", text);
  return folvex_testing::pdf_with_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, fmt::format("<< /Type /Pages /Kids [{} 0 R] /Count 1 >>", page)},
       {page - 1, fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content)},
       {page, fmt::format("<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 200] /Resources "
                          "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                          "/Encoding /WinAnsiEncoding >> >> >> /Contents {} 0 R >>",
                          page - 1)}},
      "/Root 1 0 R");
}

std::string text_of(PageRenderer& renderer) {
  RenderRequest r;
  r.scale = 1.0f;
  r.kind = RenderKind::Text;
  const RenderedPage out = renderer.render(r);
  if (out.error) return "error: " + *out.error;
  std::string s;
  if (out.text)
    for (const auto& g : out.text->glyphs) s += g.text;
  return s;
}

TEST(SharedStoreTest, AlikeDirectFontsOfTwoOpenDocumentsEachDrawTheirOwnPage) {
  // The small document's font goes into the store first; the large one's alike dictionary, at a
  // number past the small one's table, is looked up next (this hung the program), then both
  // again, each page drawn again with its own text.
  PageRenderer small(bytes_of(page_with_direct_font(4, "Small")), {});
  PageRenderer large(bytes_of(page_with_direct_font(3000, "Large")), {});
  EXPECT_EQ(text_of(small), "Small");
  EXPECT_EQ(text_of(large), "Large");
  EXPECT_EQ(text_of(small), "Small");
  EXPECT_EQ(text_of(large), "Large");
  RenderRequest image;
  image.scale = 1.0f;
  const RenderedPage drawn = large.render(image);
  EXPECT_GT(drawn.width, 0u);
}

}  // namespace
}  // namespace folvex_render::raster
