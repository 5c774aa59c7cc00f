// The content interpreter on a page that reportlab wrote with the standard fonts unembedded and
// without /Widths: the removed words' advances are those viewers draw with, so every word after
// them stays where it was for pdftotext and mutool.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "folvex/testing/testing.h"
#include "interp_fixture.h"
#include "outside_tools.h"

namespace folvex_redact::standard_fonts_test {
namespace {

using test::Gray;
using test::Word;

// One line per font; the second word of each, "Secret", is redacted.
constexpr const char *page_script = R"py(
import sys
from reportlab.pdfgen import canvas
c = canvas.Canvas(sys.argv[1], pagesize=(612, 792), pageCompression=0)
for y, font, text in [(700, "Helvetica", "Keep Secret words after"),
                      (650, "Times-Roman", "Times Secret names hide too"),
                      (600, "Helvetica-Bold", "Bold Secret remains WAVY"),
                      (550, "Times-BoldItalic", "Tilted Secret follows fast")]:
    c.setFont(font, 20)
    c.drawString(72, y, text)
c.showPage()
c.save()
)py";

constexpr int dpi = 144;

// Redacts the second word of every line of the page (the file's only page, of the given
// height): those words are gone for pdftotext, every other word keeps its box within 0.01 pt, and
// mutool draws the same pixels outside the marks widened by 1 pt and none under them.
void expect_only_the_second_words_go(const std::filesystem::path &dir,
                                     const std::vector<std::uint8_t> &file, double page_height,
                                     std::size_t glyphs_removed) {
  folvex_testing::write_file(dir / "before.pdf", file);
  const std::vector<Word> before = test::words(dir / "before.pdf");
  std::vector<Rect> marks;
  std::vector<Word> kept;
  for (std::size_t i = 0; i < before.size(); ++i) {
    const Word &w = before[i];
    const auto same_line = [&](const Word &o) { return std::abs(o.y0 - w.y0) < 1; };
    const bool second = i >= 1 && same_line(before[i - 1]) && (i < 2 || !same_line(before[i - 2]));
    if (!second) {
      kept.push_back(w);
      continue;
    }
    // pdftotext's y runs down from the top; the mark keeps inside the word's ends so that only
    // its letters are under it.
    marks.push_back({w.x0 + 0.5, page_height - w.y1 - 1, w.x1 - 0.5, page_height - w.y0 + 1});
  }
  ASSERT_FALSE(marks.empty());

  RedactStats stats;
  const std::string saved = test::redact_first_page(file, marks, stats);
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(stats.glyphs_removed, glyphs_removed);
  folvex_testing::write_file(dir / "after.pdf", saved);

  // The gap a removed word leaves may change pdftotext's reading order, so words are matched by
  // their text and line.
  const std::vector<Word> after = test::words(dir / "after.pdf");
  EXPECT_EQ(after.size(), kept.size());
  for (const Word &k : kept) {
    SCOPED_TRACE(k.text + " at " + std::to_string(k.y0));
    const auto found = std::find_if(after.begin(), after.end(), [&](const Word &w) {
      return w.text == k.text && std::abs(w.y0 - k.y0) < 1;
    });
    ASSERT_NE(found, after.end());
    EXPECT_NEAR(found->x0, k.x0, 0.01);
    EXPECT_NEAR(found->x1, k.x1, 0.01);
    EXPECT_NEAR(found->y0, k.y0, 0.01);
    EXPECT_NEAR(found->y1, k.y1, 0.01);
  }

  const Gray drawn_before = test::draw(std::string(file.begin(), file.end()), dpi);
  const Gray drawn_after = test::draw(saved, dpi);
  ASSERT_EQ(drawn_before.height, static_cast<std::size_t>(page_height * dpi / 72));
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
  EXPECT_GT(inked_before, 100u * marks.size());
  EXPECT_EQ(inked_under, 0u);
  EXPECT_EQ(differing, 0u);
}

std::filesystem::path test_dir(std::string_view name) {
  const auto dir = std::filesystem::temp_directory_path() /
                   ("redact-" + std::string(name) + "-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  return dir;
}

TEST(InterpStandardFonts, WordsAfterARemovedWordKeepTheirPlacesOnAReportlabPage) {
  if (!folvex_testing::require_tool("pdftotext") || !folvex_testing::require_tool("mutool"))
    return;
  if (folvex_testing::run_tool({"/usr/bin/python3", "-c", "import reportlab"}).exit_code != 0)
    GTEST_SKIP() << "reportlab is not installed for /usr/bin/python3";
  const auto dir = test_dir("std14");
  folvex_testing::write_file(dir / "page.py", page_script);
  const auto made = folvex_testing::run_tool(
      {"/usr/bin/python3", (dir / "page.py").string(), (dir / "made.pdf").string()});
  ASSERT_EQ(made.exit_code, 0) << made.output;
  const auto file = folvex_testing::read_file(dir / "made.pdf");
  // The fonts are what the page is about: no /Widths, nothing embedded.
  const std::string text(file.begin(), file.end());
  ASSERT_EQ(text.find("/Widths"), std::string::npos);
  ASSERT_EQ(text.find("/FontFile"), std::string::npos);
  ASSERT_EQ(test::words(dir / "made.pdf").size(), 17u);
  expect_only_the_second_words_go(dir, file, 792, 24); // "Secret" on each line
  if (!HasFailure())
    std::filesystem::remove_all(dir);
}

// The names Windows and PostScript drivers give the standard fonts, and Symbol and ZapfDingbats
// by their own encodings, one line each on a page of the tests' own.
TEST(InterpStandardFonts, AliasesAndTheSymbolFontsKeepTheWordsAfterARemovedOne) {
  if (!folvex_testing::require_tool("pdftotext") || !folvex_testing::require_tool("mutool"))
    return;
  const char *names[] = {"Arial,Bold",
                         "ArialMT",
                         "Arial-BoldItalicMT",
                         "TimesNewRomanPS-BoldItalicMT",
                         "TimesNewRoman,Italic",
                         "CourierNew,Bold",
                         "Times-Bold",
                         "Helvetica-BoldOblique",
                         "Symbol",
                         "ZapfDingbats"};
  std::string font_entries, content;
  test::Objects fonts;
  for (std::size_t i = 0; i < std::size(names); ++i) {
    const std::uint32_t object = 6 + static_cast<std::uint32_t>(i);
    font_entries += " /F" + std::to_string(i) + " " + std::to_string(object) + " 0 R";
    fonts.emplace_back(object, std::string("<< /Type /Font /Subtype /Type1 /BaseFont /") +
                                   names[i] + " >>");
    // In Symbol and ZapfDingbats these codes show other glyphs, but the words stay words.
    content += "BT /F" + std::to_string(i) + " 12 Tf 10 " + std::to_string(280 - 24 * i) +
               " Td (Keep WQ the words) Tj ET\n";
  }
  const std::string page = test::page_file("<< /Font <<" + font_entries + " >> >>", content, fonts);
  const auto dir = test_dir("std14-aliases");
  const std::vector<std::uint8_t> file(page.begin(), page.end());
  folvex_testing::write_file(dir / "made.pdf", file);
  ASSERT_EQ(test::words(dir / "made.pdf").size(), 4 * std::size(names));
  expect_only_the_second_words_go(dir, file, 300, 2 * std::size(names)); // "WQ" on each line
  if (!HasFailure())
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace folvex_redact::standard_fonts_test
