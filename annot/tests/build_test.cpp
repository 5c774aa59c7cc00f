// Appearance streams by kind: the common frame, every kind's drawing compared with its template,
// and the refusals.
#include <gtest/gtest.h>

#include "folvex/annot/appearance.h"
#include "folvex/fonts/text.h"
#include "support.h"

namespace folvex_annot_tests {
namespace {

using folvex_annot::appearance::build;
using folvex_cos::object::Object;

// Used to count path operators where the full text would be too long to compare. It steps by one
// character after each match.
std::size_t occurrences(const std::string &text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
    ++n;
  return n;
}

TEST(Build, OpacityGraphicsStateAndMultiplyForHighlights) {
  // The points come as top left, top right, bottom left, bottom right. The drawn path has to swap
  // the last two, or the outline would cross itself like a bow tie.
  const auto quad = "/QuadPoints [0 10 100 10 0 0 100 0] /C [1 1 0]";
  const auto highlight = build(dict_of(fmt::format("<< /Subtype /Highlight /Rect [0 0 100 10] {} >>", quad)));
  ASSERT_TRUE(highlight);
  const auto &res = *highlight->dict.get("Resources")->as_dict();
  // A highlight needs the graphics state even at full opacity, because Multiply is what lets the
  // text below show through.
  EXPECT_EQ(Object(res), Object(dict_of(
      "<< /ExtGState << /GS0 << /Type /ExtGState /BM /Multiply /CA 1.0 /ca 1.0 >> >> >>")));
  EXPECT_EQ(content_of(*highlight), "/GS0 gs\n1 1 0 rg\n0 10 m 100 10 l 100 0 l 0 0 l h f\n");

  const auto underline = build(dict_of(fmt::format("<< /Subtype /Underline /Rect [0 0 100 10] {} >>", quad)));
  ASSERT_TRUE(underline);
  // Without reduced opacity or a blend mode no graphics state is needed. Resources is still
  // present, as an empty dictionary.
  EXPECT_TRUE(underline->dict.get("Resources")->as_dict()->empty());
  // The underline lies at 8% of the quadrilateral's height, 0.8 of 10. The strike-out further down
  // lies at 42%, 4.2 of 10.
  EXPECT_EQ(content_of(*underline), "1 1 0 RG\n0.7 w\n0 0.8 m 100 0.8 l S\n");

  const auto faint = build(dict_of(fmt::format("<< /Subtype /StrikeOut /CA 0.5 /Rect [0 0 100 10] {} >>", quad)));
  ASSERT_TRUE(faint);
  // Both CA and ca are set, so strokes and fills fade alike, and BM is left out because only the
  // highlight blends.
  EXPECT_EQ(Object(*faint->dict.get("Resources")->as_dict()),
            Object(dict_of("<< /ExtGState << /GS0 << /Type /ExtGState /CA 0.5 /ca 0.5 >> >> >>")));
  EXPECT_EQ(content_of(*faint), "/GS0 gs\n1 1 0 RG\n0.7 w\n0 4.2 m 100 4.2 l S\n");

  // Opacity is clamped: 3 counts as 1 (no state), -1 as 0.
  EXPECT_EQ(built(fmt::format("<< /Subtype /Underline /CA 3 /Rect [0 0 100 10] {} >>", quad)),
            "1 1 0 RG\n0.7 w\n0 0.8 m 100 0.8 l S\n");
  const auto none = build(dict_of(fmt::format("<< /Subtype /Underline /CA -1 /Rect [0 0 1 1] {} >>", quad)));
  ASSERT_TRUE(none);
  // A zero opacity is still written out as a state. Leaving it out would draw the line fully
  // opaque.
  EXPECT_EQ(*none->dict.get("Resources")->as_dict()->get("ExtGState")->as_dict()->get("GS0")->as_dict()->get("ca"),
            Object(0.0));
}

TEST(Build, BoxIsNormalisedAndBecomesTheBBox) {
  const auto stream = build(dict_of("<< /Subtype /Square /Rect [100 200 50 20] >>"));
  ASSERT_TRUE(stream);
  // Rect may name its corners in any order; they are sorted, so 100 200 50 20 becomes 50 20 100
  // 200.
  EXPECT_EQ(*stream->dict.get("BBox"),
            Object(folvex_cos::object::Array{Object(50.0), Object(20.0), Object(100.0), Object(200.0)}));
  // No stroke and no fill colour is a valid annotation that paints nothing. An empty appearance is
  // different from a refusal.
  EXPECT_EQ(content_of(*stream), "");
}

TEST(Build, SquaresCirclesAndTheirPaint) {
  struct Case {
    const char *dict;
    const char *content;
  };
  const Case cases[] = {
      {"<< /Subtype /Square /Rect [0 0 20 10] /IC [1 0 0] >>", "1 0 0 rg\n0.5 0.5 19 9 re\nf\n"},
      {"<< /Subtype /Square /Rect [0 0 20 10] /C [0 0 1] /BS << /W 0 >> >>",
       "0 0 1 RG\n0 w\n0 0 20 10 re\nn\n"},
      {"<< /Subtype /Square /Rect [0 0 20 10] /C [0 0 1] /IC [1 0 0] /BS << /W 2 /S /D >> >>",
       "1 0 0 rg\n0 0 1 RG\n2 w\n[3] 0 d\n1 1 18 8 re\nB\n"},
      {"<< /Subtype /Square /Rect [0 0 20 10] /C [0 0 1] /IC [1 0 0] /BS << /W 0 >> >>",
       "1 0 0 rg\n0 0 1 RG\n0 w\n0 0 20 10 re\nf\n"},
      {"<< /Subtype /Circle /Rect [0 0 20 10] /C [0] >>",
       "0 0 0 RG\n1 w\n19.5 5 m\n19.5 7.485 15.247 9.5 10 9.5 c\n4.753 9.5 0.5 7.485 0.5 5 c\n"
       "0.5 2.515 4.753 0.5 10 0.5 c\n15.247 0.5 19.5 2.515 19.5 5 c\nh\nS\n"},
      {"<< /Subtype /Square /Rect [0 0 20 10] /BE << /S /C >> /C [0] >>", "<none>"},
      {"<< /Subtype /Square /Rect [0 0 20 10] /C [0 0] >>", "<none>"},
      {"<< /Subtype /Square /Rect [0 0 20] >>", "<none>"},
      {"<< /Subtype (Square) /Rect [0 0 20 10] >>", "<none>"},
      {"<< /Subtype /Square /Rect [0 0 20 10] /Measure << >> >>", "<none>"},
      {"<< /Subtype /Link /Rect [0 0 20 10] >>", "<none>"},
      {"<< /Subtype /Popup /Rect [0 0 20 10] >>", "<none>"},
      {"<< /Subtype /Widget /Rect [0 0 20 10] >>", "<none>"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.dict);
    EXPECT_EQ(built(c.dict), c.content);
  }
}

TEST(Build, LinesWithEndingsAndMeasurementLabels) {
  const std::string base = "/Subtype /Line /Rect [0 -10 100 10] /C [1 0 0] /L [0 0 100 0] /BS << /W 2 >>";
  // The dash is reset after the line and before the ending, so a dashed line still gets a solid
  // arrow head. At width 2 the wings are 12 long, as in the LineEndings test.
  EXPECT_EQ(built("<< " + base + " /LE [/None /OpenArrow] >>"),
            "1 0 0 RG\n1 0 0 rg\n2 w 1 J 1 j\n0 0 m 100 0 l S\n[] 0 d\n"
            "89.608 -6 m 100 0 l 89.608 6 l S\n");
  EXPECT_EQ(built("<< " + base + " >>"), "1 0 0 RG\n1 0 0 rg\n2 w 1 J 1 j\n0 0 m 100 0 l S\n[] 0 d\n");
  EXPECT_EQ(built("<< " + base + " /LE [/Foo /None] >>"), "<none>");
  EXPECT_EQ(built("<< " + base + " /LE [/None] >>"), "<none>");
  // A line with no C is refused, whereas a square without colours is accepted and left empty.
  EXPECT_EQ(built("<< /Subtype /Line /Rect [0 0 1 1] /L [0 0 100 0] >>"), "<none>");
  EXPECT_EQ(built("<< /Subtype /Line /Rect [0 0 1 1] /C [0] /L [0 0 100 0 5] >>"), "<none>");
  // A measurement: the label in Helvetica 10, centred, its baseline 12 below the top.
  const auto measured = build(dict_of("<< " + base + " /Measure << >> /QvMeasureValue (12.5 mm) >>"));
  ASSERT_TRUE(measured);
  const std::string text = content_of(*measured);
  const double tw = folvex_fonts::helvetica_width("12.5 mm", 10);
  // The top of Rect is 10, so the baseline is at 10 - 12 = -2. The label starts at half of what
  // remains of the 100 wide box beside its text.
  EXPECT_TRUE(text.ends_with(fmt::format("1 0 0 rg\nBT /Helv 10 Tf {} -2 Td (12.5 mm) Tj ET\n",
                                         folvex_annot::n((100 - tw) / 2))))
      << text;
  // The font is added to the resources because a label is drawn; the name Helv must match the one
  // used in the content.
  EXPECT_EQ(Object(*measured->dict.get("Resources")->as_dict()),
            Object(dict_of("<< /Font << /Helv << /Type /Font /Subtype /Type1 /BaseFont /Helvetica "
                           "/Encoding /WinAnsiEncoding >> >> >>")));
  // A measurement without its value text can't be labelled, so there is no appearance at all
  // instead of a bare line.
  EXPECT_EQ(built("<< " + base + " /Measure << >> >>"), "<none>");
}

TEST(Build, SquigglyStepsAndUnderlineWidths) {
  // Height 10, length 100: rise 1.5 in steps of 2.5, so 40 segments and 41 points.
  const std::string text = built(
      "<< /Subtype /Squiggly /Rect [0 0 100 10] /C [0 0 1] /QuadPoints [0 10 100 10 0 0 100 0] >>");
  // The zigzag starts at its high point and alternates between 1.5 and 0 while moving 2.5 to the
  // right each time.
  EXPECT_TRUE(text.starts_with("0 0 1 RG\n0.5 w 1 j\n0 1.5 m\n2.5 0 l\n5 1.5 l\n")) << text;
  EXPECT_EQ(occurrences(text, " m\n"), 1u);
  EXPECT_EQ(occurrences(text, " l\n"), 40u);
  EXPECT_TRUE(text.ends_with("100 1.5 l\nS\n"));
  // A flat quadrilateral still draws one step upwards.
  EXPECT_EQ(built("<< /Subtype /Squiggly /Rect [0 0 1 1] /C [0] /QuadPoints [0 0 0 0 0 0 0 0] >>"),
            "0 0 0 RG\n0.5 w 1 j\n0 1.5 m\n0 0 l\nS\n");
  // A quadrilateral takes eight numbers, so four are refused. The next case has eight but no
  // colour, and text markup has no default colour to fall back on.
  EXPECT_EQ(built("<< /Subtype /Highlight /Rect [0 0 1 1] /C [0] /QuadPoints [0 0 0 0] >>"), "<none>");
  EXPECT_EQ(built("<< /Subtype /Highlight /Rect [0 0 1 1] /QuadPoints [0 0 0 0 0 0 0 0] >>"), "<none>");
}

TEST(Build, NotesAttachmentsCaretsRedactionsAndInk) {
  const auto note = build(dict_of("<< /Subtype /Text /Rect [300 300 340 350] >>"));
  ASSERT_TRUE(note);
  // Icons are drawn on a fixed 20 by 20 grid, whatever the size of Rect, here 40 by 50.
  EXPECT_EQ(*note->dict.get("BBox"),
            Object(folvex_cos::object::Array{Object(0.0), Object(0.0), Object(20.0), Object(20.0)}));
  // Without Name and C the note falls back to the Note icon in yellow. Attachments do the same
  // with a blue pin.
  EXPECT_EQ(content_of(*note), folvex_annot::appearance::note_icon("Note", {1, 0.82, 0}));
  EXPECT_EQ(built("<< /Subtype /FileAttachment /Rect [0 0 20 20] /Name /Tag /C [1 0 0] >>"),
            folvex_annot::appearance::attach_icon("Tag", {1, 0, 0}));
  EXPECT_EQ(built("<< /Subtype /FileAttachment /Rect [0 0 20 20] >>"),
            folvex_annot::appearance::attach_icon("PushPin", {0, 0.47, 0.84}));
  // The caret fills Rect: it starts at the bottom left, peaks at the middle of the top edge, and
  // returns to the bottom right.
  EXPECT_EQ(built("<< /Subtype /Caret /Rect [0 0 20 10] >>"),
            "0 0.47 0.84 rg\n0 0 m 8 2 10 7.5 10 10 c 10 7.5 12 2 20 0 c h f\n");
  // A redaction without C gets a red outline, and without IC it isn't filled, so the text to be
  // removed stays visible. Unlike other text markup it needs no colour entry.
  EXPECT_EQ(built("<< /Subtype /Redact /Rect [0 0 20 10] /QuadPoints [0 10 20 10 0 0 20 0] >>"),
            "0.89 0.13 0.13 RG\n1 w\n0 10 m 20 10 l 20 0 l 0 0 l h S\n");
  EXPECT_EQ(built("<< /Subtype /Redact /Rect [0 0 20 10] >>"), "<none>");
  EXPECT_EQ(built("<< /Subtype /Ink /Rect [0 0 20 30] /C [1 0 0] /InkList [[10 20]] >>"),
            "1 0 0 RG\n1 w 1 J 1 j\n10 20 m\n10.01 20 l\nS\n");
  // The odd seventh number is dropped. The remaining three points give the same curves as in the
  // smooth segment test.
  EXPECT_EQ(built("<< /Subtype /Ink /Rect [0 0 20 30] /C [1 0 0] /InkList [[0 0 6 0 12 6 13]] >>"),
            "1 0 0 RG\n1 w 1 J 1 j\n0 0 m\n1 0 4 -1 6 0 c\n8 1 11 5 12 6 c\nS\n");
  // An empty list is accepted and leaves just the style setup, while one bad item in the list, as
  // in the next case, refuses the whole drawing.
  EXPECT_EQ(built("<< /Subtype /Ink /Rect [0 0 20 30] /C [1 0 0] /InkList [] >>"),
            "1 0 0 RG\n1 w 1 J 1 j\n");
  EXPECT_EQ(built("<< /Subtype /Ink /Rect [0 0 20 30] /C [1 0 0] /InkList [[1 2] 5] >>"), "<none>");
  EXPECT_EQ(built("<< /Subtype /Ink /Rect [0 0 20 30] /InkList [[1 2]] >>"), "<none>");
}

TEST(Build, PolygonsCloudsAndPolylines) {
  EXPECT_EQ(built("<< /Subtype /Polygon /Rect [0 0 10 10] /C [0] /Vertices [0 0 10 0 10] >>"), "<none>");
  // Fill and stroke colours are both present and the border has its default width of 1, so the
  // closed path ends in B.
  EXPECT_EQ(built("<< /Subtype /Polygon /Rect [0 0 10 10] /C [0] /IC [1 1 0] /Vertices [0 0 10 0 10 10] >>"),
            "1 1 0 rg\n0 0 0 RG\n1 w 1 J 1 j\n0 0 m\n10 0 l\n10 10 l\nh\nB\n");
  // With neither colour the path is still written but ended with n, which paints nothing.
  EXPECT_EQ(built("<< /Subtype /Polygon /Rect [0 0 10 10] /Vertices [0 0 10 0 10 10] >>"),
            "0 0 m\n10 0 l\n10 10 l\nh\nn\n");
  // A cloud of radius (1·1.5 + 6)·2: one bump on each 10-long edge.
  const std::string cloud = built(
      "<< /Subtype /Polygon /Rect [0 0 10 10] /C [0] /BE << /S /C /I 2 >> /Vertices [0 0 10 0 10 10 0 10] >>");
  // The radius of 15 asks for bumps 30 long, more than an edge has, so each edge gets one. Its
  // height follows the edge's real length, hence 6.667 and not 20.
  EXPECT_TRUE(cloud.starts_with("0 0 0 RG\n1 w 1 J 1 j\n0 0 m\n0 -6.667 10 -6.667 10 0 c\n")) << cloud;
  EXPECT_TRUE(cloud.ends_with("h\nS\n"));
  EXPECT_EQ(occurrences(cloud, " c\n"), 4u);
  // With width 0 the line itself isn't stroked, but the ending is still drawn, 3 to each side of
  // the last point.
  EXPECT_EQ(built("<< /Subtype /PolyLine /Rect [0 0 10 10] /C [0] /BS << /W 0 >> /Vertices [0 0 10 0] /LE [/None /Butt] >>"),
            "0 0 0 RG\n0 w 1 J 1 j\n0 0 m\n10 0 l\nn\n[] 0 d\n0 0 0 rg\n10 3 m 10 -3 l S\n");
  // Endings need a colour to be drawn in. The last case below has none to draw, so the missing C
  // is fine there.
  EXPECT_EQ(built("<< /Subtype /PolyLine /Rect [0 0 10 10] /Vertices [0 0 10 0] /LE [/None /Butt] >>"), "<none>");
  EXPECT_EQ(built("<< /Subtype /PolyLine /Rect [0 0 10 10] /C [0] /Vertices [0 0 10 0] /LE [/Nope /Butt] >>"), "<none>");
  EXPECT_EQ(built("<< /Subtype /PolyLine /Rect [0 0 10 10] /Vertices [0 0 10 0] >>"), "0 0 m\n10 0 l\nn\n");
}

// Numbers too large to be written, and drawing too large to be worth writing, give no
// appearance instead of an infinity in the content or a billion curves.
TEST(Build, NoAppearanceForNumbersThatCannotBeWrittenOrWorkBeyondTheBudget) {
  // Each coordinate fits in a double, but the distance from -1.7e308 to 1.7e308 is 3.4e308 and
  // overflows to infinity, so checking the inputs alone isn't enough: derived values must be
  // checked as well.
  const char *hostile[] = {
      "<< /Subtype /Square /Rect [-1.7e308 0 1.7e308 10] /C [0] >>",
      "<< /Subtype /Circle /Rect [-1.7e308 0 1.7e308 10] /IC [0] >>",
      "<< /Subtype /Caret /Rect [-1.7e308 0 1.7e308 10] >>",
      "<< /Subtype /Ink /Rect [0 0 1 1] /C [0] /InkList [[-1.7e308 0 1.7e308 0 0 0]] >>",
      "<< /Subtype /Underline /Rect [0 0 1 1] /C [0] /QuadPoints [0 1.7e308 1 1.7e308 0 -1.7e308 1 -1.7e308] >>",
      "<< /Subtype /Polygon /Rect [0 0 1 1] /C [0] /BE << /S /C >> /Vertices [-1.7e308 0 1.7e308 0 0 1] >>",
      "<< /Subtype /FreeText /Rect [-1.7e308 0 1.7e308 10] /Contents (x) >>",
      "<< /Subtype /Stamp /Rect [-1.7e308 0 1.7e308 10] /Name /QvCheck >>",
      "<< /Subtype /Stamp /Rect [-1.7e308 0 1.7e308 10] /Name /Draft /QvStamp true >>",
  };
  for (const char *dict : hostile) {
    SCOPED_TRACE(dict);
    const std::string text = built(dict);
    EXPECT_EQ(text, "<none>");
  }
  // 200 long edges of a cloud ask for two million bumps; 200 long squiggles as many zigzags.
  std::string vertices, quads;
  // x jumps between 0 and 1e6, so each of the 200 edges, the closing one included, is long enough
  // to reach the cap of 10,000 bumps. The cap per edge therefore doesn't bound the total, and a
  // budget for the whole shape is needed.
  for (int i = 0; i < 200; ++i) {
    vertices += fmt::format(" {} {}", i % 2 ? 1e6 : 0, i * 10);
    quads += fmt::format(" 0 10 1e6 10 0 0 1e6 0");
  }
  EXPECT_EQ(built("<< /Subtype /Polygon /Rect [0 0 1 1] /C [0] /BE << /S /C /I 0.5 >> /Vertices [" +
                  vertices + "] >>"),
            "<none>");
  EXPECT_EQ(built("<< /Subtype /Squiggly /Rect [0 0 1 1] /C [0] /QuadPoints [" + quads + "] >>"),
            "<none>");
  // Well within the budget the same shapes are drawn.
  EXPECT_NE(built("<< /Subtype /Squiggly /Rect [0 0 1 1] /C [0] /QuadPoints [0 10 1e6 10 0 0 1e6 0] >>"),
            "<none>");
}

TEST(Build, StampOutlinesPicturesAndMarks) {
  // Outline coordinates are fractions of Rect, so 0.25 lands at 25. Both contours run the same way
  // round, and only the even-odd rule of f* leaves the inner one as a hole.
  EXPECT_EQ(built("<< /Subtype /Stamp /Rect [0 0 100 100] /QvOutline [[0 0 1 0 1 1 0 1] "
                  "[0.25 0.25 0.75 0.25 0.75 0.75 0.25 0.75]] >>"),
            "0 0 0 rg\n0 0 m\n100 0 l\n100 100 l\n0 100 l\nh\n25 25 m\n75 25 l\n75 75 l\n25 75 l\nh\nf*\n");
  // Lenient reading: the null is skipped and the 5, which isn't a contour, is ignored. The two
  // points left are joined without a close.
  EXPECT_EQ(built("<< /Subtype /Stamp /Rect [0 0 100 100] /QvOutline [[0 0 1 null 1] 5] >>"),
            "0 0 0 rg\n0 0 m\n100 100 l\nf*\n");

  const auto image = build(dict_of("<< /Subtype /Stamp /Rect [10 20 110 70] /QvPicture 9 0 R "
                                    "/QvPictureImage true /QvPictureRotate 90 >>"));
  ASSERT_TRUE(image);
  // An image covers a unit square, so it is scaled by the size of Rect, 100 by 50, and moved to
  // its lower left corner.
  EXPECT_EQ(content_of(*image), "q 100 0 0 50 10 20 cm /Pic Do Q\n");
  // The quarter turn is put in the form's Matrix and not in the content, whose scaling stays that
  // of the unturned Rect.
  EXPECT_EQ(*image->dict.get("Matrix"),
            Object(folvex_cos::object::Array{Object(0.0), Object(1.0), Object(-1.0), Object(0.0),
                                             Object(0.0), Object(0.0)}));
  EXPECT_EQ(Object(*image->dict.get("Resources")->as_dict()),
            Object(dict_of("<< /XObject << /Pic 9 0 R >> >>")));
  const auto page = build(dict_of("<< /Subtype /Stamp /Rect [10 20 110 70] /QvPicture 9 0 R "
                                  "/QvPictureSize [200 100] /QvPictureRotate 90 >>"));
  ASSERT_TRUE(page);
  // Without the image flag the picture has its own size, so the scale is a ratio: 100 / 200 and 50
  // / 100. The turn is not applied here.
  EXPECT_EQ(content_of(*page), "q 0.5 0 0 0.5 10 20 cm /Pic Do Q\n");
  EXPECT_FALSE(page->dict.contains("Matrix"));
  // A zero width would be a divisor in that ratio, so such a size is refused.
  EXPECT_EQ(built("<< /Subtype /Stamp /Rect [0 0 1 1] /QvPicture 9 0 R /QvPictureSize [0 10] >>"), "<none>");

  // Marks are placed by fractions of Rect: the tick starts at 15% of the width and half the
  // height, 3 5 in a 20 by 10 box. Without C they are black.
  EXPECT_EQ(built("<< /Subtype /Stamp /Rect [0 0 20 10] /Name /QvCheck >>"),
            "0 0 0 RG\n1.2 w 1 J 1 j\n3 5 m 8 2 l 17.6 8.5 l S\n");
  EXPECT_EQ(built("<< /Subtype /Stamp /Rect [0 0 20 10] /Name /QvCross /C [1 0 0] >>"),
            "1 0 0 RG\n1.2 w 1 J\n3.6 1.8 m 16.4 8.2 l 3.6 8.2 m 16.4 1.8 l S\n");
  EXPECT_EQ(built("<< /Subtype /Stamp /Rect [0 0 100 1] /Name /QvLine >>"),
            "0 0 0 RG\n1 w 1 J\n0 0.5 m 100 0.5 l S\n");
  EXPECT_EQ(built("<< /Subtype /Stamp /Rect [0 0 10 10] /Name /QvDot >>"),
            "0 0 0 rg\n" + folvex_annot::appearance::ellipse(2, 2, 8, 8) + "f\n");
  // A standard stamp is drawn only when QvStamp is set and the name is known. Otherwise nothing is
  // built, and the mark names above don't need the flag.
  EXPECT_EQ(built("<< /Subtype /Stamp /Rect [0 0 100 30] /Name /Approved >>"), "<none>");
  EXPECT_EQ(built("<< /Subtype /Stamp /Rect [0 0 100 30] /Name /Unknown /QvStamp true >>"), "<none>");
  EXPECT_EQ(built("<< /Subtype /Stamp /Rect [0 0 100 30] >>"), "<none>");
}

TEST(Build, StandardStamps) {
  // 20 high: border 1.4, corner radius 4; green with a light green fill.
  const std::string approved =
      built("<< /Subtype /Stamp /Rect [0 0 100 20] /Name /Approved /QvStamp true >>");
  // The fill is the stamp colour mixed at 12% into white: 1 - 0.12 · (1 - 0.13) = 0.896. The path
  // starts at 5.2, which is an inset of 1.2 plus the corner radius of 4.
  EXPECT_TRUE(approved.starts_with("0.896 0.946 0.896 rg\n0.13 0.55 0.13 RG\n1.4 w\n5.2 1.2 m 94.8 1.2 l "))
      << approved;
  // The label starts at 52% of the height and is shrunk only if it's too wide. The test repeats
  // the calculation so that it doesn't depend on measured font widths.
  const double s = 0.52 * 20;
  double width = folvex_fonts::helvetica_width("APPROVED", s);
  // The space for the label: the width less twice the border on each side, 2.8, and less 4 more
  // for padding.
  const double P = (100 - 2.8 - 2.8) - 4;
  double size = s;
  // The label is drawn 1.12 times as wide as its plain measure, so the comparison must include
  // that factor. Text width grows in step with the size, so one scaling makes it fit.
  if (1.12 * width > P) {
    size = s * P / (1.12 * width);
    width = folvex_fonts::helvetica_width("APPROVED", size);
  }
  // Centred both ways. Vertically 0.72 of the font size is taken as the height of the capitals.
  EXPECT_NE(approved.find(fmt::format("BT\n0.13 0.55 0.13 rg\n/HelvB {} Tf\n1 0 0 1 {} {} Tm (APPROVED) Tj\nET\n",
                                      folvex_annot::n(size),
                                      folvex_annot::n(2.8 + (94.4 - 1.12 * width) / 2),
                                      folvex_annot::n((20 - 0.72 * size) / 2))),
            std::string::npos)
      << approved;
  // 100 high: border 3, radius 8.
  const std::string tall =
      built("<< /Subtype /Stamp /Rect [0 0 300 100] /Name /Draft /QvStamp true /C [0 0 0] >>");
  // At 7% and 20% of the height, border and radius would be 7 and 20; they are capped at 3 and 8.
  // C replaces the stamp's own colour, and black gives a fill of 0.88.
  EXPECT_TRUE(tall.starts_with("0.88 0.88 0.88 rg\n0 0 0 RG\n3 w\n10 2 m 290 2 l ")) << tall;
  // A tag: orange, white text starting 0.45·H in.
  const std::string tag =
      built("<< /Subtype /Stamp /Rect [0 0 120 30] /Name /QvSignHere /QvStamp true >>");
  // The outline is a pointed tag: it begins at the tip, half way up the left edge, and the
  // straight part starts at 0.45 · 30 = 13.5.
  EXPECT_TRUE(tag.starts_with("0.85 0.35 0.05 rg\n0.85 0.35 0.05 RG\n2.1 w 1 j\n1.55 15 m 13.5 28.45 l "
                              "118.45 28.45 l 118.45 1.55 l 13.5 1.55 l h B\nBT\n1 1 1 rg\n/HelvB "))
      << tag;
  // A by-line moves the label up and adds a second line in Helvetica.
  const auto dynamic = build(dict_of("<< /Subtype /Stamp /Rect [0 0 200 42] /Name /QvDynReviewed "
                                     "/QvStamp true /QvByLine (By Ann) /CA 0.5 >>"));
  ASSERT_TRUE(dynamic);
  const std::string text = content_of(*dynamic);
  EXPECT_TRUE(text.starts_with("/GS0 gs\n")) << text;
  // Sizes follow the height of 42: the label is 0.5 of it, 21, with its baseline at 0.48, 20.16.
  // The 5.88 at each side is twice the border of 2.94.
  EXPECT_NE(text.find(fmt::format("/HelvB 21 Tf\n1 0 0 1 {} 20.16 Tm (REVIEWED) Tj\n",
                                  folvex_annot::n(5.88 + (200 - 5.88 - 5.88 - 1.12 * folvex_fonts::helvetica_width("REVIEWED", 21)) / 2))),
            std::string::npos)
      << text;
  // The by-line isn't widened, so its centring leaves out the factor of 1.12 that the label needs.
  EXPECT_NE(text.find(fmt::format("/Helv 9.24 Tf\n1 0 0 1 {} 7.56 Tm (By Ann) Tj\nET\n",
                                  folvex_annot::n(5.88 + (200 - 5.88 - 5.88 - folvex_fonts::helvetica_width("By Ann", 9.24)) / 2))),
            std::string::npos)
      << text;
  const auto &res = *dynamic->dict.get("Resources")->as_dict();
  EXPECT_TRUE(res.contains("ExtGState"));
  // Two fonts are used in the content, so both must be in the resources.
  EXPECT_TRUE(res.get("Font")->as_dict()->contains("HelvB"));
  EXPECT_TRUE(res.get("Font")->as_dict()->contains("Helv"));
}

TEST(Build, FreeTextBoxesTypewriterAndCallouts) {
  const std::string rect = "/Subtype /FreeText /Rect [0 0 200 100] /Contents (Hello)";
  // The first baseline is 100 - 2 - 0.9 · 12 = 87.2. With neither BS nor Border the box has no
  // frame, although other shapes default to a width of 1. The clip keeps long text inside the box.
  EXPECT_EQ(built("<< " + rect + " >>"),
            "0 0 200 100 re W n\nBT\n/Helv 12 Tf\n0 0 0 rg\n1 0 0 1 2 87.2 Tm (Hello) Tj\nET\n");
  // C is the background here, not the frame's colour. A border of 1 moves the text 1 further in,
  // to 3 and 86.2.
  EXPECT_EQ(built("<< " + rect + " /Border [0 0 1] /C [1 1 0.8] >>"),
            "1 1 0.8 rg\n0 0 200 100 re f\n0 0 0 RG\n1 w\n0.5 0.5 199 99 re S\n[] 0 d\n"
            "0 0 200 100 re W n\nBT\n/Helv 12 Tf\n0 0 0 rg\n1 0 0 1 3 86.2 Tm (Hello) Tj\nET\n");
  // The size of 0 in DA falls back to 12, while its colour is still used.
  EXPECT_EQ(built("<< " + rect + " /DA (/Helv 0 Tf 0 0 1 rg) >>"),
            "0 0 200 100 re W n\nBT\n/Helv 12 Tf\n0 0 1 rg\n1 0 0 1 2 87.2 Tm (Hello) Tj\nET\n");
  const double lw = folvex_fonts::helvetica_width("Hello", 12);
  // The space between the 2 wide margins is 196; centring puts half of what the text leaves free
  // before it.
  EXPECT_NE(built("<< " + rect + " /Q 1 >>").find(fmt::format("1 0 0 1 {} 87.2 Tm", folvex_annot::n(2 + (196 - lw) / 2))),
            std::string::npos);
  EXPECT_NE(built("<< " + rect + " /Q 2 >>").find(fmt::format("1 0 0 1 {} 87.2 Tm", folvex_annot::n(198 - lw))),
            std::string::npos);
  // An unknown alignment is treated as left.
  EXPECT_NE(built("<< " + rect + " /Q 5 >>").find("1 0 0 1 2 87.2 Tm"), std::string::npos);
  // Lines are drawn until the baseline falls below the bottom edge minus one font size.
  const std::string low = built("<< /Subtype /FreeText /Rect [0 0 200 30] /Contents (a\\nb\\nc\\nd\\ne) >>");
  // Baselines are 1.2 · 12 = 14.4 apart. The limit is 0 - 12, so -11.6 is kept, partly clipped,
  // and the loop ends after it.
  EXPECT_EQ(occurrences(low, " Tj\n"), 3u) << low; // baselines 17.2, 2.8 and -11.6; -26 is dropped

  // A callout needs insets leaving a box at least 1 wide and high.
  const std::string callout = "/Subtype /FreeText /Rect [0 0 100 100] /CL [10 10 40 40] /Contents (x)";
  // RD is required: without it there is no telling where the text box lies within Rect.
  EXPECT_EQ(built("<< " + callout + " >>"), "<none>");
  // Leaves a box 0.5 wide, below the minimum of 1.
  EXPECT_EQ(built("<< " + callout + " /RD [0 0 99.5 0] >>"), "<none>");
  EXPECT_EQ(built("<< " + callout + " /RD [-1 0 0 0] >>"), "<none>");
  // LE has to be a name; a string with the same text is refused, just like an unknown name.
  EXPECT_EQ(built("<< " + callout + " /RD [30 30 0 0] /LE (None) >>"), "<none>");
  EXPECT_EQ(built("<< " + callout + " /RD [30 30 0 0] /LE /Foo >>"), "<none>");
  EXPECT_EQ(built("<< /Subtype /FreeText /Rect [0 0 100 100] /CL [10 10 40] /RD [30 30 0 0] >>"), "<none>");
  // Insets of 30 at the left and bottom give the box 30 30 70 70, and the text starts 2 inside it.
  // Only the pointer line is stroked, as no border is given.
  EXPECT_EQ(built("<< " + callout + " /RD [30 30 0 0] >>"),
            "0 0 0 RG\n1 1 1 rg\n0.5 w 1 J 1 j\n10 10 m\n40 40 l\nS\n"
            "30 30 70 70 re W n\nBT\n/Helv 12 Tf\n0 0 0 rg\n1 0 0 1 32 87.2 Tm (x) Tj\nET\n");
  const std::string arrow = built("<< " + callout + " /RD [30 30 0 0] /LE /ClosedArrow >>");
  EXPECT_TRUE(arrow.starts_with("0 0 0 RG\n1 1 1 rg\n0.5 w 1 J 1 j\n10 10 m\n40 40 l\nS\n")) << arrow;
  // The ending comes before the clip to the text box. After it, the tip at 10 10 would be cut
  // away.
  EXPECT_NE(arrow.find(" l h B\n30 30 70 70 re W n\n"), std::string::npos) << arrow;
  const auto stream = build(dict_of("<< " + callout + " /RD [30 30 0 0] >>"));
  ASSERT_TRUE(stream);
  // The BBox is the whole Rect and not the inset box, since the pointer runs outside the box.
  EXPECT_EQ(*stream->dict.get("BBox"),
            Object(folvex_cos::object::Array{Object(0.0), Object(0.0), Object(100.0), Object(100.0)}));
}

} // namespace
} // namespace folvex_annot_tests
