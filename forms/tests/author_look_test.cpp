// Widget looks: colours of gray, RGB and CMYK arrays, the look and check style read from a
// field's first widget, default appearances patched, and /MK and /BS changed in place.
#include <gtest/gtest.h>

#include "folvex/forms/author.h"
#include "support.h"

namespace author_look_tests {

using folvex_cos::document::Document;
using folvex_cos::object::ObjRef;
using folvex_forms::author::BorderStyle;
using folvex_forms::author::ColorChange;
using folvex_forms::author::FieldFont;
using folvex_forms::author::Look;
using folvex_forms::author::LookPatch;
using folvex_forms::author::Rgb;
using folvex_forms_tests::form_doc;
using folvex_forms_tests::stored_text;
namespace author = folvex_forms::author;

TEST(RgbOf, GrayRgbAndCmykArrays) {
  struct Case {
    std::string array;
    std::optional<Rgb> expected;
  };
  // One number is gray, three are RGB and four are CMYK, where [0 0 0 0] is white and [0 0 0 1]
  // black. Entries that are not numbers are dropped before counting: [1 /X 0 0] becomes [1 0 0],
  // which is red and not CMYK. Two numbers or none give no colour.
  const Case cases[] = {
      {"[0.5]", Rgb{0.5, 0.5, 0.5}}, {"[1 1 0]", Rgb{1, 1, 0}},
      {"[0 0 0 0]", Rgb{1, 1, 1}},   {"[0 0 0 1]", Rgb{0, 0, 0}},
      {"[1 0]", std::nullopt},       {"[]", std::nullopt},
      {"[1 /X 0 0]", Rgb{1, 0, 0}},  {"[1 10 0 R 0 0]", Rgb{1, 0, 0}},
      {"(red)", std::nullopt},       {"11 0 R", Rgb{0.25, 0.25, 0.25}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.array);
    Document doc = form_doc("", {""}, {{10, "<< /C " + c.array + " >>"}, {11, "[0.25]"}});
    // The dictionary is copied, so the pointer from d.get stays valid for the call.
    const auto d = *doc.get(10)->as_dict();
    EXPECT_EQ(author::rgb_of(doc, d.get("C")), c.expected);
  }
  Document doc = form_doc("", {""}, {});
  // A null pointer, as for a missing key, counts as no colour.
  EXPECT_EQ(author::rgb_of(doc, nullptr), std::nullopt);
  EXPECT_EQ(folvex_forms_tests::pdf_text(author::rgb({1, 0.5, 0})), "[1 0.5 0]");
}

TEST(LookOf, ReadsTheFirstWidget) {
  struct Case {
    const char *what;
    std::string widget; // entries of the field's one widget
    std::string field_da;
    Look expected;
  };
  // The Look members run border, background, width, style, text colour, font. An empty /BC means
  // no border. Courier-Bold is not taken for Courier and falls back to Helvetica. Width 0 is kept,
  // not replaced by the default 1. /Dashed is not the name /D, so the style stays solid while the
  // width 2.5 is still read. The CMYK black of 0.5 gives the gray 1 - 0.5.
  const Case cases[] = {
      {"no border, yellow background", "/MK << /BC [] /BG [1 1 0] >> /DA (/TiRo 10 Tf 1 0 0 rg)",
       "", Look{std::nullopt, Rgb{1, 1, 0}, 1, BorderStyle::Solid, {1, 0, 0}, FieldFont::Times}},
      {"Times-Roman", "/DA (/Times-Roman 9 Tf)", "",
       Look{std::nullopt, std::nullopt, 1, BorderStyle::Solid, {0, 0, 0}, FieldFont::Times}},
      {"Courier-Bold is Helvetica", "/DA (/Courier-Bold 9 Tf)", "",
       Look{std::nullopt, std::nullopt, 1, BorderStyle::Solid, {0, 0, 0}, FieldFont::Helvetica}},
      {"inherited DA in CMYK", "", "/DA (/Cour 9 Tf 0 0 0 0.5 k)",
       Look{
           std::nullopt, std::nullopt, 1, BorderStyle::Solid, {0.5, 0.5, 0.5}, FieldFont::Courier}},
      {"width 0", "/BS << /W 0 >>", "",
       Look{std::nullopt, std::nullopt, 0, BorderStyle::Solid, {0, 0, 0}, FieldFont::Helvetica}},
      {"long style name", "/BS << /S /Dashed /W 2.5 >>", "",
       Look{std::nullopt, std::nullopt, 2.5, BorderStyle::Solid, {0, 0, 0}, FieldFont::Helvetica}},
      {"dashed", "/BS << /S /D >> /MK << /BC [0.5] >>", "",
       Look{Rgb{0.5, 0.5, 0.5},
            std::nullopt,
            1,
            BorderStyle::Dashed,
            {0, 0, 0},
            FieldFont::Helvetica}},
      {"indirect MK and BS", "/MK 11 0 R /BS 12 0 R", "",
       Look{
           Rgb{0, 0, 1}, std::nullopt, 3, BorderStyle::Underline, {0, 0, 0}, FieldFont::Helvetica}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    // Field and widget are one dictionary, object 10. Objects 11 and 12 are present in every case
    // but used only by the indirect one.
    Document doc = form_doc("<< /Fields [10 0 R] >>", {"[10 0 R]"},
                            {{10, "<< /FT /Tx /T (a) " + c.field_da +
                                      " /Type /Annot /Subtype /Widget /P 3 0 R "
                                      "/Rect [0 0 50 20] " +
                                      c.widget + " >>"},
                             {11, "<< /BC [0 0 1] >>"},
                             {12, "<< /W 3 /S /U >>"}});
    const auto fields = folvex_forms::fields_with_adopted(doc);
    const auto *f = folvex_forms_tests::field_named(fields, "a");
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(author::look(doc, *f), c.expected);
  }
  // A field without widgets reads its inherited appearance and the defaults.
  Document doc = form_doc("<< /Fields [10 0 R] >>", {""}, {{10, "<< /FT /Tx /T (a) >>"}});
  // Built by hand without widgets. Its appearance string says Helvetica and black, the same as the
  // defaults, so the result equals an empty Look.
  folvex_forms::Field bare;
  bare.da = "/Helv 0 Tf 0 g";
  EXPECT_EQ(author::look(doc, bare), Look{});
}

TEST(CheckStyleOf, CaptionOrKindDefault) {
  struct Case {
    std::string widget;
    std::string flags;
    author::CheckStyle::Value expected;
  };
  // 49152 includes the radio bit 32768, so without a caption the style is the radio default, a
  // circle. The caption 48 gives Check, not the Cross that 8 alone gives.
  const Case cases[] = {
      {"/MK << /CA (8) >>", "", author::CheckStyle::Cross},
      {"", "/Ff 49152", author::CheckStyle::Circle},
      {"/MK << /CA (48) >>", "", author::CheckStyle::Check},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.widget);
    // Both states point at the same empty stream, so the style can only come from the caption or
    // the kind.
    Document doc = form_doc(
        "<< /Fields [10 0 R] >>", {"[10 0 R]"},
        {{10, "<< /FT /Btn /T (a) " + c.flags + " /Subtype /Widget /Rect [0 0 20 20] /P 3 0 R " +
                  c.widget + " /AP << /N << /Yes 11 0 R /Off 11 0 R >> >> >>"},
         {11, "<< >> stream\nendstream"}});
    const auto fields = folvex_forms::fields_with_adopted(doc);
    ASSERT_EQ(fields.fields.size(), 1u);
    EXPECT_EQ(author::check_style(doc, fields.fields[0]).value, c.expected);
  }
}

TEST(PatchDa, FontSizeAndColour) {
  struct Case {
    std::string da;
    std::optional<double> size;
    std::optional<FieldFont> font;
    std::optional<Rgb> color;
    std::string expected;
  };
  // An operator that exists is replaced in place, as k by rg at the front; otherwise the new one
  // goes at the end, as after the stroke operator RG, which is left alone. A font put into an
  // empty text gets size 0. x g is no valid colour and is copied as it stands, while 0.5 g is
  // replaced. A changed text has its spaces collapsed; with nothing to change it comes back
  // untouched, double spaces included.
  const Case cases[] = {
      {"/Helv 0 Tf 0 g", 12, std::nullopt, std::nullopt, "/Helv 12 Tf 0 g"},
      {"/Helv 0 Tf 0 g", std::nullopt, FieldFont::Courier, std::nullopt, "/Cour 0 Tf 0 g"},
      {"/Helv 0 Tf 0 g", 500, std::nullopt, std::nullopt, "/Helv 300 Tf 0 g"},
      {"", std::nullopt, FieldFont::Courier, std::nullopt, "/Cour 0 Tf"},
      {"/Helv 12 Tf", std::nullopt, std::nullopt, Rgb{1, 0, 0}, "/Helv 12 Tf 1 0 0 rg"},
      {"0 0 0 1 k /Helv 9 Tf", std::nullopt, std::nullopt, Rgb{1, 0, 0}, "1 0 0 rg /Helv 9 Tf"},
      {"/Helv  12   Tf 0 g", std::nullopt, std::nullopt, Rgb{1, 0, 0}, "/Helv 12 Tf 1 0 0 rg"},
      {"0 0 1 RG /Helv 9 Tf", std::nullopt, std::nullopt, Rgb{0, 1, 0},
       "0 0 1 RG /Helv 9 Tf 0 1 0 rg"},
      {"x g /Helv 9 Tf 0.5 g", 10.25, FieldFont::Times, Rgb{0, 0, 1},
       "x g /TiRo 10.25 Tf 0 0 1 rg"},
      {"/Helv  12   Tf 0 g", std::nullopt, std::nullopt, std::nullopt, "/Helv  12   Tf 0 g"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.da);
    // The size is passed apart from the patch; unset members leave their part of the text alone.
    LookPatch patch;
    patch.font = c.font;
    patch.text_color = c.color;
    EXPECT_EQ(author::patch_da(c.da, c.size, patch), c.expected);
  }
}

TEST(PatchWidgetLook, WritesMkAndBs) {
  struct Case {
    const char *what;
    std::string widget;
    LookPatch patch;
    std::string expected_widget;
    std::string expected_20; // the object an indirect entry names
  };
  LookPatch remove_border;
  remove_border.border = {ColorChange::Remove{}};
  LookPatch dashed;
  dashed.border_style = BorderStyle::Dashed;
  LookPatch solid;
  solid.border_style = BorderStyle::Solid;
  solid.border_width = 2;
  LookPatch red_background;
  red_background.background = {Rgb{1, 0, 0}};
  // Removing a border that was never set still creates an empty /MK. The dashed style brings its
  // own /D [3], and a change to solid leaves an existing /D alone. With an indirect /MK the change
  // goes into object 20 and the widget keeps its reference, so any other widget naming 20 would
  // change too.
  const Case cases[] = {
      {"remove a border that is not there", "<< /Subtype /Widget >>", remove_border,
       "<</Subtype/Widget/MK<<>>>>", "<<>>"},
      {"dashed without BS", "<< /Subtype /Widget >>", dashed, "<</Subtype/Widget/BS<</S/D/D[3]>>>>",
       "<<>>"},
      {"solid keeps the dash", "<< /BS << /S /D /D [3] >> >>", solid, "<</BS<</S/S/D[3]/W 2>>>>",
       "<<>>"},
      {"indirect MK", "<< /MK 20 0 R >>", red_background, "<</MK 20 0 R>>",
       "<</BC[0 0 1]/BG[1 0 0]>>"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.what);
    Document doc = form_doc("", {""}, {{10, c.widget}, {20, "<< /BC [0 0 1] >>"}});
    // The cases that do not refer to object 20 start with it empty, so a stray write there would
    // show.
    if (c.expected_20 == "<<>>")
      doc.set(20, 0, folvex_cos::object::Object(folvex_cos::object::Dict{}));
    ASSERT_TRUE(author::patch_widget_look(doc, {10, 0}, c.patch));
    EXPECT_EQ(stored_text(doc, {10, 0}), c.expected_widget);
    EXPECT_EQ(stored_text(doc, {20, 0}), c.expected_20);
  }
  // Text colour and font are no business of the widget: not even a broken one is read.
  Document doc = form_doc("", {""}, {{10, "[1 2]"}});
  LookPatch text_only;
  text_only.text_color = Rgb{1, 0, 0};
  text_only.font = FieldFont::Courier;
  EXPECT_TRUE(author::patch_widget_look(doc, {10, 0}, text_only));
  // A border style does need the widget's dictionary, so the same object is refused and left as it
  // was.
  const auto refused = author::patch_widget_look(doc, {10, 0}, dashed);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().message(), "the widget is not a dictionary");
  EXPECT_EQ(stored_text(doc, {10, 0}), "[1 2]");
}

} // namespace author_look_tests
