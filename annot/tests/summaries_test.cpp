// The comment digest, number arrays, rich text and the Fill & Sign readers.
#include <gtest/gtest.h>

#include "folvex/annot/pictures.h"
#include "folvex/annot/summary.h"
#include "support.h"

namespace folvex_annot_tests {
namespace {

using folvex_cos::object::Object;
using folvex_cos::object::PdfString;

TEST(Summaries, OrderKindsAndFields) {
  // The objects are numbered from 10 and the last argument asks for two pages. Tops on the first
  // page are 100 for the square, 700 for the highlight, 100 for the text note, then 50 and 40 for
  // the text boxes; the expected order is from the highest top down.
  auto doc = with_annots(
      "[10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R]",
      {"<< /Type /Annot /Subtype /Square /Rect [0 100 10 90] /NM (a) /F 132 >>",
       "<< /Type /Annot /Subtype /Popup /Rect [0 0 1 1] >>",
       "<< /Type /Annot /Subtype /Highlight /Rect [0 0 10 700] /C [1 1 0] /F 4.5 "
       "/QuadPoints [1 2 3 4 5 6 7 8 9 10 11 12] /T (Ann) /Contents (  hi ) >>",
       "<< /Type /Annot /Subtype /Text /Rect [0 0 10 100] /IRT 10 0 R /State (Accepted) /M (D:2024) >>",
       "<< /Type /Annot /Subtype /FreeText /Rect [0 0 10 50] /C [0 1 0] /DA (/Helv 12 Tf 1 0 0 rg) "
       "/IT /FreeTextTypeWriter >>",
       "<< /Type /Annot /Subtype /FreeText /Rect [0 0 10 40] /C [0 1 0] /DA (0 rg /Helv 12 Tf) >>"},
      2);
  // A comment on the second page always comes after the first page's.
  doc.set(4, 0, *dict_of("<< /V << /Type /Page /Parent 2 0 R /Annots [16 0 R] >> >>").get("V"));
  // The parsing helper returns a dictionary, so the wanted value is wrapped under V and taken out
  // again.
  doc.set(16, 0, *dict_of("<< /V << /Type /Annot /Subtype /Foo /Rect [0 0 1 900] >> >>").get("V"));
  const auto all = folvex_annot::summaries(doc);
  // Seven annotations give six summaries, since the pop-up gets none of its own.
  ASSERT_EQ(all.size(), 6u);
  EXPECT_EQ(all[0].subtype, "Highlight");
  EXPECT_EQ(all[0].index, 2u); // the pop-up still counts
  EXPECT_EQ(all[0].colour, (std::array<float, 3>{1, 1, 0}));
  ASSERT_EQ(all[0].quads.size(), 1u); // 12 numbers: one quadrilateral
  EXPECT_EQ(all[0].author, "Ann");
  EXPECT_EQ(all[0].contents, "hi");
  EXPECT_FALSE(all[0].locked);
  // Equal tops keep their Annots order.
  EXPECT_EQ(all[1].subtype, "Square");
  // The square is written as [0 100 10 90]. Its corners must be sorted before the top is compared,
  // or it would rank at 90, behind the text note.
  EXPECT_EQ(all[1].rect, (std::array<float, 4>{0, 90, 10, 100}));
  // 132 is 128 + 4, so the Locked flag is set.
  EXPECT_TRUE(all[1].locked);
  EXPECT_EQ(all[2].subtype, "Text");
  // The reply points to object 10, but the summary gives that annotation's NM value, "a", and not
  // its object number.
  EXPECT_EQ(all[2].in_reply_to, "a");
  EXPECT_EQ(all[2].state, "Accepted");
  EXPECT_EQ(all[2].modified, "D:2024");
  EXPECT_EQ(all[3].colour, (std::array<float, 3>{1, 0, 0})); // from DA
  EXPECT_EQ(all[3].intent, "FreeTextTypeWriter");
  EXPECT_TRUE(all[3].fill_sign);
  EXPECT_EQ(all[4].colour, (std::array<float, 3>{0, 1, 0})); // "rg" too early: C stays
  EXPECT_EQ(all[5].page, 1u);
  EXPECT_EQ(all[5].subtype, "Foo");
  // A document without a page tree gives an empty digest, not an error.
  EXPECT_TRUE(folvex_annot::summaries(open_objects({{1, "<< /Type /Catalog >>"}})).empty());
}

TEST(Summaries, NumArrayAndParagraphs) {
  EXPECT_EQ(folvex_annot::num_array({}), pdf_value("[]"));
  // Whole numbers are expected as reals too: 1 is stored as 1.0.
  EXPECT_EQ(folvex_annot::num_array({1, 2.5}), Object(folvex_cos::object::Array{Object(1.0), Object(2.5)}));
  // Characters with a meaning in XML are escaped, and both carriage returns at the end are dropped
  // before the paragraph is closed.
  EXPECT_EQ(folvex_annot::rich_text_paragraph("a<b & c\r\r"), "<p dir=\"ltr\">a&lt;b &amp; c</p>");
  EXPECT_EQ(folvex_annot::rich_text_paragraph("say \"x\" > y"),
            "<p dir=\"ltr\">say &quot;x&quot; &gt; y</p>");
}

TEST(Summaries, RichTextOfATextBox) {
  // DA supplies the size 14, the font and the colour 1 0 0, which becomes #FF0000; Q 1 becomes
  // "center". DS and the body style of RC have to agree on these values.
  auto dict = dict_of("<< /Subtype /FreeText /Contents (a<b\r\n\r\nc) /DA (1 0 0 rg /Helv 14 Tf) /Q 1 >>");
  folvex_annot::rich_text(dict);
  EXPECT_EQ(*dict.get("DS"), Object(PdfString::text("font: Helvetica 14pt; text-align:center; color:#FF0000")));
  EXPECT_EQ(dict.get("RC")->as_string()->to_text(),
            "<?xml version=\"1.0\"?><body xmlns=\"http://www.w3.org/1999/xhtml\" "
            "xmlns:xfa=\"http://www.xfa.org/schema/xfa-data/1.0/\" xfa:spec=\"2.0.2\" "
            "style=\"font-size:14pt;text-align:center;color:#FF0000;font-weight:normal;"
            "font-style:normal;font-family:Helvetica;font-stretch:normal\">"
            "<p dir=\"ltr\">a&lt;b</p><p dir=\"ltr\"></p><p dir=\"ltr\">c</p></body>");
  // Without Contents the body still holds one empty paragraph.
  auto empty = dict_of("<< /Subtype /FreeText >>");
  folvex_annot::rich_text(empty);
  EXPECT_NE(empty.get("RC")->as_string()->to_text().find("normal\"><p dir=\"ltr\"></p></body>"),
            std::string::npos);
  // A line break at the end opens another, empty paragraph. Together with the blank line in the
  // first case this shows that no empty lines are merged or lost.
  auto trailing = dict_of("<< /Subtype /FreeText /Contents (x\n) >>");
  folvex_annot::rich_text(trailing);
  EXPECT_NE(trailing.get("RC")->as_string()->to_text().find("<p dir=\"ltr\">x</p><p dir=\"ltr\"></p>"),
            std::string::npos);
}

TEST(Pictures, FillSignReaders) {
  const auto doc = with_annots("", {});
  // Any one mark is enough: the typewriter intent, a known subject, a known stamp name or the
  // QvFillSign flag, the last even on a square. The subject is compared as a whole after trimming,
  // so " Signature " passes and "Signatures" doesn't. The name QvCustomSignature counts only
  // together with QvPictureImage.
  EXPECT_TRUE(folvex_annot::is_fill_sign(doc, dict_of("<< /Subtype /FreeText /IT /FreeTextTypeWriter >>")));
  EXPECT_TRUE(folvex_annot::is_fill_sign(doc, dict_of("<< /Subtype /Ink /Subj ( Signature ) >>")));
  EXPECT_FALSE(folvex_annot::is_fill_sign(doc, dict_of("<< /Subtype /Ink /Subj (Signatures) >>")));
  EXPECT_TRUE(folvex_annot::is_fill_sign(doc, dict_of("<< /Subtype /Stamp /Name /QvDot >>")));
  EXPECT_FALSE(folvex_annot::is_fill_sign(doc, dict_of("<< /Subtype /Stamp /Name /QvCustomSignature >>")));
  EXPECT_TRUE(folvex_annot::is_fill_sign(
      doc, dict_of("<< /Subtype /Stamp /Name /QvCustomSignature /QvPictureImage true >>")));
  EXPECT_TRUE(folvex_annot::is_fill_sign(doc, dict_of("<< /Subtype /Square /QvFillSign true >>")));

  // The two documents differ in F alone: 2 is the Hidden flag and 4 is Print.
  const auto hidden = with_annots("[10 0 R]", {"<< /Type /Annot /Subtype /Stamp /Name /QvCheck /F 2 >>"});
  EXPECT_FALSE(folvex_annot::has_visible_fill_sign(hidden));
  const auto shown = with_annots("[10 0 R]", {"<< /Type /Annot /Subtype /Stamp /Name /QvCheck /F 4 >>"});
  EXPECT_TRUE(folvex_annot::has_visible_fill_sign(shown));
}

TEST(Pictures, RotationImageAndOrientation) {
  auto doc = with_annots(
      "[10 0 R 11 0 R 12 0 R 13 0 R 14 0 R 15 0 R]",
      {"<< /Type /Annot /Subtype /Stamp /QvPictureRotate 450 >>",
       "<< /Type /Annot /Subtype /Stamp /QvPictureRotate -90 >>",
       "<< /Type /Annot /Subtype /Stamp /QvPictureRotate 90.5 >>",
       "<< /Type /Annot /Subtype /Stamp /Name /QvCustomSignature /QvPictureImage true "
       "/QvPicture 20 0 R /AP << /N 16 0 R >> >>",
       "<< /Type /Annot /Subtype /Stamp /Name /QvTypedSignature >>",
       "<< /Type /Annot /Subtype /Stamp /QvPictureImage true /AP << /N << >> >> >>",
       "<< /Subtype /Form /BBox [0 0 1 1] /Length 0 >> stream\n\nendstream"});
  // Angles are brought into the range from 0 up to 360: 450 - 360 = 90 and -90 + 360 = 270. The
  // fractional 90.5 isn't usable and reads as 0.
  EXPECT_EQ(folvex_annot::picture_rotation(doc, 0, 0), 90);
  EXPECT_EQ(folvex_annot::picture_rotation(doc, 0, 1), 270);
  EXPECT_EQ(folvex_annot::picture_rotation(doc, 0, 2), 0);
  EXPECT_EQ(folvex_annot::picture_rotation(doc, 0, 9).error().message(), "there is no comment 9 on page 0");
  // The reference itself is the answer; object 20 isn't part of this document, so its content
  // can't have been needed.
  EXPECT_EQ(folvex_annot::signature_image(doc, 0, 3).value(),
            (std::optional<folvex_cos::object::ObjRef>{{20, 0}}));
  // A typed signature has no picture. That is a success with an empty value, unlike the missing
  // index above, which is an error.
  EXPECT_EQ(folvex_annot::signature_image(doc, 0, 4).value(), std::nullopt);

  EXPECT_TRUE(folvex_annot::orient_image_stamp(doc, 7, 7, 45)); // nothing read
  // Entry 0 isn't an image stamp, yet a turn of 0 succeeds: the angle is looked at before the kind
  // of stamp.
  EXPECT_TRUE(folvex_annot::orient_image_stamp(doc, 0, 0, 0));
  ASSERT_TRUE(folvex_annot::orient_image_stamp(doc, 0, 3, 90));
  // The second call replaces the first and doesn't add to it. The matrix expected below is that of
  // 180 degrees alone, with -1 for the cosine and 0 for the sine; adding up would have given 270.
  ASSERT_TRUE(folvex_annot::orient_image_stamp(doc, 0, 3, 180));
  EXPECT_EQ(*doc.get(16)->as_stream()->dict.get("Matrix"), pdf_value("[-1.0 0.0 0.0 -1.0 0.0 0.0]"));
  EXPECT_EQ(folvex_annot::orient_image_stamp(doc, 0, 4, 90).error().message(),
            "only an image stamp can be oriented");
  // Entry 5 is an image stamp, but its N is an empty dictionary and not a form stream, so there is
  // nothing to put the matrix on.
  EXPECT_EQ(folvex_annot::orient_image_stamp(doc, 0, 5, 90).error().message(),
            "the stamp has no normal appearance");
}

} // namespace
} // namespace folvex_annot_tests
