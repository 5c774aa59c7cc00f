// Moving, resizing, properties, text, fill and restyling of existing annotations.
#include <gtest/gtest.h>

#include "folvex/annot/edits.h"
#include "folvex/annot/lists.h"
#include "folvex/fonts/text.h"
#include "support.h"

namespace folvex_annot_tests {
namespace change_test {

using folvex_cos::object::Object;

// Shared by the calls that take a meta argument; its second string is what an edited annotation
// ends up with as its M entry.
const folvex_annot::Meta meta{"id", "D:2024"};

// The page's first entry is object 10, its pop-up (if any) 11.
folvex_cos::document::Document one(std::string annot, std::vector<std::string> more = {}) {
  // Putting the first annotation at the front gives it index 0 and object 10, so index i in the
  // edit calls is object 10 + i in annot_at.
  more.insert(more.begin(), std::move(annot));
  std::string list = "[";
  // Two entries give "[10 0 R 11 0 R ]"; the space before the bracket is harmless in PDF syntax.
  for (std::size_t i = 0; i < more.size(); ++i)
    list += std::to_string(10 + i) + " 0 R ";
  return with_annots(list + "]", more);
}

// Every x moves by 10 and every y by -5. The fixture carries a fifth number in Rect and a
// non-array entry in InkList, which have to come through unchanged.
TEST(Change, MovingShiftsGeometryAndThePopUp) {
  auto doc = one("<< /Type /Annot /Subtype /Highlight /Rect [0 0 20 20 7] /QuadPoints [0 1 2 3 4 5 6 7] "
                 "/InkList [[1 1] 5] /Popup 11 0 R >>",
                 {"<< /Type /Annot /Subtype /Popup /Rect [0 0 5 5] >>"});
  ASSERT_TRUE(folvex_annot::move_annotation(doc, 0, 0, meta, 10, -5));
  const auto d = annot_at(doc, 10);
  EXPECT_EQ(*d.get("Rect"), pdf_value("[10.0 -5.0 30.0 15.0 7]"));
  // Numbers alternate x and y, so 0 becomes 10, 1 becomes -4, 2 becomes 12 and 3 becomes -2.
  EXPECT_EQ(*d.get("QuadPoints"), pdf_value("[10.0 -4.0 12.0 -2.0 14.0 0.0 16.0 2.0]"));
  // The stroke [1 1] is shifted to [11 -4], while the stray 5 is kept rather than dropped or
  // moved.
  EXPECT_EQ(*d.get("InkList"), pdf_value("[[11.0 -4.0] 5]"));
  EXPECT_EQ(*d.get("M"), Object::string("D:2024"));
  const auto popup = annot_at(doc, 11);
  EXPECT_EQ(*popup.get("Rect"), pdf_value("[10.0 -5.0 15.0 0.0]"));
  // The pop-up follows its parent's offset, but only the annotation that was asked for gets the
  // modification date.
  EXPECT_FALSE(popup.contains("M"));
  // NaN compares false with everything, so a plain "greater than the limit" check would let it
  // through; both values must give the same error.
  for (const double bad : {1e7, double(NAN)})
    EXPECT_EQ(folvex_annot::move_annotation(doc, 0, 0, meta, bad, 0).error().message(), "invalid offset");
}

// The flags value 132 is 128 + 4, and 128 is the PDF Locked flag. All calls run on one document,
// so the refused ones come first and the accepted ones then work on the same locked drawing.
TEST(Change, LockedCommentsRefuseWhatChangesTheirLookOrPlace) {
  auto doc = one("<< /Type /Annot /Subtype /Ink /Rect [0 0 20 20] /F 132 /InkList [[0 0 10 10]] >>");
  // Checks the exact message as well as the failure, so a refusal for another reason, such as an
  // unsuitable kind, doesn't count.
  const auto locked = [](const auto &result) {
    return !result && result.error().message() == "the comment is locked";
  };
  EXPECT_TRUE(locked(folvex_annot::move_annotation(doc, 0, 0, meta, 1, 1)));
  EXPECT_TRUE(locked(folvex_annot::set_rect(doc, 0, 0, {0, 0, 50, 50}, meta)));
  // No property is given here, and the lock is still reported.
  EXPECT_TRUE(locked(folvex_annot::set_style(doc, 0, 0, std::nullopt, std::nullopt, std::nullopt,
                                             std::nullopt, meta)));
  // Ink is not a fillable kind either, so this also fixes the order: the lock is reported ahead of
  // the kind error.
  EXPECT_TRUE(locked(folvex_annot::set_fill(doc, 0, 0, std::nullopt, meta)));
  EXPECT_TRUE(locked(folvex_annot::set_info(doc, 0, 0, "Bo", std::nullopt, std::nullopt, meta)));
  // The point (5, 5) lies on the stroke from (0, 0) to (10, 10), so the eraser would have
  // something to hit.
  EXPECT_TRUE(locked(folvex_annot::erase_ink(doc, 0, 0, {{5, 5}}, meta, 2)));
  EXPECT_TRUE(locked(folvex_annot::delete_annotation(doc, 0, 0)));
  // Text, replies, review states and checkmarks are still accepted.
  EXPECT_TRUE(folvex_annot::set_contents(doc, 0, 0, "still", meta));
  EXPECT_TRUE(folvex_annot::reply(doc, 0, 0, "re", "Ann", meta, std::nullopt));
  EXPECT_TRUE(folvex_annot::set_review_state(doc, 0, 0, folvex_annot::ReviewState::Accepted, "", meta));
  EXPECT_TRUE(folvex_annot::set_marked(doc, 0, 0, true, "", meta));
}

TEST(Change, ResizingByKind) {
  auto doc = one("<< /Type /Annot /Subtype /Highlight /Rect [0 0 1 1] >>",
                 {"<< /Type /Annot /Subtype /Stamp /Rect [0 0 1 1] /Name /Draft /QvStamp true >>",
                  "<< /Type /Annot /Subtype /Ink /C [0 0 1] /Rect [8 8 22 12] /InkList [[10 10 20 10]] >>",
                  "<< /Type /Annot /Subtype /Ink /Rect [0 0 1 1] /InkList [[] 3] >>",
                  "<< /Type /Annot /Subtype /FreeText /Rect [0 0 100 50] /DA (/Helv 12 Tf) >>"});
  // The rectangle itself is fine, so the refusal comes from the kind alone.
  EXPECT_EQ(folvex_annot::set_rect(doc, 0, 0, {0, 0, 50, 50}, meta).error().message(),
            "Highlight comments can't be resized");
  // The corners come in reverse order, and the stored Rect has them sorted: x 100 and 50 become 50
  // to 100, y 200 and 150 become 150 to 200.
  ASSERT_TRUE(folvex_annot::set_rect(doc, 0, 1, {100, 200, 50, 150}, meta));
  EXPECT_EQ(*annot_at(doc, 11).get("Rect"), pdf_value("[50.0 150.0 100.0 200.0]"));
  // The smallest allowed size depends on the kind: a stamp may be 0.5 wide, while the same
  // rectangle is refused for the text box below. A height of zero is refused even for the stamp.
  EXPECT_TRUE(folvex_annot::set_rect(doc, 0, 1, {0, 0, 0.5, 10}, meta));
  EXPECT_EQ(folvex_annot::set_rect(doc, 0, 1, {0, 0, 10, 0}, meta).error().message(),
            "invalid rectangle (too small)");
  EXPECT_EQ(folvex_annot::set_rect(doc, 0, 4, {0, 0, 0.5, 10}, meta).error().message(),
            "invalid rectangle (too small)");
  // A horizontal line keeps its 2-unit margin and sits on the inner box's vertical centre.
  { auto r = folvex_annot::set_rect(doc, 0, 2, {100, 100, 140, 120}, meta); ASSERT_TRUE(r) << r.error().message(); }
  // The inner box is 102 to 138 by 102 to 118, so x 10 and 20 map to 102 and 138. The stroke has
  // no height to scale by, so y becomes the centre, (102 + 118) / 2 = 110.
  EXPECT_EQ(*annot_at(doc, 12).get("InkList"), pdf_value("[[102.0 110.0 138.0 110.0]]"));
  EXPECT_EQ(*annot_at(doc, 12).get("Rect"), pdf_value("[100.0 100.0 140.0 120.0]"));
  // An empty stroke and a bare number both count as no stroke, which leaves nothing to scale.
  EXPECT_EQ(folvex_annot::set_rect(doc, 0, 3, {0, 0, 50, 50}, meta).error().message(),
            "the drawing has no strokes");
}

TEST(Change, CalloutsAreReroutedAndPlainBoxesLoseTheirInsets) {
  auto doc = one("<< /Type /Annot /Subtype /FreeText /Rect [0 0 300 300] /DA (/Helv 12 Tf) "
                 "/CL [10 10 20 150 0 0] /RD [1 1 1 1] >>",
                 {"<< /Type /Annot /Subtype /FreeText /Rect [0 0 100 100] /RD [1 1 1 1] /DA (/Helv 12 Tf) >>"});
  // The rectangle passed here is the text box, not the final Rect, which must also take in the
  // callout line.
  ASSERT_TRUE(folvex_annot::apply_text_box(doc, {10, 0}, {100, 100, 200, 200}, meta));
  const auto d = annot_at(doc, 10);
  // The tip (10, 10) and the knee (20, 150) stay. The last point moves to the middle of the box's
  // left edge: x 100, y (100 + 200) / 2 = 150.
  EXPECT_EQ(*d.get("CL"), pdf_value("[10.0 10.0 20.0 150.0 100.0 150.0]"));
  // The tip needs 10.5 units of room, so the left and bottom edges are 10 - 10.5 = -0.5; the right
  // and top edges are those of the text box.
  EXPECT_EQ(*d.get("Rect"), pdf_value("[-0.5 -0.5 200.0 200.0]"));
  // The insets lead from Rect back to the text box: 100 - (-0.5) = 100.5 at the left and bottom, 0
  // at the right and top.
  EXPECT_EQ(*d.get("RD"), pdf_value("[100.5 100.5 0.0 0.0]"));
  ASSERT_TRUE(folvex_annot::set_rect(doc, 0, 1, {0, 0, 50, 50}, meta));
  // Without a callout the Rect is the text box itself, so leftover insets would shrink it.
  EXPECT_FALSE(annot_at(doc, 11).contains("RD"));
}

TEST(Change, PropertiesAsRead) {
  auto doc = one("<< /Type /Annot /Subtype /Square /Rect [0 0 9 9] /C [1 0 0] /IC [0 0 0 0] /F 128.0 >>",
                 {"<< /Type /Annot /Subtype /Square /Rect [0 0 9 9] /IC [0.5] /CA 0.5 >>",
                  "<< /Type /Annot /Subtype /Square /Rect [0 0 9 9] /IC [1 2] >>",
                  "<< /Type /Annot /Subtype /FreeText /Rect [0 0 9 9] /C [1 0 0] /DA (0 0 1 rg /Helv 9 Tf) >>",
                  "<< /Type /Annot /Subtype /Text /Rect [0 0 9 9] /Name /Star /T (Ann) >>",
                  "<< /Type /Annot /Subtype /Line /Rect [0 0 9 9] /L [0 0 9 9] >>",
                  "<< /Type /Annot /Subtype /Highlight /Rect [0 0 9 9] >>"});
  // Dereferences the result, so it may only be used with an index that exists.
  const auto p = [&](std::size_t i) { return *folvex_annot::props(doc, 0, i); };
  // Four components are CMYK, and no ink at all is white.
  EXPECT_EQ(p(0).fill, (folvex_annot::Colour{1, 1, 1}));
  EXPECT_TRUE(p(0).locked);
  EXPECT_TRUE(p(0).fillable);
  EXPECT_TRUE(p(0).restylable);
  // A single component is a grey level, repeated for red, green and blue.
  EXPECT_EQ(p(1).fill, (folvex_annot::Colour{0.5, 0.5, 0.5}));
  EXPECT_EQ(p(1).opacity, 0.5);
  // PDF colours have one, three or four components; two give no fill instead of an error.
  EXPECT_EQ(p(2).fill, std::nullopt);
  // For free text the colour is taken from the rg operator in DA, not from C, which is red here.
  EXPECT_EQ(p(3).colour, (folvex_annot::Colour{0, 0, 1}));
  // An icon name that isn't known falls back to Note.
  EXPECT_EQ(p(4).icon, folvex_annot::NoteIcon::Note);
  EXPECT_EQ(p(4).author, "Ann");
  // With no border entry a line reports width 1, and with no LE it still reports both endings. A
  // highlight has no width at all.
  EXPECT_EQ(p(5).width, 1.0);
  EXPECT_EQ(p(5).line_endings.size(), 2u);
  EXPECT_EQ(p(6).width, std::nullopt);
  EXPECT_FALSE(folvex_annot::props(doc, 0, 9));
  EXPECT_TRUE(doc.edits.empty()); // reading writes nothing
}

TEST(Change, TextInfoAndFill) {
  auto doc = one("<< /Type /Annot /Subtype /Text /Rect [0 0 20 20] /RC (x) /AP << /N 20 0 R >> >>",
                 {"<< /Type /Annot /Subtype /FreeText /Rect [0 0 100 100] /DA (/Helv 12 Tf) >>",
                  "<< /Type /Annot /Subtype /FreeText /Rect [50 50 50 100] /DA (/Helv 12 Tf) >>",
                  "<< /Type /Annot /Subtype /FreeText /Rect [0 0 100 100] /CL [0 0 1 1 2 2] /RD [-1 0 0 0] /DA (/Helv 12 Tf) >>",
                  "<< /Type /Annot /Subtype /Highlight /Rect [0 0 9 9] >>",
                  "<< /Type /Annot /Subtype /Square /Rect [0 0 9 9] >>",
                  "<< /Type /Annot /Subtype /Line /Rect [0 0 9 9] /L [0 0 9 9] >>"});
  ASSERT_TRUE(folvex_annot::set_contents(doc, 0, 0, "note", meta));
  // The rich text would still show the old words, so it is removed along with the change.
  EXPECT_FALSE(annot_at(doc, 10).contains("RC"));
  EXPECT_EQ(*annot_at(doc, 10).get("AP"), pdf_value("<< /N 20 0 R >>")); // untouched
  // Three wrapped lines at size 12 and inset 6: the bottom moves to 43.2 + 6 + 2 below the top.
  const std::string three = "alpha beta gamma delta epsilon zeta eta";
  // 94 is the box width of 100 less 6. The height checked below holds only for three lines (3 x
  // 14.4 = 43.2), so the wrapping is confirmed first.
  ASSERT_EQ(folvex_fonts::wrap(three, 12, 94).size(), 3u);
  ASSERT_TRUE(folvex_annot::set_contents(doc, 0, 1, three, meta));
  const auto box = folvex_annot::number_array_of(annot_at(doc, 11), "Rect");
  ASSERT_TRUE(box);
  EXPECT_NEAR((*box)[3] - (*box)[1], 51.2, 1e-9);
  EXPECT_TRUE(annot_at(doc, 11).contains("RC"));
  // This Rect has zero width, so the width has to come from the text, within 40 to 300.
  ASSERT_TRUE(folvex_annot::set_contents(doc, 0, 2, "wide enough", meta));
  const auto natural = *folvex_annot::number_array_of(annot_at(doc, 12), "Rect");
  EXPECT_GE(natural[2] - natural[0], 40);
  EXPECT_LE(natural[2] - natural[0], 300);
  // A callout whose insets are negative keeps its geometry; only the appearance is asked for.
  (void)folvex_annot::set_contents(doc, 0, 3, "x", meta);
  EXPECT_EQ(*annot_at(doc, 13).get("Rect"), pdf_value("[0 0 100 100]"));

  EXPECT_EQ(folvex_annot::set_info(doc, 0, 4, std::nullopt, std::nullopt, folvex_annot::NoteIcon::Key, meta)
                .error().message(), "only sticky notes have an icon");
  ASSERT_TRUE(folvex_annot::set_info(doc, 0, 0, "", "Subj", folvex_annot::NoteIcon::Key, meta));
  // An empty author is stored as an empty string; the entry is not removed.
  EXPECT_EQ(*annot_at(doc, 10).get("T"), Object::string(""));
  EXPECT_EQ(annot_at(doc, 10).name("Name"), std::optional<std::string_view>("Key"));
  // A new icon needs a new picture, unlike the change of text above, which kept this appearance.
  EXPECT_NE(*annot_at(doc, 10).get("AP"), pdf_value("<< /N 20 0 R >>"));

  EXPECT_EQ(folvex_annot::set_fill(doc, 0, 6, std::nullopt, meta).error().message(),
            "only rectangles, ovals and polygons can be filled");
  EXPECT_EQ(folvex_annot::set_fill(doc, 0, 5, folvex_annot::Colour{NAN, 0, 0}, meta).error().message(),
            "invalid fill colour");
  // Finite components outside 0 to 1 are clamped, 2 to 1 and -1 to 0; only NaN was refused.
  ASSERT_TRUE(folvex_annot::set_fill(doc, 0, 5, folvex_annot::Colour{2, -1, 0.5}, meta));
  EXPECT_EQ(*annot_at(doc, 15).get("IC"), pdf_value("[1.0 0.0 0.5]"));
  ASSERT_TRUE(folvex_annot::set_fill(doc, 0, 5, std::nullopt, meta));
  EXPECT_FALSE(annot_at(doc, 15).contains("IC"));
}

TEST(Change, Restyling) {
  auto doc = one("<< /Type /Annot /Subtype /Square /Rect [0 0 9 9] /CA 0.5 /Border [0 0 2] /BS 20 0 R >>",
                 {"<< /Type /Annot /Subtype /FreeText /Rect [0 0 90 90] /DA (/Helv 14 Tf 0 0 0 rg) /C [0 1 0] >>",
                  "<< /Type /Annot /Subtype /Line /C [1 0 0] /Rect [0 0 100 1] /L [0 0 100 0] /LE [/None /OpenArrow] >>",
                  "<< /Type /Annot /Subtype /Line /C [1 0 0] /Rect [0 0 100 1] /L [0 0 100 0] >>",
                  "<< /Type /Annot /Subtype /FreeText /Rect [0 0 90 90] /DA (/Helv 14 Tf) /CL [0 0 1 1 2 2] /RD [10 10 0 0] >>",
                  "<< /Type /Annot /Subtype /Sound /Rect [0 0 9 9] >>"});
  // A nullopt leaves that property as it is; the order is colour, opacity, width, line endings.
  const auto style = [&](std::size_t i, std::optional<folvex_annot::Colour> c, std::optional<double> o,
                         std::optional<double> w, std::optional<std::vector<folvex_annot::LineEnding>> e) {
    return folvex_annot::set_style(doc, 0, i, c, o, w, e, meta);
  };
  ASSERT_TRUE(style(0, folvex_annot::Colour{2, 0.5, -1}, 1.7, -3, std::nullopt));
  auto d = annot_at(doc, 10);
  EXPECT_EQ(*d.get("C"), pdf_value("[1.0 0.5 0.0]"));
  // Opacity 1.7 is clamped to 1, which is the PDF default, so the entry is removed. Zero, from
  // -0.2 below, has to be written out.
  EXPECT_FALSE(d.contains("CA"));
  EXPECT_FALSE(d.contains("Border"));
  EXPECT_EQ(*d.get("BS"), pdf_value("<< /W 0.0 >>")); // a referenced BS is not followed
  ASSERT_TRUE(style(0, std::nullopt, -0.2, std::nullopt, std::nullopt));
  EXPECT_EQ(*annot_at(doc, 10).get("CA"), Object(0.0));

  ASSERT_TRUE(style(1, folvex_annot::Colour{1, 0, 0}, std::nullopt, std::nullopt, std::nullopt));
  d = annot_at(doc, 11);
  // The old rg operator is replaced, not added to, and the font and size are kept.
  EXPECT_EQ(d.get("DA")->as_string()->to_text(), "1 0 0 rg /Helv 14 Tf");
  EXPECT_EQ(*d.get("C"), pdf_value("[0 1 0]"));
  EXPECT_NE(d.get("RC")->as_string()->to_text().find("#FF0000"), std::string::npos);

  // Only the colour changes, yet the arrow gets the room it needs.
  { auto r = style(2, folvex_annot::Colour{0, 0, 1}, std::nullopt, std::nullopt, std::nullopt); ASSERT_TRUE(r) << r.error().message(); }
  // The line runs from (0, 0) to (100, 0), and 10.5 units on every side give -10.5 to 110.5 and
  // -10.5 to 10.5.
  EXPECT_EQ(*annot_at(doc, 12).get("Rect"), pdf_value("[-10.5 -10.5 110.5 10.5]"));
  ASSERT_TRUE(style(3, folvex_annot::Colour{0, 0, 1}, std::nullopt, std::nullopt, std::nullopt));
  // Without an arrow the existing Rect is kept.
  EXPECT_EQ(*annot_at(doc, 13).get("Rect"), pdf_value("[0 0 100 1]"));

  using E = folvex_annot::LineEnding;
  // The number of endings must fit the kind: one is refused for a line, two are refused for a
  // callout, and a callout takes exactly one, stored as a plain name.
  EXPECT_EQ(style(3, std::nullopt, std::nullopt, std::nullopt, std::vector<E>{E::Circle}).error().message(),
            "this comment has no line endings to change");
  EXPECT_EQ(style(4, std::nullopt, std::nullopt, std::nullopt, std::vector<E>{E::Circle, E::None}).error().message(),
            "this comment has no line endings to change");
  ASSERT_TRUE(style(4, std::nullopt, std::nullopt, std::nullopt, std::vector<E>{E::Circle}));
  EXPECT_EQ(annot_at(doc, 14).name("LE"), std::optional<std::string_view>("Circle"));
  EXPECT_EQ(style(0, folvex_annot::Colour{NAN, 0, 0}, std::nullopt, std::nullopt, std::nullopt).error().message(),
            "invalid style");
  // Nothing is asked to change, yet a kind whose appearance can't be rebuilt is still refused.
  EXPECT_EQ(style(5, std::nullopt, std::nullopt, std::nullopt, std::nullopt).error().message(),
            "Sound comments can't be restyled yet (their appearance can't be regenerated)");
}

}  // namespace change_test
} // namespace folvex_annot_tests
