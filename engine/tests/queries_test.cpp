// The document queries: redaction marks, the offset of a dragged selection, and the words of a
// document (compared with pdftotext -bbox), with the grouping of glyphs into words.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "folvex/engine/page_words.h"
#include "folvex/render/raster/raster.h"
#include "edit_test_support.h"

namespace folvex_engine_tests {
namespace {

using folvex_engine::DocId;
using folvex_engine::Session;

// PDF names are case-sensitive, so /redact is not a redaction mark, and neither is the square. Of
// the four comments only the first and the last count.
TEST(RedactionMarks, CountsExactlyRedactComments) {
  Session session;
  const std::string annots = "/Annots [5 0 R 6 0 R 7 0 R 8 0 R]";
  const DocId id = open_bytes(
      session, buffer_of(one_page_pdf("", annots,
                                      {"<< /Type /Annot /Subtype /Redact /Rect [10 10 50 50] >>",
                                       "<< /Type /Annot /Subtype /redact /Rect [10 10 50 50] >>",
                                       "<< /Type /Annot /Subtype /Square /Rect [10 10 50 50] >>",
                                       "<< /Type /Annot /Subtype /Redact /Rect [60 60 90 90] >>"})));
  const auto *record = session.find(id);
  ASSERT_TRUE(record);
  // Checked before the count, so that the 2 below comes from telling the subtypes apart and not
  // from comments lost while the file was read.
  ASSERT_EQ(record->info.annotations.size(), 4u) << "every comment is in the summary";
  EXPECT_EQ(record->redaction_marks(), 2u);
}

// The bounds stay those of the unrotated page, 612 × 792, while w and h are the size as displayed.
// For a rotation of 90 or 270 the caller has to pass them swapped, as 792 and 612.
folvex_render::inspect::PageInfo page_info(std::uint16_t rotation, float w, float h) {
  folvex_render::inspect::PageInfo page;
  page.bounds = {0, 0, 612, 792};
  page.view_width = w;
  page.view_height = h;
  page.rotation = rotation;
  return page;
}

// The drag comes in displayed units with y downward, and the offset is in page units with y
// upward. Each component is taken as a share of the displayed size, turned back by the page's
// rotation and scaled to the page's bounds.
TEST(ObjectMoveOffset, UndoesRotationAndTurnsTheVerticalAxis) {
  Session session;
  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  auto *record = session.find(id);
  // The page list of the open one-page document is replaced, so one record covers all four
  // rotations and, at index 2, a page displayed with size 0. Only this summary changes, not the
  // file's own pages.
  record->info.pages = {page_info(0, 612, 792), page_info(90, 792, 612), page_info(0, 0, 0),
                        page_info(180, 612, 792), page_info(270, 792, 612)};
  using A = std::array<float, 2>;
  EXPECT_EQ(record->object_move_offset(0, 0, 10), (A{0, -10})) << "a downward drag goes down";
  // The sign of the zero doesn't matter, since -0.0f and 0.0f compare equal.
  EXPECT_EQ(record->object_move_offset(0, 6.12f, 0), (A{6.12f, -0.0f}));
  // 7.92 is 1% of the displayed width of 792. On this page that direction runs along the height,
  // also 792, so the offset is 7.92 upward.
  const auto turned = record->object_move_offset(1, 7.92f, 0);
  ASSERT_TRUE(turned);
  EXPECT_NEAR((*turned)[0], 0, 1e-4);
  EXPECT_NEAR((*turned)[1], 7.92, 1e-4) << "a rightward drag on a page turned by 90 goes up";
  const auto zero = record->object_move_offset(2, 1, 1);
  ASSERT_TRUE(zero);
  EXPECT_NEAR((*zero)[0], 612000, 0.5) << "a displayed size of 0 counts as 0.001";
  EXPECT_NEAR((*zero)[1], -792000, 0.5);
  // Upside down, both axes are reversed: a drag to the right goes left on the page, and a downward
  // drag goes up.
  const auto upside = record->object_move_offset(3, 6.12f, 7.92f);
  ASSERT_TRUE(upside);
  EXPECT_NEAR((*upside)[0], -6.12, 1e-4);
  EXPECT_NEAR((*upside)[1], 7.92, 1e-4);
  // 6.12 is 1% of the displayed height of 612. With a rotation of 270 a downward drag runs to the
  // left along the page's width, also 612, giving -6.12.
  const auto left = record->object_move_offset(4, 0, 6.12f);
  ASSERT_TRUE(left);
  EXPECT_NEAR((*left)[0], -6.12 * 612 / 612, 1e-3);
  EXPECT_NEAR((*left)[1], 0, 1e-4);
  EXPECT_EQ(record->object_move_offset(0, 0, 0), (A{0, -0.0f})) << "a zero move is allowed";

  // Five pages were set above, so index 5 is the first one past the end.
  EXPECT_EQ(record->object_move_offset(5, 1, 1).error(), "the page no longer exists");
  EXPECT_EQ(record->object_move_offset(0, INFINITY, 1).error(),
            "the move must be finite and non-zero");
  EXPECT_EQ(record->object_move_offset(0, 1, NAN).error(), "the move must be finite and non-zero");
}

// The rectangle is in view coordinates with y downward: y0 is the top edge and y1 the bottom edge.
folvex_render::text::TextGlyph glyph(std::string text, float x0, float y0, float x1, float y1) {
  folvex_render::text::TextGlyph g;
  g.text = std::move(text);
  g.rect = {x0, y0, x1, y1};
  return g;
}

// Each way of starting a word is isolated. "a" and "_" touch, as do "_" and "x", so only the kind
// of character parts them. "y" and "z" touch too, and only the break flag at index 7 parts them.
// "q" has no flag and is parted by its line number.
TEST(PageWords, UnderscoresBreaksAndLines) {
  folvex_render::text::PageText text;
  text.glyphs = {glyph("N", 10, 10, 16, 22), glyph("a", 16, 10, 22, 22), glyph("_", 22, 10, 28, 22),
                 glyph("_", 28, 10, 34, 22), glyph("x", 34, 10, 40, 22), glyph(" ", 40, 10, 44, 22),
                 glyph("y", 44, 10, 50, 22), glyph("z", 50, 10, 56, 22), glyph("q", 10, 30, 16, 42)};
  text.lines = {0, 0, 0, 0, 0, 0, 0, 0, 1};
  text.breaks = {false, false, false, false, false, false, false, true}; // shorter: last unflagged
  const auto page = page_info(0, 612, 792);
  const auto words = folvex_engine::js::page_words(text, page);
  std::vector<std::string> texts;
  for (const auto &w : words)
    texts.push_back(w.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Na", "__", "x", "y", "z", "q"}))
      << "underscores stay apart from letters; a blank glyph, a break flag and a new line start "
         "words";
  // The checks below index up to words[3], so a wrong count has to end the test here.
  ASSERT_EQ(words.size(), 6u);
  // View (10, 10)-(22, 22) on an unrotated 612 × 792 page: y turned upward.
  const auto near = [](const std::array<double, 4> &a, const std::array<double, 4> &b) {
    // The glyph rectangles are floats and the word rectangles doubles, so the edges are compared
    // with a tolerance and not for equality.
    for (std::size_t i = 0; i < 4; ++i)
      if (std::fabs(a[i] - b[i]) > 1e-3)
        return false;
    return true;
  };
  EXPECT_TRUE(near(words[0].rect, {10, 770, 22, 782}));
  EXPECT_TRUE(near(words[3].rect, {44, 770, 50, 782}));

  // The same glyphs on a page displayed turned by 90. The view's y range 10 to 22 becomes the
  // page's x range, and the view's x range 10 to 22 becomes its y range counted from the bottom,
  // so "Na" ends up at (10, 10)-(22, 22).
  const auto turned = folvex_engine::js::page_words(text, page_info(90, 792, 612));
  ASSERT_EQ(turned.size(), 6u);
  // u = x / 792, v = y / 612; rotation 90 gives (v, 1 − u).
  const auto &r = turned[0].rect;
  EXPECT_NEAR(r[0], 612.0 * 10 / 612, 1e-3);
  EXPECT_NEAR(r[2], 612.0 * 22 / 612, 1e-3);
  EXPECT_NEAR(r[1], 792 - 792.0 * (1 - 10.0 / 792), 1e-3);
  EXPECT_NEAR(r[3], 792 - 792.0 * (1 - 22.0 / 792), 1e-3);
}

struct PopplerWord {
  std::string text;
  double x0, y0, x1, y1; // top-down
};

// Runs pdftotext on the first page only and picks the words out of its XHTML with a regular
// expression. The groups come in the order xMin, yMin, xMax, yMax, text, and the text still holds
// entities such as &lt;, which have to be turned back before it can be compared.
std::vector<PopplerWord> pdftotext_words(const std::filesystem::path &file) {
  const auto run =
      folvex_testing::run_tool({"pdftotext", "-bbox", "-f", "1", "-l", "1", file.string(), "-"});
  std::vector<PopplerWord> words;
  const std::regex pattern(R"re(<word xMin="([\d.]+)" yMin="([\d.]+)" xMax="([\d.]+)" yMax="([\d.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(run.output.begin(), run.output.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    std::string text = (*it)[5];
    for (const auto &[entity, plain] : std::vector<std::pair<std::string, std::string>>{
             {"&amp;", "&"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}})
      for (std::size_t at = text.find(entity); at != std::string::npos; at = text.find(entity))
        text.replace(at, entity.size(), plain);
    words.push_back({text, std::stod((*it)[1]), std::stod((*it)[2]), std::stod((*it)[3]),
                     std::stod((*it)[4])});
  }
  return words;
}

// Compares number, order, text and position of the words, so both sides must split the page alike
// and list it in the same reading order.
TEST(Words, MatchPdftotextOnACorpusPage) {
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  const auto path = folvex_testing::corpus_dir() /
                    "safedocs/Miscellaneous-Targeted-Test-PDFs/list-of-uri-actions-with-base.pdf";
  Session session;
  const DocId id = open_bytes(session, corpus_file(path));
  const auto *record = session.find(id);
  const auto ours = record->words();
  const auto theirs = pdftotext_words(path);
  // Without this, a pattern that no longer fits the output of pdftotext would leave an empty list,
  // and two empty lists would pass.
  ASSERT_GT(theirs.size(), 40u);
  // Shown if the counts differ, since a bare pair of numbers wouldn't tell where the splitting
  // went apart.
  std::string listed;
  for (const auto &w : ours)
    listed += "[" + w.text + "] ";
  ASSERT_EQ(ours.size(), theirs.size()) << listed;
  // pdftotext measures y from the top, our words from the bottom. The lower edge rect[1] therefore
  // pairs with y1, and the upper edge rect[3] with y0.
  const double height = record->info.pages[0].bounds[3];
  for (std::size_t i = 0; i < ours.size(); ++i) {
    EXPECT_EQ(ours[i].text, theirs[i].text) << i;
    EXPECT_EQ(ours[i].page, 0u);
    EXPECT_NEAR(ours[i].rect[0], theirs[i].x0, 1.0) << ours[i].text;
    EXPECT_NEAR(ours[i].rect[2], theirs[i].x1, 1.0) << ours[i].text;
    EXPECT_NEAR(ours[i].rect[1], height - theirs[i].y1, 1.0) << ours[i].text;
    EXPECT_NEAR(ours[i].rect[3], height - theirs[i].y0, 1.0) << ours[i].text;
  }
}

// Stalls the text of page 0 until the caller cancels it (or 10 s pass).
void stall_first_page(const folvex_render::raster::RenderRequest &request,
                      const std::atomic<bool> *cancel) {
  // Other pages go on at once, so their words still arrive. Without a cancel flag nobody could end
  // the stall early.
  if (request.page != 0 || !cancel)
    return;
  // An end of its own keeps the test from hanging if the cancel never comes. It lies far above the
  // 120 s accepted below, so a missing cancel shows up as a failure.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(300);
  while (!cancel->load() && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
}

// Both pages share one content stream and one font, so each gives "Hello" and "world". Four words
// without a stall and two with it show that exactly the first page dropped out.
TEST(Words, APageOverrunningTheLimitCountsAsFailed) {
  const std::string two_pages = make_pdf({
      "<< /Type /Catalog /Pages 2 0 R >>",
      "<< /Type /Pages /Kids [3 0 R 4 0 R] /Count 2 >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R /Resources 6 0 R >>",
      "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 5 0 R /Resources 6 0 R >>",
      "<< /Length 42 >>\nstream\nBT /F1 24 Tf 72 700 Td (Hello world) Tj ET\nendstream",
      "<< /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >>",
  });
  Session session;
  const DocId id = open_bytes(session, buffer_of(two_pages));
  const auto *record = session.find(id);
  const auto all = record->words();
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[0].text, "Hello");
  EXPECT_EQ(all[3].page, 1u);

  // The hook and the limit are set outside the session. Both are reset straight after the call and
  // before the next ASSERT, which leaves the test on failure and would otherwise carry them into
  // later tests.
  folvex_render::raster::set_stall_hook_for_testing(stall_first_page);
  folvex_engine::set_words_limit_for_testing(std::chrono::seconds(1));
  const auto start = std::chrono::steady_clock::now();
  const auto words = record->words();
  const auto took = std::chrono::steady_clock::now() - start;
  folvex_render::raster::set_stall_hook_for_testing(nullptr);
  folvex_engine::set_words_limit_for_testing(std::chrono::nanoseconds(0));
  ASSERT_EQ(words.size(), 2u) << "the stalled first page adds nothing";
  EXPECT_EQ(words[0].page, 1u);
  EXPECT_EQ(words[0].text, "Hello");
  // The limit is 1 s; the wide margin allows for slow machines.
  EXPECT_LT(took, std::chrono::seconds(120)) << "the stall ended at the limit, not after 300 s";
}

} // namespace
} // namespace folvex_engine_tests
