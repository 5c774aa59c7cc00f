// Authored appearances as other programs draw them: a push button's caption, an image button's
// icon, a signature frame and the six check styles, rendered by mutool and pdftoppm.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "authored_looks.h"
#include "folvex/cos/writer.h"
#include "folvex/forms/author.h"
#include "folvex/forms/write.h"
#include "folvex/testing/pnm.h"
#include "support.h"

namespace author_drawn_tests {

namespace fs = std::filesystem;
using folvex_cos::document::Document;
using folvex_testing::run_tool;
namespace author = folvex_forms::author;

constexpr double dpi_scale = 2; // pages are drawn at 144 dots per inch

// Counts the pixels of a page rectangle (points, PDF space) that pass the test.
template <typename Test>
int count(const folvex_testing::Rgb &picture, std::array<double, 4> rect, Test test) {
  int n = 0;
  for (int y = static_cast<int>((792 - rect[3]) * dpi_scale);
       y < static_cast<int>((792 - rect[1]) * dpi_scale); ++y)
    for (int x = static_cast<int>(rect[0] * dpi_scale); x < static_cast<int>(rect[2] * dpi_scale);
         ++x)
      if (x >= 0 && y >= 0 && x < picture.width && y < picture.height && test(picture.at(x, y)))
        ++n;
  return n;
}

bool dark(const unsigned char *p) { return p[0] < 90 && p[1] < 90 && p[2] < 90; }
bool red(const unsigned char *p) { return p[0] > 200 && p[1] < 60 && p[2] < 60; }
bool grey(const unsigned char *p) {
  return p[0] > 100 && p[0] < 180 && std::abs(p[0] - p[1]) < 12 && std::abs(p[1] - p[2]) < 12;
}

TEST(AuthoredLooks, DrawnByOtherReaders) {
  ASSERT_TRUE(folvex_testing::require_tool("mutool") && folvex_testing::require_tool("pdftoppm"));
  Document doc = folvex_forms_tests::form_doc("", {""}, {});
  const auto looks = folvex_forms_tests::author_looks(doc);
  ASSERT_TRUE(looks) << looks.error();
  const auto &[button, image, signature, boxes] = *looks;
  const auto written = folvex_cos::writer::write_full(doc, {});
  ASSERT_TRUE(written) << written.error().message();
  folvex_testing::TempDir dir;
  const auto pdf = dir / "looks.pdf";
  folvex_testing::write_file(pdf, *written);
  if (const char *keep = std::getenv("FOLVEX_KEEP_AUTHORED"))
    folvex_testing::write_file(fs::path(keep) / "looks.pdf", *written);
  EXPECT_EQ(run_tool({"qpdf", "--check", pdf.string()}).exit_code, 0);

  ASSERT_EQ(run_tool({"mutool", "draw", "-q", "-r", "144", "-o", (dir / "mu.ppm").string(),
                      pdf.string(), "1"})
                .exit_code,
            0);
  const auto mu_bytes = folvex_testing::read_file(dir / "mu.ppm");
  const auto mu = folvex_testing::read_pnm(std::string(mu_bytes.begin(), mu_bytes.end()));
  ASSERT_GT(mu.width, 0);
  EXPECT_GT(count(mu, button, dark), 50) << "the caption";
  EXPECT_GT(count(mu, button, grey), 100) << "the frame";
  // The icon fills the image button's middle, keeping its 2 : 1 shape.
  EXPECT_GT(count(mu, {205, 700, 255, 720}, red), 1500);
  EXPECT_EQ(count(mu, {205, 725, 255, 735}, red), 0);
  for (std::size_t i = 0; i < boxes.size(); ++i)
    EXPECT_GT(count(mu, boxes[i], dark), 20) << "check style " << i;

  // mutool marks signature fields with a sign of its own; pdftoppm draws their appearance.
  ASSERT_EQ(
      run_tool({"pdftoppm", "-r", "144", "-f", "1", "-l", "1", pdf.string(), (dir / "pp").string()})
          .exit_code,
      0);
  fs::path pp;
  for (const auto &e : fs::directory_iterator(dir.path()))
    if (e.path().filename().string().starts_with("pp"))
      pp = e.path();
  const auto pp_bytes = folvex_testing::read_file(pp);
  const auto poppler = folvex_testing::read_pnm(std::string(pp_bytes.begin(), pp_bytes.end()));
  ASSERT_GT(poppler.width, 0);
  EXPECT_GT(count(poppler, signature, grey), 300) << "the signature frame";
}

} // namespace author_drawn_tests
