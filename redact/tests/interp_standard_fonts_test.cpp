// The content interpreter on a page that reportlab wrote with the standard fonts unembedded and
// without /Widths: the removed words' advances are those viewers draw with, so every word after
// them stays where it was for pdftotext and mutool.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "folvex/testing/testing.h"
#include "outside_tools.h"

namespace folvex_redact::standard_fonts_test {
namespace {

using test::Gray;
using test::Word;

// One line per font; the middle word of each is redacted.
constexpr const char *page_script = R"py(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(612, 792), pageCompression=0)
for y, font, text in [(700, "Helvetica", "Keep Secret words after"),
                      (650, "Times-Roman", "Times hides Secret names too"),
                      (600, "Helvetica-Bold", "Bold Secret remains WAVY"),
                      (550, "Times-BoldItalic", "Tilted Secret follows fast")]:
    c.setFont(font, 20)
    c.drawString(72, y, text)
c.showPage()
c.save()
)py";

constexpr int dpi = 144;
constexpr double page_height = 792;

TEST(InterpStandardFonts, WordsAfterARemovedWordKeepTheirPlaces) {
  if (!folvex_testing::require_tool("pdftotext") || !folvex_testing::require_tool("mutool"))
    return;
  if (folvex_testing::run_tool({"/usr/bin/python3", "-c", "import reportlab"}).exit_code != 0)
    GTEST_SKIP() << "reportlab is not installed for /usr/bin/python3";
  const auto dir =
      std::filesystem::temp_directory_path() / ("redact-std14-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  folvex_testing::write_file(dir / "page.py", page_script);
  const auto made = folvex_testing::run_tool(
      {"/usr/bin/python3", (dir / "page.py").string(), (dir / "before.pdf").string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  const auto file = folvex_testing::read_file(dir / "before.pdf");
  // The fonts are what the page is about: no /Widths, nothing embedded.
  const std::string text(file.begin(), file.end());
  ASSERT_EQ(text.find("/Widths"), std::string::npos);
  ASSERT_EQ(text.find("/FontFile"), std::string::npos);

  const std::vector<Word> before = test::words(dir / "before.pdf");
  ASSERT_EQ(before.size(), 17u);
  std::vector<Rect> marks;
  std::vector<Word> kept;
  for (const Word &w : before) {
    if (w.text != "Secret") {
      kept.push_back(w);
      continue;
    }
    // pdftotext's y runs down from the top; the mark keeps inside the word's ends so that only
    // its letters are under it.
    marks.push_back({w.x0 + 0.5, page_height - w.y1 - 1, w.x1 - 0.5, page_height - w.y0 + 1});
  }
  ASSERT_EQ(marks.size(), 4u);

  RedactStats stats;
  const std::string saved = test::redact_first_page(file, marks, stats);
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(stats.glyphs_removed, 24u);
  folvex_testing::write_file(dir / "after.pdf", saved);

  const std::vector<Word> after = test::words(dir / "after.pdf");
  // The gap a removed word leaves may change pdftotext's reading order, so words are matched by
  // their text (each is on the page once).
  EXPECT_EQ(after.size(), kept.size());
  for (const Word &k : kept) {
    SCOPED_TRACE(k.text);
    const auto found =
        std::find_if(after.begin(), after.end(), [&](const Word &w) { return w.text == k.text; });
    ASSERT_NE(found, after.end());
    EXPECT_NEAR(found->x0, k.x0, 0.01);
    EXPECT_NEAR(found->x1, k.x1, 0.01);
    EXPECT_NEAR(found->y0, k.y0, 0.01);
    EXPECT_NEAR(found->y1, k.y1, 0.01);
  }

  const Gray drawn_before = test::draw(std::string(file.begin(), file.end()), dpi);
  const Gray drawn_after = test::draw(saved, dpi);
  ASSERT_EQ(drawn_before.width, 612u * dpi / 72);
  ASSERT_EQ(drawn_after.width, drawn_before.width);
  ASSERT_EQ(drawn_after.height, drawn_before.height);
  std::size_t differing = 0, inked_under = 0, inked_before = 0;
  for (std::size_t y = 0; y < drawn_after.height; ++y) {
    for (std::size_t x = 0; x < drawn_after.width; ++x) {
      // Pixel centres in page space (y up from the bottom).
      const double px = (x + 0.5) * 72 / dpi, py = page_height - (y + 0.5) * 72 / dpi;
      bool under = false, near = false;
      for (const Rect &m : marks) {
        under |= px > m.x0 && px < m.x1 && py > m.y0 && py < m.y1;
        near |= px > m.x0 - 1 && px < m.x1 + 1 && py > m.y0 - 1 && py < m.y1 + 1;
      }
      if (under) {
        inked_under += drawn_after.at(x, y) != 255;
        inked_before += drawn_before.at(x, y) != 255;
      } else if (!near) {
        differing += drawn_after.at(x, y) != drawn_before.at(x, y);
      }
    }
  }
  EXPECT_GT(inked_before, 1000u);
  EXPECT_EQ(inked_under, 0u);
  EXPECT_EQ(differing, 0u);
  if (!HasFailure())
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace folvex_redact::standard_fonts_test
