// Watermarks, backgrounds and stamps: refusals before anything is written, what the streams
// draw, and how they render over or behind the page.
#include <gtest/gtest.h>

#include <cmath>

#include "edit_pages.h"
#include "folvex/edit/marks.h"
#include "folvex/fonts/text.h"
#include "marks_fixture.h"

namespace watermark_test {
namespace {

using folvex_cos::document::Document;
using folvex_edit::MarkKind;
using folvex_edit::Watermark;
using marks_fixture::shape;

// One 600 × 800 page drawing a red square (100..300) and a 1 × 1 blue image object 30.
Document red_square_page(std::string_view boxes = "/MediaBox [0 0 600 800]") {
  // Object 30 hangs off nothing in the page, so a test reaches it only by naming it in a Picture
  // as {30, 0}. The square is opaque red from (100, 100), 200 wide and 200 high, in PDF
  // coordinates with y growing upwards.
  return folvex_testing::open_objects({
      {1, "<< /Type /Catalog /Pages 2 0 R >>"},
      {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
      {3, fmt::format("<< /Type /Page /Parent 2 0 R {} /Contents 20 0 R >>", boxes)},
      {20, edit_pages::stream_object("1 0 0 rg 100 100 200 200 re f")},
      {30, marks_fixture::one_pixel_image(0, 0, 255)},
  });
}

// Splits the decoded stream of the first content element carrying the tag into lines. A page
// without such an element gives an empty vector, so callers check the size or use at() before
// relying on an index.
std::vector<std::string> ops_of_tag(Document& doc, std::string_view tag) {
  for (const auto& element : folvex_edit::contents(doc, marks_fixture::page_ref(doc)))
    if (folvex_edit::stream_tag(doc, element) == tag) {
      const std::string text = marks_fixture::decoded(doc, element);
      std::vector<std::string> lines;
      std::size_t start = 0;
      // A line is stored only once its line feed is found, so text after the last one is dropped:
      // "a\nb" yields just "a". An empty line is kept, which holds the indexes steady.
      for (std::size_t at; (at = text.find('\n', start)) != std::string::npos; start = at + 1)
        lines.push_back(text.substr(start, at - start));
      return lines;
    }
  return {};
}

// Cases with two faults pin the order of the checks: page numbers first, then the text, then the
// numeric settings. Reordering the checks changes which message comes back.
TEST(EditWatermark, RefusalsComeFirstAndInOrder) {
  Watermark text;
  text.text = "DRAFT";
  // Works on a copy of the valid "DRAFT" settings, so a case carries only the faults its own
  // change introduces.
  const auto with = [&](auto change) {
    Watermark w = text;
    change(w);
    return w;
  };
  // Page numbers count from zero, in the settings and in the messages alike: on this one-page
  // document 1 is the first that doesn't exist.
  struct Case {
    const char* name;
    std::vector<std::uint64_t> pages;
    Watermark settings;
    std::string message;
  };
  const Case cases[] = {
      {"page past the end before the text", {0, 1}, with([](Watermark& w) { w.text = ""; }),
       "page 1 does not exist"},
      {"empty text, no pages", {}, with([](Watermark& w) { w.text = ""; }),
       "type the watermark text first"},
      {"only spaces and line feeds", {0}, with([](Watermark& w) { w.text = " \n \r\n "; }),
       "type the watermark text first"},
      {"a character the standard fonts lack", {0},
       with([](Watermark& w) { w.text = "Top\nSecr\u4e00t"; }),
       "the standard fonts can't draw \"\u4e00\" (U+4E00); only Western European characters can "
       "be added as text for now"},
      {"undrawable before bad settings", {0},
       with([](Watermark& w) { w.text = "\U0001F600"; w.opacity = NAN; }),
       "the standard fonts can't draw \"\U0001F600\" (U+1F600); only Western European characters "
       "can be added as text for now"},
      {"opacity not a number", {0}, with([](Watermark& w) { w.opacity = NAN; }),
       "invalid watermark settings"},
      {"rotation infinite", {0}, with([](Watermark& w) { w.rotation = INFINITY; }),
       "invalid watermark settings"},
      {"shift infinite", {0}, with([](Watermark& w) { w.offset_y = -INFINITY; }),
       "invalid watermark settings"},
      {"negative size", {0}, with([](Watermark& w) { w.size = -1; }),
       "invalid watermark settings"},
      {"picture checked too", {0},
       with([](Watermark& w) { w.picture = folvex_edit::Picture{{30, 0}, 1, 1, true}; w.offset_x = NAN; }),
       "invalid watermark settings"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh document per case, so that the check for modified objects sees this call alone.
    Document doc = red_square_page();
    const auto done = folvex_edit::add_watermark(doc, c.pages, c.settings, true);
    // Has to stop here on an unexpected success, because error() may be read only from a failed
    // result.
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().message(), c.message);
    // In the first case page 0 is valid and listed before the missing page, so an empty set also
    // shows that the whole list is checked before any page is written.
    EXPECT_TRUE(doc.modified_objects().empty());
  }
}

TEST(EditWatermark, AcceptedSettings) {
  // The expected graphics state name carries the opacity as a percentage: 0.5 gives QvGS50, and 2
  // is limited to 1 and gives QvGS100. Minus zero must pass where -1 is refused.
  struct Case {
    const char* name;
    std::string text;
    double size, opacity;
    std::string expected_state;
  };
  const Case cases[] = {
      {"tab drawn as a space", "A\tB", 10, 0.5, "/QvGS50 gs"},
      {"euro and sharp s", "\u20ac \u00df", 10, 0.5, "/QvGS50 gs"},
      {"minus zero is automatic", "X", -0.0, 0.5, "/QvGS50 gs"},
      {"opacity above 1 drawn at 1", "X", 10, 2, "/QvGS100 gs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = red_square_page();
    Watermark w;
    w.text = c.text;
    w.size = c.size;
    w.opacity = c.opacity;
    const std::uint64_t pages[] = {0};
    ASSERT_TRUE(folvex_edit::add_watermark(doc, pages, w, false));
    const auto lines = ops_of_tag(doc, "Watermark");
    // Looks for the operator as a whole line anywhere in the stream. If no watermark was written
    // the list is empty and the check fails.
    EXPECT_NE(std::find(lines.begin(), lines.end(), c.expected_state), lines.end());
  }
  // A picture watermark ignores its text, however blank.
  Document doc = red_square_page();
  // The same blank text without a picture would be refused with "type the watermark text first".
  Watermark picture;
  picture.text = "  ";
  picture.picture = folvex_edit::Picture{{30, 0}, 1, 1, true};
  const std::uint64_t pages[] = {0};
  EXPECT_TRUE(folvex_edit::add_watermark(doc, pages, picture, false));
}

TEST(EditWatermark, LinesTurningAndAutomaticSize) {
  Document doc = red_square_page();
  Watermark w;
  w.text = "A\nBB\nC";
  w.size = 10;
  w.rotation = 90;
  w.color = {1, 0, 0};
  const std::uint64_t pages[] = {0};
  ASSERT_TRUE(folvex_edit::add_watermark(doc, pages, w, false));
  const auto lines = ops_of_tag(doc, "Watermark");
  // The checks below index without bounds checking, so a different line count must end the test
  // here.
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[1], "/Artifact <</Type /Pagination /Subtype /Watermark /QvMark /Watermark>> BDC");
  // Moves the origin to the lower left corner of the shown box, which is 0 0 here; the next matrix
  // can then place the centre relative to that corner.
  EXPECT_EQ(lines[2], "1 0 0 1 0 0 cm");
  // The matrix is cos, sin, -sin, cos, then the centre of the 600 × 800 page. At 90 degrees cos is
  // 0 and sin is 1, giving 0 1 -1 0 300 400.
  EXPECT_EQ(lines[4], "0 1 -1 0 300 400 cm");
  EXPECT_EQ(lines[6], "/QvHelv 10 Tf");
  EXPECT_EQ(lines[7], "1 0 0 rg");
  // Line heights 11.5 around the centre, lowered by 3.5: 8, -3.5, -15.
  EXPECT_EQ(lines[8], fmt::format("1 0 0 1 {} 8 Tm (A) Tj", folvex_edit::n(-folvex_fonts::helvetica_width("A", 10) / 2)));
  // Only the height and the text are compared; the x before them depends on the width of the line.
  // The leading space makes the whole number match, not the tail of a longer one.
  EXPECT_TRUE(lines[9].find(" -3.5 Tm (BB)") != std::string::npos) << lines[9];
  EXPECT_TRUE(lines[10].find(" -15 Tm (C)") != std::string::npos) << lines[10];

  struct Turn {
    double degrees;
    std::string matrix;
  };
  // cos and sin of 45 degrees are both 0.7071, written with three decimals.
  for (const Turn& t : {Turn{45, "0.707 0.707 -0.707 0.707 300 400 cm"},
                        Turn{0, "1 0 0 1 300 400 cm"}}) {
    Document turned = red_square_page();
    // Size is left unset to get the automatic one. A single "X" is less than one unit wide at size
    // 1, so 500 over its width exceeds 300 and the upper limit decides the result.
    Watermark one;
    one.text = "X";
    one.rotation = t.degrees;
    ASSERT_TRUE(folvex_edit::add_watermark(turned, pages, one, false));
    const auto ops = ops_of_tag(turned, "Watermark");
    EXPECT_EQ(ops.at(4), t.matrix);
    // Automatic size: the line spans half the diagonal (1000 / 2 over the width of "X" at 1).
    EXPECT_EQ(ops.at(6), fmt::format("/QvHelv {} Tf", folvex_edit::n(std::clamp(
                                                          500 / folvex_fonts::helvetica_width("X", 1),
                                                          6.0, 300.0))));
  }
}

TEST(EditWatermark, BehindReplaceAndAdd) {
  Watermark w;
  w.text = "DRAFT";
  const std::uint64_t pages[] = {0};
  Document doc = red_square_page();
  w.behind = true;
  ASSERT_TRUE(folvex_edit::add_watermark(doc, pages, w, false));
  EXPECT_EQ(shape(doc), "Watermark S20");
  // With the update flag off the earlier mark stays. Drawing over the page also wraps the page's
  // own stream in q and Q, so that its red fill colour and other state don't carry into the mark.
  w.behind = false;
  ASSERT_TRUE(folvex_edit::add_watermark(doc, pages, w, false));
  EXPECT_EQ(shape(doc), "Watermark q S20 Q Watermark");
  // The update flag replaces every watermark of the page, the pair included.
  ASSERT_TRUE(folvex_edit::add_watermark(doc, pages, w, true));
  EXPECT_EQ(shape(doc), "q S20 Q Watermark");
}

// A blue picture at opacity 0.5 over the page blends with the red square and the white page;
// behind it, the opaque red square covers it.
TEST(EditWatermark, PictureBlendsOverOrStaysBehind) {
  struct Case {
    bool behind;
    std::string on_square, on_paper;
  };
  // Half of blue over red is (127.5, 0, 127.5) and over white (127.5, 127.5, 255). Bare paper
  // looks the same in both cases, since nothing opaque covers the picture there.
  for (const Case& c : {Case{false, "127 0 127", "127 127 255"},
                        Case{true, "255 0 0", "127 127 255"}}) {
    SCOPED_TRACE(c.behind ? "behind" : "over");
    Document doc = red_square_page();
    Watermark w;
    w.picture = folvex_edit::Picture{{30, 0}, 1, 1, true};
    w.opacity = 0.5;
    w.behind = c.behind;
    const std::uint64_t pages[] = {0};
    ASSERT_TRUE(folvex_edit::add_watermark(doc, pages, w, false));
    folvex_testing::TempDir dir;
    const auto path = marks_fixture::saved(doc, dir, "picture.pdf");
    marks_fixture::expect_qpdf_clean(path);
    const auto picture = marks_fixture::rendered(path, 1, dir);
    // At 600 pixels wide one pixel is one point, so page coordinates can be used as pixel
    // positions once y is flipped.
    ASSERT_EQ(picture.width, 600);
    // Allows a difference of 2 per channel, because 127.5 may be rounded either way. A pixel text
    // that doesn't hold three numbers counts as a mismatch; the wanted text must hold three.
    const auto near = [](const std::string& got, const std::string& want) {
      int a[3], b[3];
      if (std::sscanf(got.c_str(), "%d %d %d", &a[0], &a[1], &a[2]) != 3) return false;
      std::sscanf(want.c_str(), "%d %d %d", &b[0], &b[1], &b[2]);
      for (int i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 2) return false;
      return true;
    };
    // The square spans 100..300 up from the bottom: rows 500..700 of the picture.
    EXPECT_TRUE(near(marks_fixture::pixel(picture, 200, 600), c.on_square))
        << marks_fixture::pixel(picture, 200, 600);
    // Row 100 is y 700 on the page, well above the square.
    EXPECT_TRUE(near(marks_fixture::pixel(picture, 450, 100), c.on_paper))
        << marks_fixture::pixel(picture, 450, 100);
  }
}

TEST(EditBackground, FillsTheShownPage) {
  // The crop box is 100..400 × 200..600 inside a 600 × 800 media box.
  Document doc = red_square_page("/MediaBox [0 0 600 800] /CropBox [100 200 400 600]");
  folvex_edit::Background b;
  b.color = {0, 1, 0};
  // Unlike a watermark, which refuses this value as an invalid setting, a background accepts it.
  b.opacity = NAN;  // drawn opaque
  const std::uint64_t pages[] = {0};
  ASSERT_TRUE(folvex_edit::add_background(doc, pages, b, false));
  EXPECT_EQ(shape(doc), "Background S20");
  const auto ops = ops_of_tag(doc, "Background");
  // The origin moves to the crop box's lower left corner, so the rectangle below starts at 0 0 and
  // measures 400 - 100 = 300 by 600 - 200 = 400.
  EXPECT_EQ(ops.at(2), "1 0 0 1 100 200 cm");
  EXPECT_EQ(ops.at(3), "/QvGS100 gs");
  EXPECT_EQ(ops.at(5), "0 0 300 400 re f");
  // Rendered over the whole media box, the green covers exactly the crop box.
  auto page = *doc.get(3);
  // Done after the background is written, so its size still comes from the crop box. With the box
  // left in place the area around it would not be rendered and could not be probed.
  page.as_dict_mut()->remove("CropBox");
  doc.set(3, 0, page);
  folvex_testing::TempDir dir;
  const auto path = marks_fixture::saved(doc, dir, "background.pdf");
  const auto picture = marks_fixture::rendered(path, 1, dir);
  ASSERT_EQ(picture.height, 800);
  const auto green = std::string("0 255 0");
  EXPECT_EQ(marks_fixture::pixel(picture, 350, 250), green);   // crop box, above the square
  EXPECT_EQ(marks_fixture::pixel(picture, 150, 650), "255 0 0");  // the square drawn over it
  // Flipping y turns 200..600 into rows 200..600 again on an 800 high page, so the corners have
  // the same numbers in the picture. The probes keep a pixel or two away from the edge itself.
  EXPECT_EQ(marks_fixture::pixel(picture, 101, 201), green);   // just inside the corners
  EXPECT_EQ(marks_fixture::pixel(picture, 398, 598), green);
  EXPECT_EQ(marks_fixture::pixel(picture, 98, 400), "255 255 255");  // just outside
  EXPECT_EQ(marks_fixture::pixel(picture, 402, 400), "255 255 255");
  EXPECT_EQ(marks_fixture::pixel(picture, 250, 198), "255 255 255");
  EXPECT_EQ(marks_fixture::pixel(picture, 350, 602), "255 255 255");
}

TEST(EditBackground, PictureFitsAndReplaces) {
  Document doc = red_square_page();
  folvex_edit::Background b;
  b.picture = folvex_edit::Picture{{30, 0}, 100, 50, true};
  const std::uint64_t pages[] = {0};
  ASSERT_TRUE(folvex_edit::add_background(doc, pages, b, false));
  ASSERT_TRUE(folvex_edit::add_background(doc, pages, b, true));
  EXPECT_EQ(shape(doc), "Background S20");
  const auto ops = ops_of_tag(doc, "Background");
  EXPECT_EQ(ops.at(4), "1 0 0 1 300 400 cm");
  // The 100 × 50 picture grows by the smaller of 600 / 100 = 6 and 800 / 50 = 16, giving 600 ×
  // 300. Offsets of minus half of each centre it on the origin set by the line before.
  EXPECT_EQ(ops.at(5), "600 0 0 300 -300 -150 cm");
  EXPECT_EQ(ops.at(6), "/QvPic30 Do");
  const std::uint64_t missing[] = {1};
  EXPECT_EQ(folvex_edit::add_background(doc, missing, b, false).error(),
            folvex_edit::EditError::no_page(1));
}

TEST(EditStamp, AppendsUnderTheCallersTag) {
  Document doc = red_square_page();
  ASSERT_TRUE(folvex_edit::stamp(doc, 0, "Redaction", "BT /QvTimes 9 Tf (x) Tj ET\n"));
  ASSERT_TRUE(folvex_edit::stamp(doc, 0, "OCR", "BT 3 Tr ET\n"));
  // The second stamp goes after the first and reuses the q and Q already around the page's content
  // instead of adding another pair.
  EXPECT_EQ(shape(doc), "q S20 Q Redaction OCR");
  folvex_cos::document::SharedObject keep;
  // The stamped operators name only QvTimes, yet both fonts are expected in the page's resources.
  EXPECT_EQ(marks_fixture::keys(marks_fixture::category(doc, 0, "Font", keep)),
            (std::vector<std::string>{"QvHelv", "QvTimes"}));
  EXPECT_EQ(folvex_edit::stamp(doc, 1, "OCR", "").error(), folvex_edit::EditError::no_page(1));
  // Stamps under these tags must not be reported as marks, although they are tagged streams too.
  EXPECT_TRUE(folvex_edit::marks_present(doc).empty());
}

}  // namespace
}  // namespace watermark_test
