// Redrawing authored fields: the frame of background and border, the push-button form with its
// icon and caption, signature frames, and an image made into a button's icon.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "folvex/forms/author.h"
#include "support.h"

namespace author_redraw_tests {

using folvex_cos::document::Document;
using folvex_cos::object::Dict;
using folvex_cos::object::ObjRef;
using folvex_forms_tests::form_doc;
namespace author = folvex_forms::author;

// The decoded content of the widget's normal appearance.
std::string normal_content(const Document &doc, ObjRef widget) {
  // Nothing is checked on the way, so the widget must exist and its /AP /N must lead to one
  // stream; call this only after the redraw has been asserted. A check box, whose /N is a
  // dictionary of states, cannot be passed here. /AP and /N may each be direct or a reference,
  // since both are resolved.
  const Dict w = *doc.get(widget.num)->dict_or_stream_dict();
  const auto ap = doc.resolve(*w.get("AP"));
  const auto n = doc.resolve(*ap->as_dict()->get("N"));
  const auto data = n->as_stream()->decoded_within(1 << 20);
  return std::string(data->begin(), data->end());
}

// Only the id and the rectangle are filled in. The stored test objects carry no /Rect, so the size
// in the result can come only from this one, while the colours come from the stored object with
// that id.
folvex_forms::Widget widget_at(ObjRef id, std::array<double, 4> rect) {
  folvex_forms::Widget w;
  w.id = id;
  w.rect = rect;
  return w;
}

TEST(FrameOnly, BackgroundBorderAndBox) {
  struct Case {
    const char *what;
    std::string widget;
    std::array<double, 4> rect;
    std::string content;
    folvex_forms::appearance::FormBox box;
  };
  // The border is one point wide and stroked along its middle, so its rectangle starts at 0.5 and
  // is one point smaller each way: 100 by 20 gives 99 by 19. With /R 90 the sides swap to 20 by
  // 100, and the matrix sends (x, y) to (100 - y, x), which puts the corner (20, 100) at (0, 20),
  // inside the widget. A width of 0.5 is raised to 1. A colour needs exactly three numbers once
  // names are dropped, and the box is reported even when nothing is drawn.
  const Case cases[] = {
      {"upright",
       "<< /MK << /BG [1 1 1] /BC [0 0 1] >> >>",
       {0, 0, 100, 20},
       "1 1 1 rg 0 0 100.000 20.000 re f\n0 0 1 RG 1 w 0.5 0.5 99.000 19.000 re S\n",
       {std::nullopt, 100, 20}},
      {"turned",
       "<< /MK << /BG [1 1 1] /R 90 >> >>",
       {0, 0, 100, 20},
       "1 1 1 rg 0 0 20.000 100.000 re f\n",
       {std::array<double, 6>{0, 1, -1, 0, 100, 0}, 20, 100}},
      {"gray and CMYK draw nothing",
       "<< /MK << /BG [0.5] /BC [0 0 0 1] >> >>",
       {0, 0, 10, 10},
       "",
       {std::nullopt, 10, 10}},
      {"indirect MK draws nothing", "<< /MK 11 0 R >>", {0, 0, 10, 10}, "", {std::nullopt, 10, 10}},
      {"names skipped before counting",
       "<< /MK << /BG [1 /X 0 0] >> >>",
       {0, 0, 0.5, 10},
       "1 0 0 rg 0 0 1.000 10.000 re f\n",
       {std::nullopt, 1, 10}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Object 11 matters to the indirect /MK case alone. It holds a background that would be
    // painted if the reference were followed, so empty content there shows that it is not.
    Document doc = form_doc("", {""}, {{10, c.widget}, {11, "<< /BG [1 1 1] >>"}});
    const auto [content, box] = author::frame_only(doc, widget_at({10, 0}, c.rect));
    EXPECT_EQ(content, c.content);
    EXPECT_EQ(box, c.box);
  }
}

// A push button of the given height and /MK, on page 3, in a form of its own.
Document button_doc(double height, const std::string &mk, const folvex_forms_tests::Objects &more) {
  // The /Ff value is what makes this /Btn a push button and not a check box. A width of 102 leaves
  // 100 inside a margin of one point on either side; with a height of 52 the inner area is 100 by
  // 50, which a 200 by 100 icon fills at a scale of exactly 0.5.
  folvex_forms_tests::Objects objects = {
      {10, fmt::format("<< /FT /Btn /Ff 65536 /T (b) /Type /Annot /Subtype /Widget /P 3 0 R "
                       "/Rect [0 0 102 {}] /MK {} >>",
                       height, mk)}};
  objects.insert(objects.end(), more.begin(), more.end());
  return form_doc("<< /Fields [10 0 R] >>", {"[10 0 R]"}, objects);
}

TEST(PushButton, CaptionSizesAndIcons) {
  struct Case {
    const char *what;
    double height;
    std::string mk;
    std::vector<std::string> parts; // in the order they must appear
    std::vector<std::string> absent;
  };
  const std::string icon = "<< /Subtype /Form /BBox [0 0 200 100] >> stream\nendstream";
  // The caption size follows the height, but not in proportion: 20 gives 9.60, while half of that
  // gives 4.00 instead of 4.80 and double gives 14.00 instead of 19.20. An icon is drawn without
  // any /TP when there is no caption. An icon that cannot be used, because its box is empty or
  // missing or because it is not a reference, leaves the caption to be drawn alone.
  const Case cases[] = {
      {"20 high", 20, "<< /CA (OK) >>", {"BT /Helv 9.60 Tf 0 g 1 0 0 1 "}, {}},
      {"10 high", 10, "<< /CA (OK) >>", {"BT /Helv 4.00 Tf 0 g"}, {}},
      {"40 high", 40, "<< /CA (OK) >>", {"BT /Helv 14.00 Tf 0 g"}, {}},
      {"icon only without icon", 20, "<< /CA (OK) /TP 1 >>", {}, {"BT", "Do"}},
      {"icon scaled into the frame",
       52,
       "<< /I 11 0 R /BG [1 1 1] >>",
       {"1 1 1 rg", "q 0.500000 0 0 0.500000 1.000 1.000 cm /Icon Do Q\n"},
       {"BT"}},
      {"icon and caption", 52, "<< /I 11 0 R /CA (Go) /TP 2 >>", {"/Icon Do Q", "(Go) Tj ET"}, {}},
      {"empty icon box", 52, "<< /I 12 0 R /CA (Go) >>", {"(Go) Tj ET"}, {"Do"}},
      {"icon without box", 52, "<< /I 13 0 R /CA (Go) >>", {"(Go) Tj ET"}, {"Do"}},
      {"direct icon", 52, "<< /I << /BBox [0 0 1 1] >> /CA (Go) >>", {"(Go) Tj ET"}, {"Do"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Document doc = button_doc(c.height, c.mk,
                              {{11, icon},
                               {12, "<< /BBox [0 0 0 10] >> stream\nendstream"},
                               {13, "<< >> stream\nendstream"}});
    ASSERT_TRUE(author::redraw_field(doc, "b"));
    const auto content = normal_content(doc, {10, 0});
    // Each search starts where the last match ended, so parts that are all present but in the
    // wrong order fail. The absent strings are looked for in the whole content.
    std::size_t at = 0;
    for (const auto &part : c.parts) {
      const auto found = content.find(part, at);
      ASSERT_NE(found, std::string::npos) << part << " in " << content;
      at = found + part.size();
    }
    for (const auto &part : c.absent)
      EXPECT_EQ(content.find(part), std::string::npos) << part << " in " << content;
  }
}

TEST(SetButtonIcon, IconFormAtOnePointPerPixel) {
  struct Case {
    const char *what;
    std::string mk;
    std::uint32_t width, height;
    std::string icon_content;
    std::string icon_box;
    std::string tp;     // /TP afterwards
    bool caption_drawn; // the caption is drawn beside the icon
  };
  // A width of zero counts as one pixel, in the content as well as in the box, so the scaling
  // matrix never collapses. The matrix stretches the image's unit square to width by height.
  // Without a /TP the button becomes icon only: the caption stays in /MK but is not drawn. An
  // existing /TP 2 is left as it is and shows both.
  const Case cases[] = {
      {"zero width", "<< /CA (Go) >>", 0, 50, "q 1 0 0 50 0 0 cm /Im0 Do Q", "[0 0 1 50]", "1",
       false},
      {"TP 2 kept", "<< /CA (Go) /TP 2 >>", 200, 100, "q 200 0 0 100 0 0 cm /Im0 Do Q",
       "[0 0 200 100]", "2", true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // The image has neither /Width nor /Height, so the expected sizes can come only from the
    // arguments of the call.
    Document doc =
        button_doc(52, c.mk, {{20, "<< /Type /XObject /Subtype /Image >> stream\nendstream"}});
    ASSERT_TRUE(author::set_button_icon(doc, "b", {20, 0}, c.width, c.height));
    const Dict w = *doc.get(10)->as_dict();
    const Dict &mk = *w.get("MK")->as_dict();
    EXPECT_EQ(folvex_forms_tests::pdf_text(*mk.get("TP")), c.tp);
    // The icon has to be stored as an object of its own and named by reference, since a redraw
    // passes over an icon placed directly in /MK.
    const auto icon = doc.get(mk.get("I")->as_ref()->num);
    const auto data = icon->as_stream()->decoded_within(1 << 20);
    EXPECT_EQ(std::string(data->begin(), data->end()), c.icon_content);
    EXPECT_EQ(folvex_forms_tests::pdf_text(*icon->as_stream()->dict.get("BBox")), c.icon_box);
    // The resource name must be the one used in the icon's content; if they differed, the Do
    // operator would find no image.
    EXPECT_EQ(folvex_forms_tests::pdf_text(*icon->as_stream()->dict.get("Resources")),
              "<</XObject<</Im0 20 0 R>>>>");
    // No redraw is requested here: setting the icon has to renew the widget's appearance by
    // itself.
    const auto content = normal_content(doc, {10, 0});
    EXPECT_NE(content.find("/Icon Do Q"), std::string::npos) << content;
    EXPECT_EQ(content.find("(Go) Tj") != std::string::npos, c.caption_drawn) << content;
  }
  Document doc = form_doc("<< /Fields [10 0 R] >>", {"[10 0 R]"},
                          {{10, "<< /FT /Tx /T (t) /Subtype /Widget /P 3 0 R /Rect [0 0 9 9] >>"}});
  // Object 20 does not exist in this document, yet both refusals speak of the field: one exists
  // but is of the wrong kind, the other has no match by name.
  const auto refused = author::set_button_icon(doc, "t", {20, 0}, 1, 1);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "t is not a button or image field");
  EXPECT_EQ(author::set_button_icon(doc, "none", {20, 0}, 1, 1).error().message(),
            "there is no field named \"none\"");
}

TEST(RedrawField, SignatureCheckBoxAndEmptyField) {
  Document doc = form_doc(
      "<< /Fields [10 0 R 11 0 R 12 0 R] >>", {"[10 0 R 11 0 R]"},
      {{10, "<< /FT /Sig /T (s) /Subtype /Widget /P 3 0 R /Rect [0 0 100 20] "
            "/MK << /BG [1 1 1] /BC [0 0 1] >> >>"},
       {11, "<< /FT /Btn /T (c) /Subtype /Widget /P 3 0 R /Rect [0 0 20 20] /V /Yes /AS /Yes "
            "/AP << /N << /Yes 13 0 R /Off 13 0 R >> >> >>"},
       {12, "<< /FT /Tx /T (empty) >>"},
       {13, "<< >> stream\nendstream"}});
  ASSERT_TRUE(author::redraw_field(doc, "s"));
  // The same colours and size as the upright frame case, so the same content: a signature field's
  // appearance is its frame and nothing more.
  EXPECT_EQ(normal_content(doc, {10, 0}),
            "1 1 1 rg 0 0 100.000 20.000 re f\n0 0 1 RG 1 w 0.5 0.5 99.000 19.000 re S\n");
  ASSERT_TRUE(author::redraw_field(doc, "c"));
  const Dict check = *doc.get(11)->as_dict();
  EXPECT_EQ(check.name("AS"), std::optional<std::string_view>("Yes"));
  // Both states start out on stream 13. A different reference under Yes shows that the state was
  // really drawn anew, which the success result and the unchanged /AS would not tell.
  EXPECT_NE(*check.get("AP")->as_dict()->get("N")->as_dict()->reference("Yes"), ObjRef({13, 0}));
  // A field with no widget has nothing to draw: that is a success which leaves the object's text
  // as it was, unlike a name that no field has, which is an error.
  const auto before = folvex_forms_tests::stored_text(doc, {12, 0});
  ASSERT_TRUE(author::redraw_field(doc, "empty"));
  EXPECT_EQ(folvex_forms_tests::stored_text(doc, {12, 0}), before);
  EXPECT_EQ(author::redraw_field(doc, "none").error().kind, folvex_forms::FormError::Kind::NoField);
}

} // namespace author_redraw_tests
