// Page marks through the session: a header and footer with the session's date, watermarks from
// text and from a PDF page, backgrounds, their removal, and the record's marks that the
// commands' enable rules read; saves checked by qpdf, pdftotext and mutool.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "edit_test_support.h"
#include "folvex/engine/session.h"
#include "folvex/testing/pnm.h"

namespace folvex_engine_tests {
namespace {

using namespace folvex_engine;
using namespace folvex_engine::edits;
using folvex_edit::MarkKind;

// A reportlab page of the given size filled blue, as a picked watermark source.
folvex_cos::bytes::SharedBuffer blue_page_pdf(int width, int height) {
  // The PDF is written to a temporary path but handed back as bytes in a shared buffer, so the
  // caller's MarkFile doesn't need the path after this returns.
  folvex_testing::TempDir dir;
  const auto out = (dir / "blue.pdf").string();
  // With "python3 -c" the interpreter sets sys.argv[0] to "-c", so the output path is argv[1] and
  // the width and height are argv[2] and argv[3].
  const auto run = folvex_testing::run_tool(
      {"/usr/bin/python3", "-c",
       "import sys\nfrom reportlab.pdfgen import canvas\n"
       "w, h = int(sys.argv[2]), int(sys.argv[3])\n"
       "c = canvas.Canvas(sys.argv[1], pagesize=(w, h))\n"
       "c.setFillColorRGB(0, 0, 1)\nc.rect(0, 0, w, h, stroke=0, fill=1)\nc.showPage()\nc.save()\n",
       out, std::to_string(width), std::to_string(height)});
  // EXPECT is used because ASSERT returns without a value and so compiles only in functions
  // returning void.
  EXPECT_EQ(run.exit_code, 0);
  return std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(out));
}

// The id must belong to an open document, as the result of find is dereferenced unchecked. The
// list is returned by value, so a result taken before an edit doesn't change with it.
std::vector<MarkKind> marks_of(Session &session, DocId id) { return session.find(id)->marks; }

TEST(PageMarksEdits, HeaderFooterPrintsTheSessionsDate) {
  Session session;
  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  EXPECT_TRUE(marks_of(session, id).empty());
  HeaderFooter edit;
  // Page indexes start at zero, so {0} is the document's only page.
  edit.pages = {0};
  edit.header_footer.header_center = "Printed <<yyyy-mm-dd>>";
  edit.header_footer.footer_right = "<<Page 1 of n>>";
  ASSERT_TRUE(session.apply(id, edit));
  EXPECT_EQ(marks_of(session, id), std::vector<MarkKind>{MarkKind::HeaderFooter});
  const auto saved = save_checked(session, id);
  // The expected date comes from the session, not from a clock of the test's own. Month and day
  // are padded to two digits to match the mm and dd of the pattern.
  const auto day = session.today();
  const auto text = folvex_testing::run_tool({"pdftotext", saved->path, "-"}).output;
  EXPECT_NE(text.find(fmt::format("Printed {}-{:02}-{:02}", day.year, day.month, day.day)),
            std::string::npos)
      << text;
  // The n in the footer's pattern becomes the page count, which is 1 here.
  EXPECT_NE(text.find("Page 1 of 1"), std::string::npos) << text;
  // The page's own text must still be there: the marks are added to the content and don't replace
  // it.
  EXPECT_NE(text.find("Hello"), std::string::npos);
  ASSERT_TRUE(session.undo(id));
  EXPECT_TRUE(marks_of(session, id).empty());
}

// A blue 100 × 50 page as the watermark: centred on the page, fitted to its width, and the
// update flag replacing it.
TEST(PageMarksEdits, WatermarkFromAPdfPageIsCentred) {
  Session session;
  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  Watermark edit;
  edit.pages = {0};
  edit.source = MarkFile{"blue.pdf", blue_page_pdf(100, 50), 0};
  // Fitting the 100 × 50 source to the 612-wide page scales it by 6.12 to 612 × 306, and 0.5
  // halves that to 306 × 153.
  edit.settings.scale = 0.5;
  // Full opacity keeps the drawn colour pure blue for the pixel test below, and zero rotation
  // makes the bounding box of the blue pixels the rectangle itself.
  edit.settings.opacity = 1;
  edit.settings.rotation = 0;
  ASSERT_TRUE(session.apply(id, edit));
  edit.update = true;
  ASSERT_TRUE(session.apply(id, edit));
  EXPECT_EQ(marks_of(session, id), std::vector<MarkKind>{MarkKind::Watermark});
  const auto saved = save_checked(session, id);
  // Rewritten by qpdf, which keeps only what the file still references.
  folvex_testing::TempDir rewritten;
  const auto kept = (rewritten / "kept.pdf").string();
  folvex_testing::run_tool({"qpdf", saved->path, kept});
  const auto json = folvex_testing::run_tool({"qpdf", "--json=2", kept}).output;
  std::size_t watermarks = 0;
  for (std::size_t at = json.find("\"/QvMark\": \"/Watermark\""); at != std::string::npos;
       at = json.find("\"/QvMark\": \"/Watermark\"", at + 1))
    ++watermarks;
  EXPECT_EQ(watermarks, 1u);  // the update replaced the first one

  folvex_testing::TempDir dir;
  const auto out = (dir / "page.pnm").string();
  // At 72 dpi one pixel is one point, so pixel positions can be compared directly with page
  // coordinates.
  folvex_testing::run_tool({"mutool", "draw", "-q", "-c", "rgb", "-r", "72", "-o", out,
                            saved->path, "1"});
  const auto bytes = folvex_testing::read_file(out);
  const auto picture = folvex_testing::read_pnm(std::string(bytes.begin(), bytes.end()));
  ASSERT_EQ(picture.width, 612);
  // The bounds start inside out, so the first blue pixel sets all four. If no pixel is blue they
  // stay at 612 and -1 and the checks below fail.
  int x0 = picture.width, x1 = -1, y0 = picture.height, y1 = -1;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      const unsigned char *p = picture.at(x, y);
      // A white page has high red and green and black text has low blue, so neither counts as the
      // mark.
      if (p[2] > 200 && p[0] < 60 && p[1] < 60) {
        x0 = std::min(x0, x), x1 = std::max(x1, x), y0 = std::min(y0, y), y1 = std::max(y1, y);
      }
    }
  // Half the fit (612 wide): 306 × 153 around the centre (306, 396).
  EXPECT_NEAR(x0, 153, 2);
  EXPECT_NEAR(x1, 459, 2);
  // Half of 153 is 76.5, which the tolerance of 2 absorbs. The mark is centred vertically, so it
  // makes no difference that picture rows run downwards and PDF coordinates upwards.
  EXPECT_NEAR(y0, 396 - 76, 2);
  EXPECT_NEAR(y1, 396 + 76, 2);
}

TEST(PageMarksEdits, SourcesThatCannotBeUsed) {
  Session session;
  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  // A file that forbids copying its pages is not stamped into another document.
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "in.pdf", one_page_pdf());
  // The user password is empty, so the file opens without one and the refusal comes from its
  // permissions, as the expected message says.
  ASSERT_EQ(folvex_testing::run_tool({"qpdf", "--encrypt", "", "owner", "256", "--modify=none",
                                      "--assemble=n", "--", (dir / "in.pdf").string(),
                                      (dir / "locked.pdf").string()})
                .exit_code,
            0);
  const auto locked = std::make_shared<const folvex_cos::bytes::Buffer>(
      folvex_testing::read_file(dir / "locked.pdf"));
  struct Case {
    const char *name;
    Edit edit;
    std::string message;
  };
  Watermark from_locked;
  from_locked.pages = {0};
  from_locked.source = MarkFile{"locked.pdf", locked, 0};
  Watermark from_picture;
  from_picture.pages = {0};
  // These eight bytes are the PNG signature with nothing after it: enough to be taken for a PNG,
  // after which reading runs out of data.
  from_picture.source = MarkFile{"logo.png", buffer_of("\x89PNG\r\n\x1a\n"), 0};
  Background background_picture;
  background_picture.pages = {0};
  background_picture.source = MarkFile{"logo.jpg", buffer_of("\xff\xd8\xff"), 0};
  Watermark past_page;
  past_page.pages = {0};
  // Index 3 is past the end of a one-page source. This edit is kept out of the table because only
  // its refusal is checked, not its message.
  past_page.source = MarkFile{"blue.pdf", blue_page_pdf(10, 10), 3};
  RemovePageMarks nothing{1};
  const Case cases[] = {
      {"copying forbidden", from_locked,
       "couldn't use locked.pdf: its security settings don't allow copying pages"},
      {"damaged picture watermark", from_picture, "logo.png: Read Error: file truncated"},
      {"damaged picture background", background_picture, "logo.jpg: not a JPEG file"},
      {"nothing to remove", nothing, "there is nothing to remove"},
  };
  // The cases share one document, so the empty marks list checked at the end shows that no refused
  // edit left a mark behind.
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    const auto refused = session.apply(id, c.edit);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error().message(), c.message);
  }
  EXPECT_FALSE(session.apply(id, past_page));
  EXPECT_TRUE(marks_of(session, id).empty());
}

TEST(PageMarksEdits, RemovingMarksTurnsTheRecordsListOff) {
  Session session;
  const DocId id = open_bytes(session, buffer_of(one_page_pdf()));
  Background background;
  background.pages = {0};
  Watermark watermark;
  watermark.pages = {0};
  watermark.settings.text = "DRAFT";
  watermark.settings.rotation = 0;  // pdftotext reads a turned word letter by letter
  ASSERT_TRUE(session.apply(id, background));
  ASSERT_TRUE(session.apply(id, watermark));
  EXPECT_EQ(marks_of(session, id),
            (std::vector<MarkKind>{MarkKind::Background, MarkKind::Watermark}));
  // The value 1 selects the watermark, as the undo label below confirms, and the background must
  // stay.
  ASSERT_TRUE(session.apply(id, RemovePageMarks{1}));
  EXPECT_EQ(marks_of(session, id), std::vector<MarkKind>{MarkKind::Background});
  const auto undone = session.undo(id);
  ASSERT_TRUE(undone);
  EXPECT_EQ(*undone, "Remove watermark");
  EXPECT_EQ(marks_of(session, id),
            (std::vector<MarkKind>{MarkKind::Background, MarkKind::Watermark}));
  const auto saved = save_checked(session, id);
  // Reading the saved text shows that the undo brought back the page content and not just the
  // marks list.
  const auto text = folvex_testing::run_tool({"pdftotext", saved->path, "-"}).output;
  EXPECT_NE(text.find("DRAFT"), std::string::npos) << text;
}

} // namespace
} // namespace folvex_engine_tests
