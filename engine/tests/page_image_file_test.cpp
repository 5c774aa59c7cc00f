// Save Image As's query: which placed images can be handed out as files and what it says of the
// others, on a page that draws a bitmap and a form, checked against pdfimages' own listing and
// pictures.
#include <gtest/gtest.h>

#include "edit_test_support.h"
#include "folvex/engine/session.h"
#include "folvex/testing/testing.h"

namespace page_image_file_test {
namespace {

// A page drawing a 2 × 2 RGB bitmap and then a form of one filled square; a second page
// draws nothing.
std::string bitmap_and_form() {
  const std::string page_content = "q 100 0 0 80 50 600 cm /Im1 Do Q q 1 0 0 1 300 600 cm /Fm1 Do Q";
  const std::string form_content = "0 0 1 rg 0 0 40 40 re f";
  return folvex_testing::pdf_with_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R 7 0 R] /Count 2 >>"},
      {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R "
          "/Resources << /XObject << /Im1 5 0 R /Fm1 6 0 R >> >> >>"},
      {4, "<< /Length " + std::to_string(page_content.size()) + " >>\nstream\n" + page_content +
              "\nendstream"},
      {5, "<< /Type /XObject /Subtype /Image /Width 2 /Height 2 /ColorSpace /DeviceRGB "
          "/BitsPerComponent 8 /Length 12 >>\nstream\n\xff\x00\x00\x00\xff\x00\x00\x00\xff\xff\xff\xff"
          "\nendstream"},
      {6, "<< /Type /XObject /Subtype /Form /BBox [0 0 40 40] /Group << /S /Transparency >> "
          "/Length " + std::to_string(form_content.size()) + " >>\nstream\n" + form_content +
              "\nendstream"},
      {7, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] >>"},
  });
}

TEST(PageImageFile, AnswersEachPlacementAsTheListingKnowsIt) {
  ASSERT_TRUE(folvex_testing::require_tool("pdfimages"));
  folvex_testing::TempDir dir;
  const std::string text = bitmap_and_form();
  const auto path = dir / "placed.pdf";
  folvex_testing::write_file(path, text);
  // The outside listing agrees that the page holds exactly one bitmap (the form is not one).
  const auto listed = folvex_testing::run_tool({"pdfimages", "-list", path.string()});
  ASSERT_EQ(listed.exit_code, 0) << listed.output;
  EXPECT_NE(listed.output.find("     2     2  rgb"), std::string::npos) << listed.output;

  folvex_engine::Session session;
  const auto id = folvex_engine_tests::open_bytes(
      session, std::make_shared<const folvex_cos::bytes::Buffer>(text.begin(), text.end()));
  const auto* doc = session.find(id);
  ASSERT_NE(doc, nullptr);
  struct Case {
    std::size_t page, image;
    std::string want;
  };
  const Case cases[] = {
      {0, 1, "grouped Form artwork is not a bitmap; Save Image As is only available for raster "
             "images"},
      {0, 2, "page 1 has no image 3"},
      {1, 0, "page 2 has no image 1"},
      {5, 0, "page 6 has no image 1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "page " << c.page << " image " << c.image);
    const auto file = doc->page_image_file(c.page, c.image);
    ASSERT_FALSE(file.has_value());
    EXPECT_EQ(file.error(), c.want);
  }
  // The bitmap comes out as a PNG holding the pixels pdfimages finds.
  const auto bitmap = doc->page_image_file(0, 0);
  ASSERT_TRUE(bitmap.has_value()) << bitmap.error();
  ASSERT_TRUE(bitmap->has_value());
  EXPECT_EQ((*bitmap)->extension, "png");
  folvex_testing::write_file(dir / "ours.png", *(*bitmap)->bytes);
  ASSERT_EQ(folvex_testing::run_tool({"pdfimages", "-png", path.string(), (dir / "x").string()})
                .exit_code, 0);
  const auto compared = folvex_testing::run_tool(
      {"convert", (dir / "ours.png").string(), (dir / "x-000.png").string(), "-compose",
       "Difference", "-composite", "-format", "%[fx:maxima]", "info:"});
  EXPECT_EQ(compared.output, "0");
  EXPECT_EQ(folvex_testing::run_tool({"pngcheck", (dir / "ours.png").string()}).exit_code, 0);
}

}  // namespace
}  // namespace page_image_file_test
