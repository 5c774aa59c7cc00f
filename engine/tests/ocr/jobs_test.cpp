// Recognition jobs without the slow part where it is not needed: the chosen pages, the notes of
// skipped and failed pages, the progress callback, the render scale and the word placement.
#include "../session_test_support.h"
#include "ocr_support.h"

namespace folvex_engine_ocr_tests {
namespace {

using folvex_engine::DocId;
using folvex_engine::Session;
namespace ocr = folvex_engine::ocr;

// Uses EXPECT because a function that returns a value cannot use ASSERT. If opening fails, the
// failure is recorded and the caller goes on with a default id.
DocId open_text(Session &session, const std::string &pdf) {
  auto id = session.open("t.pdf", std::nullopt, folvex_engine_tests::buffer_of(pdf), std::nullopt);
  EXPECT_TRUE(id) << id.error().message();
  return id.value_or(DocId{});
}

const folvex_ocr::Ocr &shared_engine() {
  // Static, so the engine is made once, at the first call, and the reference handed out stays
  // valid for the tests that follow.
  static const auto engine = ocr::engine();
  EXPECT_TRUE(engine) << engine.error();
  return **engine;
}

// Page numbers count from 0, so a three-page document has pages 0 to 2. From {5, 2, 0, 0, 3, 1}
// the pages 5 and 3 are dropped without an error, while the order asked for and the repeated 0 are
// kept: {2, 0, 0, 1}. An empty list means every page.
TEST(OcrJobs, ChosenPagesAreEveryPageOrTheListedOnesInsideTheDocument) {
  Session session;
  const DocId id = open_text(session, folvex_engine_tests::text_pages_pdf(3));
  struct Case {
    std::vector<std::size_t> asked;
    std::vector<std::size_t> chosen;
  } cases[] = {{{}, {0, 1, 2}}, {{5, 2, 0, 0, 3, 1}, {2, 0, 0, 1}}};
  for (const auto &c : cases) {
    const auto job = session.ocr_job(id, c.asked, {});
    ASSERT_TRUE(job);
    EXPECT_EQ(job->chosen, c.chosen);
    // The job describes all the document's pages whatever was chosen, so chosen holds indexes into
    // the whole document.
    EXPECT_EQ(job->pages.size(), 3u);
  }
  EXPECT_FALSE(session.ocr_job(DocId{99}, {}, {}));
  const auto missing = session.recognize_text(DocId{99}, {}, {});
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "no such document");
}

TEST(OcrJobs, PagesWithTextOrThatFailToDrawAreNotedNotRead) {
  Session session;
  const std::string blank = folvex_engine_tests::one_page_pdf();
  const DocId id = open_text(session, folvex_engine_tests::text_pages_pdf(2));
  // Not const, because the job's settings and bytes are changed further down to run it again.
  auto job = session.ocr_job(id, {}, {"en", 300, true});
  ASSERT_TRUE(job);
  // An empty callback is allowed: the run then goes through all the chosen pages without
  // reporting.
  const auto pages = job->run(shared_engine(), {});
  ASSERT_EQ(pages.size(), 2u);
  for (const auto &page : pages) {
    EXPECT_EQ(page.note, "the page already contains text");
    EXPECT_TRUE(page.had_text);
    EXPECT_TRUE(page.words.empty());
  }
  // Each result carries its own page index, so a result can be matched to its page without relying
  // on its position.
  EXPECT_EQ(pages[1].page, 1u);

  // Bytes the renderer cannot read: a note with its message, and no text claimed.
  for (const bool skip : {true, false}) {
    SCOPED_TRACE(skip);
    job->settings.skip_pages_with_text = skip;
    // Only the job's bytes are replaced; its list of chosen pages stays, which is why two results
    // still come back.
    job->bytes = folvex_engine_tests::buffer_of("not a PDF");
    const auto failed = job->run(shared_engine(), {});
    ASSERT_EQ(failed.size(), 2u);
    ASSERT_TRUE(failed[0].note);
    EXPECT_NE(failed[0].note, "the page already contains text");
    // Holds for both values of the flag: a page that could not be examined must not be reported as
    // having text.
    EXPECT_FALSE(failed[0].had_text);
  }

  // Text of white space only does not count: the page is read (and has no words).
  const std::string spaces = folvex_engine_tests::one_page_pdf();
  std::string only_blanks = spaces;
  // Both strings are 7 characters long, so the stream's length and the offsets of the objects
  // after it stay correct. A replacement of another length would damage the file.
  only_blanks.replace(only_blanks.find("(Hello)"), 7, "(     )");
  const DocId blank_id = open_text(session, only_blanks);
  const auto read = session.ocr_job(blank_id, {}, {"en", 300, true})->run(shared_engine(), {});
  ASSERT_EQ(read.size(), 1u);
  // No note means that the page was neither skipped nor failed, so it did go through recognition.
  EXPECT_FALSE(read[0].note);
  EXPECT_TRUE(read[0].words.empty());
}

// The callback is called before each page with the number done so far, and once more at the end
// with done equal to total. Three pages give {0, 3}, {1, 3}, {2, 3} and {3, 3}. Returning false at
// the first call gives no pages, yet the closing {3, 3} still comes.
TEST(OcrJobs, TheProgressCallbackCanStopAtOnceAndHearsTheEnd) {
  Session session;
  const DocId id = open_text(session, folvex_engine_tests::text_pages_pdf(3));
  // The skip flag is true and each page has text, so no page is recognised and the test stays
  // quick.
  const auto job = session.ocr_job(id, {}, {"en", 300, true});
  for (const bool go_on : {false, true}) {
    SCOPED_TRACE(go_on);
    std::vector<std::pair<std::size_t, std::size_t>> calls;
    const auto pages = job->run(shared_engine(), [&](std::size_t done, std::size_t total) {
      calls.emplace_back(done, total);
      return go_on;
    });
    if (go_on) {
      EXPECT_EQ(pages.size(), 3u);
      EXPECT_EQ(calls, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    } else {
      EXPECT_TRUE(pages.empty());
      EXPECT_EQ(calls, (std::vector<std::pair<std::size_t, std::size_t>>{{0, 3}, {3, 3}}));
    }
  }
}

TEST(OcrJobs, NoWordsAddNoUndoStep) {
  Session session;
  const DocId id = open_text(session, folvex_engine_tests::text_pages_pdf(2));
  // The two ways a page can have no words: skipped with a note, and read without finding any.
  const std::vector<ocr::OcrPage> none = {{{}, "the page already contains text", true, 0}, {{}, {}, false, 1}};
  EXPECT_EQ(session.apply_ocr(id, none), 0u);
  // Undo has nothing to take back, so an empty result left no step in the history.
  EXPECT_FALSE(session.undo(id));
  const auto all_text = session.recognize_text(id, {}, {"en", 300, true});
  ASSERT_TRUE(all_text) << all_text.error();
  // The same through recognize_text, which recognises and applies in one call.
  EXPECT_FALSE(session.undo(id));
}

TEST(OcrJobs, TheRenderScaleFollowsTheWantedDpiTheScanAndThePixelBudget) {
  Session session;
  const auto scan = session.open("scan300.pdf", std::nullopt, file_buffer(scans() / "scan300.pdf"), std::nullopt);
  ASSERT_TRUE(scan);
  // A page 14,400 points square, one 14,400 wide and 300 high, and one with a picture 1 pixel
  // wide.
  const DocId huge = open_text(session, folvex_engine_tests::one_page_pdf("", "/MediaBox [0 0 14400 14400]"));
  // Here the side limit decides, not the pixel budget: at 32,767 pixels wide the page is only
  // about 683 high, some 22 million pixels.
  const DocId wide = open_text(session, folvex_engine_tests::one_page_pdf("", "/MediaBox [0 0 14400 300]"));
  // Draws the picture 100 points wide. At 1 pixel across, its own resolution would be 0.01 pixels
  // a point, far too little to render text by.
  const std::string thin_content = "q 100 0 0 100 50 50 cm /Im1 Do Q";
  const DocId thin = open_text(
      session, folvex_engine_tests::make_pdf(
                   {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] /Contents 4 0 R "
                    "/Resources << /XObject << /Im1 5 0 R >> >> >>",
                    fmt::format("<< /Length {} >>\nstream\n{}\nendstream", thin_content.size(), thin_content),
                    "<< /Type /XObject /Subtype /Image /Width 1 /Height 50 /ColorSpace /DeviceGray "
                    "/BitsPerComponent 8 /Length 50 >>\nstream\n" + std::string(50, '\x80') + "\nendstream"}));
  // The scan's own pixels a point, as pdfimages counts its picture across the 400-point page
  // (300 dpi, rounded to whole pixels by the drawing).
  const auto rows = folvex_testing::pdfimages_rows((scans() / "scan300.pdf").string());
  ASSERT_EQ(rows.size(), 1u);
  // The picture's width in pixels over the page's 400 points. For example, 1667 pixels give
  // 4.1675, close to 300 / 72 = 4.1667, hence the tolerance in the next check.
  const float scan_scale = std::stof(rows[0][3]) / 400.0f;
  EXPECT_NEAR(scan_scale, 300.0f / 72, 0.01);
  // Scale is pixels a point, that is dpi / 72. The wanted 600 dpi (8.33) is held to the scan's own
  // 4.17, as drawing finer adds no detail; 150 dpi (2.08) lies below that and is kept; 30 dpi is
  // raised to 72, a scale of 1.
  struct Case {
    const char *what;
    DocId id;
    float dpi;
    float scale;
  } cases[] = {
      {"a 300-dpi scan asked at 600 renders at 300", *scan, 600, scan_scale},
      {"asked at 150 at 150", *scan, 150, 150.0f / 72},
      {"asked at 30 at 72", *scan, 30, 1},
      {"a 1-pixel-wide picture sets no bound", thin, 600, 600.0f / 72},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    const auto job = session.ocr_job(c.id, {}, {"en", c.dpi, true});
    ASSERT_TRUE(job);
    EXPECT_NEAR(job->render_scale(0), c.scale, 1e-4);
  }
  // No value at all for the thin picture, rather than a tiny one, which is why it sets no bound.
  EXPECT_FALSE(session.ocr_job(thin, {}, {})->source_resolution[0]);
  EXPECT_NEAR(*session.ocr_job(*scan, {}, {})->source_resolution[0], scan_scale, 1e-4);

  const float huge_scale = session.ocr_job(huge, {}, {"en", 600, true})->render_scale(0);
  // At 600 dpi each side would be 120,000 pixels. The budget of 40 million pixels brings it down
  // to about 6,324, a scale near 0.44. The lower bound in the next check makes sure the budget is
  // nearly used up, so pages are not drawn coarser than needed.
  EXPECT_LE(14400.0 * huge_scale * 14400.0 * huge_scale, 4e7);
  EXPECT_GT(14400.0 * huge_scale * 14400.0 * huge_scale, 3.9e7);
  const float wide_scale = session.ocr_job(wide, {}, {"en", 600, true})->render_scale(0);
  // The longest side may be at most 32,767 pixels, which on 14,400 points is a scale of about
  // 2.275.
  EXPECT_LE(14400.0 * wide_scale, 32767);
  EXPECT_GT(14400.0 * wide_scale, 32700);
}

// At 300 dpi the page would be 60,000 pixels wide. The scale is lowered to fit the side limit
// instead of failing the page, and letters of 160 points remain large enough to read.
TEST(OcrJobs, APageTooWideForTheEngineAtTheWantedDpiIsStillRead) {
  Session session;
  const std::string content = "BT /F1 160 Tf 200 90 Td (WIDE BANNER) Tj ET";
  const DocId id = open_text(
      session, folvex_engine_tests::make_pdf(
                   {"<< /Type /Catalog /Pages 2 0 R >>", "<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
                    "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 14400 300] /Contents 4 0 R "
                    "/Resources << /Font << /F1 << /Type /Font /Subtype /Type1 /BaseFont /Helvetica >> >> >> >>",
                    fmt::format("<< /Length {} >>\nstream\n{}\nendstream", content.size(), content)}));
  const auto pages = session.recognize_text(id, {}, {"en", 300, false});
  ASSERT_TRUE(pages) << pages.error();
  ASSERT_EQ(pages->size(), 1u);
  EXPECT_FALSE((*pages)[0].note) << *(*pages)[0].note;
  std::vector<std::string> words;
  for (const auto &w : (*pages)[0].words) words.push_back(w.text);
  EXPECT_EQ(words, (std::vector<std::string>{"WIDE", "BANNER"}));
}

// A placed word is an origin, the lower left corner as the word is read, with one vector along the
// word and one up its height, in page coordinates that start at the bottom left. Unturned, the
// word's bottom edge lies 10 points below the top: 792 - 10 = 782.
TEST(OcrJobs, WordsArePlacedWithThePagesTurn) {
  // A Letter page; its picture at 2 pixels a point as displayed. The word's box is the picture's
  // top-left 100 × 20 pixels: 50 × 10 points of the displayed page.
  const folvex_ocr::Word word{"w", 0, 0, 100, 20};
  struct Case {
    std::uint16_t rotation;
    folvex_ocr::PlacedWord placed;
  } cases[] = {
      {0, {"w", {0, 782}, {50, 0}, {0, 10}}},
      // The displayed top left is the page's bottom left, the word running up its left edge.
      {90, {"w", {10, 0}, {0, 50}, {-10, 0}}},
      {180, {"w", {612, 10}, {-50, 0}, {0, -10}}},
      {270, {"w", {602, 792}, {0, -50}, {10, 0}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.rotation);
    folvex_render::inspect::PageInfo page;
    page.bounds = {0, 0, 612, 792};
    page.rotation = c.rotation;
    // A quarter turn swaps the displayed width and height, while bounds stay those of the unturned
    // page.
    page.view_width = c.rotation % 180 ? 792 : 612;
    page.view_height = c.rotation % 180 ? 612 : 792;
    // The picture's width must follow the displayed width, 1584 pixels for 792 points when turned
    // by 90, to keep two pixels a point in each case.
    const auto placed = ocr::place_word(word, static_cast<std::uint32_t>(page.view_width * 2), page);
    EXPECT_NEAR(placed.origin.x, c.placed.origin.x, 1e-3);
    EXPECT_NEAR(placed.origin.y, c.placed.origin.y, 1e-3);
    EXPECT_NEAR(placed.along.x, c.placed.along.x, 1e-3);
    EXPECT_NEAR(placed.along.y, c.placed.along.y, 1e-3);
    EXPECT_NEAR(placed.up.x, c.placed.up.x, 1e-3);
    EXPECT_NEAR(placed.up.y, c.placed.up.y, 1e-3);
  }
  // A word with its line's band is laid on the band (its ink box reaching lower is not used).
  folvex_ocr::Word on_band{"w", 0, 0, 100, 20};
  // The band runs from 2 to 30 pixels down, the word's own box from 0 to 20, so the two would give
  // different origins and heights.
  on_band.on_line = {0, 2, 100, 30};
  folvex_render::inspect::PageInfo page;
  page.bounds = {0, 0, 612, 792};
  page.view_width = 612;
  page.view_height = 792;
  const auto placed = ocr::place_word(on_band, 1224, page);
  // The band's lower edge, 30 pixels or 15 points down, sets the origin; the word's own box would
  // give 792 - 10.
  EXPECT_NEAR(placed.origin.y, 792 - 15, 1e-3);
  // The band's height: (30 - 2) / 2 = 14 points, where the word's own box would give 10.
  EXPECT_NEAR(placed.up.y, 14, 1e-3);
  EXPECT_NEAR(placed.along.x, 50, 1e-3);
}

}  // namespace
}  // namespace folvex_engine_ocr_tests
