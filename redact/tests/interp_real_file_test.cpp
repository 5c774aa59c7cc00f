// The content interpreter on a page that Ghostscript wrote (an embedded font subset with its
// widths): the covered word is gone for pdftotext, every other word keeps its box, and qpdf finds
// the saved file sound.
#include <gtest/gtest.h>

#include <filesystem>

#include "folvex/testing/testing.h"
#include "outside_tools.h"

namespace folvex_redact::real_file_test {
namespace {

using test::words;

TEST(InterpRealFile, AGhostscriptPageLosesOnlyTheWordUnderTheMark) {
  if (!folvex_testing::require_tool("gs") || !folvex_testing::require_tool("pdftotext") ||
      !folvex_testing::require_tool("qpdf"))
    return;
  const auto dir =
      std::filesystem::temp_directory_path() / ("redact-real-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  folvex_testing::write_file(dir / "page.ps", R"ps(%!PS
<< /PageSize [612 792] >> setpagedevice
/NimbusSans-Regular findfont 20 scalefont setfont
72 700 moveto (Secret words here) show
72 650 moveto (Public line) show
0.5 setgray 72 500 200 100 rectfill
showpage
)ps");
  const auto made = folvex_testing::run_tool(
      {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
       "-sOutputFile=" + (dir / "before.pdf").string(), (dir / "page.ps").string()});
  ASSERT_EQ(made.exit_code, 0);
  const auto before = words(dir / "before.pdf");
  ASSERT_EQ(before.size(), 5u);
  ASSERT_EQ(before[0].text, "Secret");

  const auto file = folvex_testing::read_file(dir / "before.pdf");
  RedactStats stats;
  // The mark lies over "Secret" (pdftotext's y runs down from the top) and half the grey box.
  const Rect word{before[0].x0 - 1, 792 - before[0].y1 - 1, before[0].x1 + 1,
                  792 - before[0].y0 + 1};
  const std::string saved = test::redact_first_page(file, {word, {150, 480, 300, 620}}, stats);
  ASSERT_FALSE(saved.empty());
  EXPECT_EQ(stats.glyphs_removed, 6u);
  EXPECT_EQ(stats.paths_clipped, 1u);
  folvex_testing::write_file(dir / "after.pdf", saved);

  const auto check = folvex_testing::run_tool({"qpdf", "--check", (dir / "after.pdf").string()});
  EXPECT_EQ(check.exit_code, 0) << check.output;
  const auto after = words(dir / "after.pdf");
  ASSERT_EQ(after.size(), 4u);
  for (std::size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(after[i].text);
    EXPECT_EQ(after[i].text, before[i + 1].text);
    EXPECT_NEAR(after[i].x0, before[i + 1].x0, 0.01);
    EXPECT_NEAR(after[i].y0, before[i + 1].y0, 0.01);
    EXPECT_NEAR(after[i].x1, before[i + 1].x1, 0.01);
  }
  std::filesystem::remove_all(dir);
}

} // namespace
} // namespace folvex_redact::real_file_test
