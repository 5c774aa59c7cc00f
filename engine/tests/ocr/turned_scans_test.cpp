// A short page scanned every way a page can stand (turned by /Rotate, by the picture itself, or
// cropped away from the origin): every recognised word lands on its own ink as a reader sees the
// page, and the words counted are the words a reader of the saved file finds.
#include <sstream>

#include "ocr_support.h"

namespace folvex_engine_ocr_tests {
namespace {

using folvex_engine::Session;

std::size_t pdftotext_count(const fs::path &pdf) {
  const auto r = folvex_testing::run_tool({"pdftotext", pdf.string(), "-"});
  EXPECT_EQ(r.exit_code, 0);
  std::istringstream in(r.output);
  std::size_t n = 0;
  for (std::string w; in >> w;)
    ++n;
  return n;
}

// mutool's drawing of both files at 72 dpi, compared by ImageMagick: the number of pixels that
// differ.
std::string pixels_differing(const fs::path &a, const fs::path &b,
                             const folvex_testing::TempDir &tmp) {
  const auto pa = (tmp / "a.png").string(), pb = (tmp / "b.png").string();
  EXPECT_EQ(folvex_testing::run_tool({"mutool", "draw", "-q", "-r", "72", "-o", pa, a.string()})
                .exit_code,
            0);
  EXPECT_EQ(folvex_testing::run_tool({"mutool", "draw", "-q", "-r", "72", "-o", pb, b.string()})
                .exit_code,
            0);
  // compare writes its count to standard error.
  const auto diff =
      folvex_testing::run_tool({"sh", "-c", "compare -metric AE \"$0\" \"$1\" null: 2>&1", pa, pb});
  return diff.output.substr(0, diff.output.find_first_of(" \n"));
}

TEST(TurnedScans, EveryWayAPageStandsItsWordsLandOnTheirInkAndAreCountedAsRead) {
  for (const char *tool : {"pdftotext", "qpdf", "mutool", "compare"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  folvex_testing::TempDir tmp;
  for (const std::string &name : turned_cases()) {
    SCOPED_TRACE(name);
    const fs::path scan = turned_scans() / (name + ".pdf");
    const fs::path out = tmp / (name + ".pdf");
    Session session;
    const auto id =
        session.open(scan.filename().string(), std::nullopt, file_buffer(scan), std::nullopt);
    ASSERT_TRUE(id) << id.error().message();
    const auto pages = session.recognize_text(*id, {}, {"en", 300, true});
    ASSERT_TRUE(pages) << pages.error();
    ASSERT_EQ(pages->size(), 1u);
    EXPECT_FALSE((*pages)[0].note) << *(*pages)[0].note;
    const std::size_t words = (*pages)[0].words.size();
    save_to(session, *id, out);
    EXPECT_EQ(folvex_testing::run_tool({"qpdf", "--check", out.string()}).exit_code, 0);

    // The count is the reader's count.
    EXPECT_EQ(pdftotext_count(out), words);
    const auto drawn = drawn_words(turned_scans() / (name + ".txt"));
    const auto found = bbox_words(out, true);
    EXPECT_EQ(found.size(), words);
    const auto pairs = paired(drawn, found);
    EXPECT_GE(pairs.size() * 100, drawn.size() * 95) << pairs.size() << " of " << drawn.size();
    // Each word's box, as pdftotext measures it on the page a reader sees, has its centre on
    // the ink the fixture drew for that word.
    constexpr double slack = 1.5;
    for (const auto &[want, got] : pairs) {
      SCOPED_TRACE(want.text);
      EXPECT_GE(got.cx(), want.x0 - slack);
      EXPECT_LE(got.cx(), want.x1 + slack);
      EXPECT_GE(got.cy(), want.y0 - slack);
      EXPECT_LE(got.cy(), want.y1 + slack);
    }
    // The text is invisible: every pixel of the page is as it was.
    EXPECT_EQ(pixels_differing(scan, out, tmp), "0");
  }
}

// Only the first line's words collapsed.
void collapse_first_line(std::vector<folvex_ocr::Line> &lines) {
  if (lines.empty())
    return;
  for (auto &w : lines[0].words) {
    w.right = w.left;
    w.on_line.right = w.on_line.left;
  }
}

struct HookGuard {
  explicit HookGuard(folvex_engine::ocr::RecognizedHook hook) {
    folvex_engine::ocr::set_recognized_hook_for_testing(hook);
  }
  ~HookGuard() { folvex_engine::ocr::set_recognized_hook_for_testing(nullptr); }
};

TEST(TurnedScans, WordsThatCannotBePlacedAreNotCountedAndAPageOfOnlySuchWordsSaysSo) {
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  folvex_testing::TempDir tmp;
  const fs::path scan = turned_scans() / "rotate0.pdf";
  {
    const HookGuard hook(collapse_every_word);
    Session session;
    const auto id = session.open("rotate0.pdf", std::nullopt, file_buffer(scan), std::nullopt);
    ASSERT_TRUE(id) << id.error().message();
    const auto before = session.save_bytes(*id);
    ASSERT_TRUE(before);
    const auto pages = session.recognize_text(*id, {}, {"en", 300, true});
    ASSERT_TRUE(pages) << pages.error();
    ASSERT_EQ(pages->size(), 1u);
    EXPECT_TRUE((*pages)[0].words.empty());
    EXPECT_TRUE((*pages)[0].unplaced);
    EXPECT_FALSE((*pages)[0].had_text);
    EXPECT_EQ((*pages)[0].note, "the recognised words could not be placed");
    // Nothing changed: no undo step, and the file saves as it was.
    EXPECT_FALSE(session.undo(*id));
    const auto after = session.save_bytes(*id);
    ASSERT_TRUE(after);
    EXPECT_TRUE(**after == **before);
  }
  {
    const HookGuard hook(collapse_first_line);
    Session session;
    const auto id = session.open("rotate0.pdf", std::nullopt, file_buffer(scan), std::nullopt);
    ASSERT_TRUE(id) << id.error().message();
    const auto pages = session.recognize_text(*id, {}, {"en", 300, true});
    ASSERT_TRUE(pages) << pages.error();
    ASSERT_EQ(pages->size(), 1u);
    EXPECT_FALSE((*pages)[0].note);
    EXPECT_FALSE((*pages)[0].words.empty());
    save_to(session, *id, tmp / "partly.pdf");
    // The first line (seven words) is not in the layer, and not in the count either.
    EXPECT_EQ(pdftotext_count(tmp / "partly.pdf"), (*pages)[0].words.size());
    EXPECT_LE((*pages)[0].words.size(), drawn_words(turned_scans() / "rotate0.txt").size() - 7);
  }
}

} // namespace
} // namespace folvex_engine_ocr_tests
