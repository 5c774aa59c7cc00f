// Creating annotations: one case per shape with the keys in the order written, and the refusals.
#include <gtest/gtest.h>

#include "folvex/annot/edits.h"
#include "folvex/annot/lists.h"
#include "support.h"

namespace folvex_annot_tests {
namespace {

using folvex_annot::NewAnnotation;
using folvex_annot::Shape;
using folvex_cos::object::Object;
using folvex_cos::object::ObjRef;
namespace s = folvex_annot::shapes;

// Shared by the adds in this file. Its two fields are non-empty, which is why M, CreationDate and
// NM belong to the expected keys in head.
const folvex_annot::Meta meta{"id-1", "D:20240102030405Z"};

// Leaves page, width, opacity and fill at their defaults, so a test sets just what it is about.
// The contents and author give the Contents and T keys of head.
NewAnnotation request(Shape shape) {
  NewAnnotation r;
  r.shape = std::move(shape);
  r.color = {1, 0, 0};
  r.contents = "hi";
  r.author = "Ann";
  return r;
}

// Adds the request to a fresh three-page document; the new dictionary.
folvex_cos::object::Dict added(const NewAnnotation &r, folvex_cos::document::Document *keep = nullptr) {
  auto doc = with_annots("", {}, 3);
  const auto index = folvex_annot::add_annotation(doc, r, meta);
  EXPECT_TRUE(index) << (index ? "" : index.error().message());
  // EXPECT_TRUE does not stop the function, and gtest's fatal ASSERT macros need a void return
  // type, so a failed add leaves here with an empty dictionary before the result is dereferenced.
  if (!index)
    return {};
  // Object 3 is the page that a request with the default page index lands on.
  const auto entries = folvex_annot::annots(doc, {3, 0});
  // The returned index is a position in the page's annotation list, not an object number. The
  // entry there must be an indirect reference, because it is dereferenced to find the dictionary.
  const auto dict = folvex_annot::annot_dict(doc, *entries.at(*index).as_ref());
  // Copies the finished document out for tests that follow references from the dictionary, such as
  // a pop-up or a file specification.
  if (keep)
    *keep = doc;
  return dict;
}

// The keys that the table cases have in common, in written order. Keys of one shape come after
// Subj, and CA, when present, comes directly after it.
constexpr const char *head = "Type Subtype Rect Contents T M CreationDate NM P F Subj";

TEST(Add, EveryShapeWritesItsKeysInOrder) {
  // Corner order is top left, top right, bottom left, bottom right: a strip 290 wide and 12 high.
  const s::Quad quad{10, 112, 300, 112, 10, 100, 300, 100};
  auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(5, 'x');
  // Subject and subtype are checked apart because several shapes share a subtype: the text box,
  // typewriter and callout are all FreeText, and the marks, pictures and typed signature are
  // Stamp.
  const struct {
    Shape shape;
    std::string keys; // after the head
    std::string subject;
    std::string subtype;
  } cases[] = {
      {{s::Note{{100, 700}, folvex_annot::NoteIcon::Key}}, "C Name Open AP Popup", "Sticky Note", "Text"},
      {{s::Markup{3, {quad}}}, "C QuadPoints AP", "Squiggly", "Squiggly"},
      {{s::Rectangle{{0, 0, 50, 50}}}, "C IC BS AP", "Rectangle", "Square"},
      {{s::Oval{{0, 0, 50, 50}}}, "C IC BS AP", "Oval", "Circle"},
      {{s::Line{{0, 0}, {100, 0}, folvex_annot::LineEnding::None, folvex_annot::LineEnding::OpenArrow}},
       "C L LE BS AP", "Arrow", "Line"},
      {{s::Drawing{{{{0, 0}, {5, 5}, {10, 0}}, {}}}}, "C InkList BS AP", "Pencil", "Ink"},
      {{s::TextBox{12, {0, 0, 100, 50}}}, "DA Q C BS DS RC AP", "Text Box", "FreeText"},
      {{s::Typewriter{12, {0, 0, 100, 50}}}, "IT DA Q C BS DS RC QvFillSign AP", "Typewriter", "FreeText"},
      {{s::FillSignMark{0, {0, 0, 20, 20}}}, "C Name BS QvFillSign AP", "Checkmark", "Stamp"},
      {{s::SignatureDrawing{{{{0, 0}, {5, 5}}}}}, "C InkList BS QvFillSign AP", "Signature", "Ink"},
      {{s::Stamp{folvex_annot::StampKind::QvDynApproved, {0, 0, 150, 42}, "by Ann"}},
       "C Name QvStamp QvByLine AP", "Dynamic stamp", "Stamp"},
      {{s::TypedSignature{{0, 0, 100, 30}, {{{0, 0}, {1, 0}, {1, 1}}, {{0, 0}}}}},
       "C Name QvOutline QvFillSign AP", "Signature", "Stamp"},
      {{s::Redaction{{quad}, "GONE", 12, {0, 0, 1}, 7, 1, true}},
       "C IC QuadPoints OverlayText DA Q Repeat AP", "Redact", "Redact"},
      {{s::Polygon{true, {{0, 0}, {50, 0}, {25, 40}}}}, "C IC Vertices IT BE BS AP", "Cloud", "Polygon"},
      {{s::Polyline{folvex_annot::LineEnding::Circle, folvex_annot::LineEnding::None, {{0, 0}, {50, 0}}}},
       "C Vertices LE BS AP", "Polygonal Line", "PolyLine"},
      {{s::Callout{folvex_annot::LineEnding::OpenArrow, {200, 200, 300, 250}, {150, 225}, {100, 100}, 10}},
       "IT CL LE RD DA Q C BS DS RC AP", "Callout", "FreeText"},
      {{s::Caret{{0, 0, 10, 10}}}, "C Sy AP", "Inserted Text", "Caret"},
      {{s::FileAttachment{1, {100, 700}, " a.txt ", bytes}}, "C Name FS AP", "File Attachment",
       "FileAttachment"},
  };
  for (const auto &c : cases) {
    auto r = request(c.shape);
    // One fill for every shape shows where it goes: IC for closed shapes and redactions, C for
    // free text, and no key at all for lines and polylines.
    r.fill = folvex_annot::Colour{0, 1, 0};
    const auto d = added(r);
    // Compares the joined key list as one string, so a missing, additional or reordered key fails.
    EXPECT_EQ(keys_of(d), std::string(head) + " " + c.keys) << c.subject;
    EXPECT_EQ(d.get("Subj")->as_string()->to_text(), c.subject);
    EXPECT_EQ(d.name("Subtype"), std::optional<std::string_view>(c.subtype));
  }
}

// A note is the shape that writes two entries into the page's list, the note first and its pop-up
// second.
TEST(Add, StickyNoteBringsItsPopUp) {
  folvex_cos::document::Document doc;
  auto r = request({s::Note{{100, 700}, folvex_annot::NoteIcon::Comment}});
  // Below 1 the opacity is written as CA, between Subj and C. At the default the key is left out.
  r.opacity = 0.25;
  const auto d = added(r, &doc);
  EXPECT_EQ(keys_of(d), std::string(head) + " CA C Name Open AP Popup");
  // The position is the icon's top left corner: from (100, 700) a 20 by 20 box hangs down to y
  // 680.
  EXPECT_EQ(*d.get("Rect"), pdf_value("[100.0 680.0 120.0 700.0]"));
  // 28 is 4 + 8 + 16, in PDF terms print, no zoom and no rotate. Other annotations start from 4
  // alone.
  EXPECT_EQ(d.int_value("F"), 28);
  EXPECT_EQ(*d.get("Open"), Object(false));
  EXPECT_EQ(*d.get("CA"), Object(0.25));
  const auto entries = folvex_annot::annots(doc, {3, 0});
  ASSERT_EQ(entries.size(), 2u);
  const auto popup = folvex_annot::annot_dict(doc, *entries[1].as_ref());
  // The pop-up is 200 by 120, starts 10 to the right of the icon's right edge at 120, and has its
  // top level with the icon's.
  EXPECT_EQ(*popup.get("Rect"), pdf_value("[130.0 580.0 330.0 700.0]"));
  // The two dictionaries point at each other, Parent one way and Popup the other, so both must use
  // the references stored in the page's list.
  EXPECT_EQ(*popup.get("Parent"), entries[0]);
  EXPECT_EQ(*d.get("Popup"), entries[1]);
  // The result is the note's index: a second one follows the first note's pop-up.
  EXPECT_EQ(folvex_annot::add_annotation(doc, r, meta), 2u);
}

TEST(Add, RectanglesOfLinesDrawingsAndCallouts) {
  auto line = request({s::Line{{0, 0}, {100, 0}, folvex_annot::LineEnding::None,
                               folvex_annot::LineEnding::OpenArrow}});
  line.width = 2;
  // The segment from (0, 0) to (100, 0) grows by 14 on each side, which leaves room for the arrow
  // wings, 12 long at width 2.
  EXPECT_EQ(*added(line).get("Rect"), pdf_value("[-14.0 -14.0 114.0 14.0]"));
  auto closed = line;
  // Changes a copy, so the open arrow request stays as it was. An open arrow at the end gives the
  // subject Arrow, a closed one gives Line.
  std::get<s::Line>(closed.shape.value).end = folvex_annot::LineEnding::ClosedArrow;
  EXPECT_EQ(added(closed).get("Subj")->as_string()->to_text(), "Line");
  // A single point is a valid drawing. Its rectangle is the point widened by 2 each way, so it is
  // never empty.
  auto dot = request({s::Drawing{{{{50, 50}}}}});
  dot.width = 2;
  EXPECT_EQ(*added(dot).get("Rect"), pdf_value("[48.0 48.0 52.0 52.0]"));
  // The callout's attachment point is on the box's left edge; RD is the box inside Rect.
  const auto callout = added(request({s::Callout{folvex_annot::LineEnding::None,
                                                 {200, 200, 300, 250}, {150, 225}, {100, 100}, 0}}));
  // The lower left corner is the tip at (100, 100) less a margin of 10.5. The upper right is the
  // box's own corner, which the margin does not move.
  EXPECT_EQ(*callout.get("Rect"), pdf_value("[89.5 89.5 300.0 250.0]"));
  // Written from the tip over the knee to the box. The last point lies at half the box's height,
  // (200 + 250) / 2 = 225.
  EXPECT_EQ(*callout.get("CL"), pdf_value("[100.0 100.0 150.0 225.0 200.0 225.0]"));
  // Left and bottom insets are 200 - 89.5 = 110.5. Right and top are 0 because the box reaches
  // those edges of Rect.
  EXPECT_EQ(*callout.get("RD"), pdf_value("[110.5 110.5 0.0 0.0]"));
}

TEST(Add, TextStylesOpacityAndRedactions) {
  // Size 0 means the default of 12, and other sizes are held between 1 and 400. The request's
  // colour becomes the text colour in DA.
  const struct {
    double size;
    const char *da;
  } sizes[] = {{0, "1 0 0 rg /Helv 12 Tf"}, {1000, "1 0 0 rg /Helv 400 Tf"}, {0.5, "1 0 0 rg /Helv 1 Tf"}};
  for (const auto &c : sizes) {
    const auto d = added(request({s::TextBox{c.size, {0, 0, 100, 50}}}));
    EXPECT_EQ(d.get("DA")->as_string()->to_text(), c.da);
    EXPECT_FALSE(d.contains("C")); // no fill
  }
  auto opaque = request({s::Rectangle{{0, 0, 50, 50}}});
  // An opacity above 1 counts as fully opaque, so no CA is written.
  opaque.opacity = 1.5;
  EXPECT_FALSE(added(opaque).contains("CA"));
  const auto redaction = added(request({s::Redaction{{{0, 10, 10, 10, 0, 0, 10, 0}}, "", 12, {}, 0, 0, false}}));
  EXPECT_FALSE(redaction.contains("IC")) << "no fill: applied, the paper shows";
  auto black = request({s::Redaction{{{0, 10, 10, 10, 0, 0, 10, 0}}, "", 12, {}, 0, 0, false}});
  // Black is a real fill and must be kept apart from no fill: three zeros are written, while an
  // unset fill leaves IC out.
  black.fill = folvex_annot::Colour{0, 0, 0};
  EXPECT_EQ(*added(black).get("IC"), pdf_value("[0.0 0.0 0.0]"));
  EXPECT_FALSE(redaction.contains("OverlayText"));
  EXPECT_FALSE(redaction.contains("DA"));
  auto big = request({s::Rectangle{{0, 0, 50, 50}}});
  // Just under the 1e7 that Refusals expects to be turned down, so it is accepted and clamped to 1
  // on writing.
  big.color = {9999999, 0, 0};
  EXPECT_EQ(*added(big).get("C"), pdf_value("[1.0 0.0 0.0]"));
}

TEST(Add, PicturesAndAttachments) {
  auto doc = with_annots("", {"<< /Type /XObject /Subtype /Image /Width 1 /Height 1 >>"}, 1);
  // Replaces the page object with one turned by -270. The helper parses a dictionary, so the page
  // is wrapped in V and taken out again.
  doc.set(3, 0, *dict_of("<< /V << /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Rotate -270 >> >>").get("V"));
  auto picture = request({s::Picture{true, {0, 0, 50, 20}, {10, 0}, {50, 20}, "My Signature!"}});
  ASSERT_TRUE(folvex_annot::add_annotation(doc, picture, meta));
  auto d = annot_at(doc, folvex_annot::annots(doc, {3, 0})[0].as_ref()->num);
  // The custom name is a fixed prefix plus the given name without its space and exclamation mark.
  EXPECT_EQ(d.name("Name"), std::optional<std::string_view>("QvCustomMySignature"));
  EXPECT_FALSE(d.contains("QvFillSign"));
  // Exactly this name marks the picture as a signature; "My Signature!" above did not.
  std::get<s::Picture>(picture.shape.value).name = "Signature";
  ASSERT_EQ(folvex_annot::add_annotation(doc, picture, meta), 1u);
  d = annot_at(doc, folvex_annot::annots(doc, {3, 0})[1].as_ref()->num);
  EXPECT_EQ(*d.get("QvFillSign"), Object(true));
  // A page rotation of -270 is the same as 90 once a full turn is added, and the picture is turned
  // to match.
  EXPECT_EQ(d.int_value("QvPictureRotate"), 90);
  EXPECT_EQ(*d.get("QvPicture"), Object(ObjRef{10, 0}));

  auto attachment = request({s::FileAttachment{0, {10, 10}, " notes.txt ", nullptr}});
  // With no contents given, the trimmed file name takes their place.
  attachment.contents.clear();
  folvex_cos::document::Document kept;
  const auto file = added(attachment, &kept);
  EXPECT_EQ(file.get("Contents")->as_string()->to_text(), "notes.txt");
  EXPECT_EQ(file.int_value("F"), 28);
  const auto spec = kept.get(file.reference("FS")->num);
  EXPECT_EQ(spec->as_dict()->get("UF")->as_string()->to_text(), "notes.txt");
}

TEST(Add, Refusals) {
  // Half a unit wide: too small for a rectangle or a caret, but enough for a picture, which is
  // refused only when a side is empty.
  const s::Corners tiny{0, 0, 0.5, 10};
  const struct {
    Shape shape;
    const char *text;
  } cases[] = {
      {{s::Note{{1e7, 0}}}, "invalid position"},
      {{s::Markup{0, {}}}, "invalid text area (no quadrilaterals)"},
      {{s::Rectangle{tiny}}, "invalid rectangle (too small)"},
      {{s::Picture{true, {0, 0, 0, 10}}}, "invalid rectangle (empty)"},
      {{s::Caret{tiny}}, "invalid caret"},
      {{s::Line{{0, 0}, {0.99, 0}}}, "invalid line (too short)"},
      {{s::Drawing{{{}, {}}}}, "invalid drawing (no points)"},
      {{s::Polygon{false, {{0, 0}, {10, 0}}}}, "invalid polygon (it needs three points)"},
      {{s::Polygon{false, {{0, 0}, {10, 0}, {20, 0}}}}, "invalid polygon (it needs three points)"},
      {{s::Polyline{{}, {}, {{0, 0}}}}, "invalid connected lines (they need two points)"},
      {{s::Callout{{}, {0, 0, 10, 10}, {NAN, 0}, {0, 0}, 12}}, "invalid callout"},
      {{s::FileAttachment{0, {0, 0}, "   ", nullptr}}, "the attached file needs a name"},
  };
  for (const auto &c : cases) {
    auto doc = with_annots("", {}, 3);
    const auto got = folvex_annot::add_annotation(doc, request(c.shape), meta);
    ASSERT_FALSE(got) << c.text;
    EXPECT_EQ(got.error().message(), c.text);
    // Validation has to finish before the first write, so a refused request leaves the document
    // without edits.
    EXPECT_TRUE(doc.edits.empty()) << c.text; // nothing written
  }
  EXPECT_TRUE(added(request({s::Picture{true, tiny, {}, {}, ""}})).contains("AP"));
  EXPECT_TRUE(added(request({s::Polyline{{}, {}, {{0, 0}, {10, 0}}}})).contains("AP"));

  auto doc = with_annots("", {}, 3);
  auto far = request({s::Rectangle{{0, 0, 50, 50}}});
  // Page indexes start at 0, so 3 is the first one past a three-page document. The colour is bad
  // as well, which shows that the page is checked first.
  far.page = 3;
  far.color = {NAN, 0, 0};
  EXPECT_EQ(folvex_annot::add_annotation(doc, far, meta).error().message(), "page 3 does not exist");
  far.page = 0;
  EXPECT_EQ(folvex_annot::add_annotation(doc, far, meta).error().message(), "invalid style");
  far.color = {1e7, 0, 0};
  EXPECT_EQ(folvex_annot::add_annotation(doc, far, meta).error().message(), "invalid style");
  // Restores a valid colour so that the infinite width is the one remaining fault.
  far.color = {0, 0, 0};
  far.width = INFINITY;
  EXPECT_EQ(folvex_annot::add_annotation(doc, far, meta).error().message(), "invalid style");
  // A fill that is not a finite number is refused like a colour.
  far.width = 1;
  far.fill = folvex_annot::Colour{0, NAN, 0};
  EXPECT_EQ(folvex_annot::add_annotation(doc, far, meta).error().message(), "invalid style");
  // The same document went through all the refused adds above and still holds no edit.
  EXPECT_TRUE(doc.edits.empty());
}

} // namespace
} // namespace folvex_annot_tests
