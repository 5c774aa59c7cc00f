// Applying redaction marks to small documents: the counters, what is stored, the annotations
// and fields that go, the overlays, the verification and the failures.
#include "folvex/redact/apply.h"

#include <gtest/gtest.h>

#include "folvex/cos/writer.h"
#include "folvex/filters/filters.h"
#include "folvex/forms/read.h"
#include "folvex/model/pages.h"
#include "folvex/redact/marks.h"
#include "folvex/redact/overlay.h"
#include "folvex/redact/page_streams.h"
#include "interp_fixture.h"

namespace folvex_redact {
namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Object;
using test::Objects;

// Length counts the content alone; the line break before "endstream" is not part of it.
std::string stream(std::string_view content, std::string_view extra = "") {
  return "<< /Length " + std::to_string(content.size()) + " " + std::string(extra) +
         " >>\nstream\n" + std::string(content) + "\nendstream";
}

// Pages 3, 4, … (content objects 20, 21, …, font object 9 as /F1) whose /Annots are given.
Document pages_document(const std::vector<std::string> &contents,
                        const std::vector<std::string> &annots, const Objects &extra,
                        const std::string &catalog_extra = "") {
  std::string kids;
  Objects objects = {{1, "<< /Type /Catalog /Pages 2 0 R " + catalog_extra + " >>"},
                     {9, test::courier()}};
  // Both lists are read by the same index and need the same size. The second page is object 4 with
  // content 21, so extra objects must keep clear of these numbers and of 1, 2, 8 and 9.
  for (std::size_t i = 0; i < contents.size(); ++i) {
    const auto page = static_cast<std::uint32_t>(3 + i);
    const auto content = static_cast<std::uint32_t>(20 + i);
    kids += std::to_string(page) + " 0 R ";
    objects.emplace_back(page, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 300 300] "
                               "/Resources << /Font << /F1 9 0 R >> >> /Contents " +
                                   std::to_string(content) + " 0 R /Thumb 8 0 R" +
                                   (annots[i].empty() ? "" : " /Annots " + annots[i]) + " >>");
    objects.emplace_back(content, stream(contents[i]));
  }
  // Written after the loop because the list of kids is gathered there.
  objects.emplace_back(2, "<< /Type /Pages /Kids [" + kids + "] /Count " +
                              std::to_string(contents.size()) + " >>");
  // All pages share this thumbnail, which lets a test see that a redacted page loses its /Thumb.
  objects.emplace_back(8, stream("thumb"));
  objects.insert(objects.end(), extra.begin(), extra.end());
  return folvex_testing::open_objects(objects);
}

// Two words on one line: "Secret" from x 100 to 136, "Open" from 200 to 224 (Courier 10).
const std::string words = "BT /F1 10 Tf 100 100 Td (Secret) Tj 100 0 Td (Open) Tj ET";
// Spans x 95 to 140, which holds "Secret" with its end at 136 and stops well before "Open" at 200.
// /IC gives it a black fill.
const std::string mark_on_secret =
    "<< /Type /Annot /Subtype /Redact /Rect [95 95 140 115] /IC [0 0 0] >>";

// Joins the page's decoded streams, one after another. When they can't be read, the error message
// is returned as the text, so a failed search for a word that should be there prints the cause.
std::string page_text(const Document &doc, std::size_t index) {
  const auto page = folvex_model::pages::page_at(doc, index);
  if (!page)
    return {};
  const auto content = page_streams(doc, page->dict, index);
  if (!content)
    return content.error().message();
  std::string out;
  for (const auto &d : content->decoded)
    out += test::text_of(d) + "\n";
  return out;
}

TEST(Apply, RemovesTheCoveredTextStoresANewStreamAndPaintsTheMark) {
  // The second mark lies within the first and has no /IC, so it adds to the marks but not to the
  // removed glyphs or the painting.
  Document doc = pages_document(
      {words}, {"[10 0 R 11 0 R]"},
      {{10, mark_on_secret}, {11, "<< /Type /Annot /Subtype /Redact /Rect [99 99 101 101] >>"}});
  const auto done = folvex_redact::apply(doc, std::nullopt);
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_EQ(done->marks, 2u);
  EXPECT_EQ(done->pages, 1u);
  // One for each letter of "Secret".
  EXPECT_EQ(done->glyphs_removed, 6u);
  // A save that appends to the old file would keep the old stream's bytes in it, so the document
  // must be written anew.
  EXPECT_TRUE(doc.full_rewrite);

  const auto page = doc.get(3);
  const auto *dict = page->as_dict();
  ASSERT_NE(dict, nullptr);
  // The single stream became an array; its first entry is a new object, the old one untouched.
  const auto *contents = dict->get("Contents")->as_array();
  ASSERT_NE(contents, nullptr);
  ASSERT_GE(contents->size(), 2u);
  EXPECT_NE((*contents)[0].as_ref()->num, 20u);
  EXPECT_EQ(test::text_of(*doc.get(20)->as_stream()->decoded_strict()), words);
  const std::string text = page_text(doc, 0);
  EXPECT_EQ(text.find("Secret"), std::string::npos) << text;
  EXPECT_NE(text.find("Open"), std::string::npos) << text;
  // The filled mark is painted; the one without a fill draws nothing.
  EXPECT_NE(text.find("q 0 0 0 rg\n95 95 45 20 re f\nQ\n"), std::string::npos) << text;
  // Rectangles are written as corner, width and height: the filled mark gives 140 - 95 = 45 and
  // 115 - 95 = 20, and this one would give 2 and 2.
  EXPECT_EQ(text.find("99 99 2 2 re"), std::string::npos) << text;
  // Both annotations were marks, so the entry goes as a whole. The thumbnail goes too, as a small
  // picture of the page could still show the word.
  EXPECT_FALSE(dict->contains("Annots"));
  EXPECT_FALSE(dict->contains("Thumb"));
  EXPECT_TRUE(marks(doc).empty());
}

TEST(Apply, OnlyTheChosenPagesAndNothingWhenNoMarkIsThere) {
  Document doc = pages_document({words, words}, {"[10 0 R]", "[11 0 R]"},
                                {{10, mark_on_secret}, {11, mark_on_secret}});
  // Page indexes start at zero, so 4 asks for a fifth page in a document of two.
  const std::vector<std::uint64_t> fifth{4};
  const auto none = folvex_redact::apply(doc, fifth);
  ASSERT_FALSE(none);
  EXPECT_EQ(none.error().message(), "there are no redaction marks to apply");
  // The failed run must leave no trace: no rewrite is asked for and both marks are still there.
  EXPECT_FALSE(doc.full_rewrite);
  EXPECT_EQ(marks(doc).size(), 2u);

  // Page 1, then later page 2: each verification leaves out its own run's overlay, and the
  // overlay stamped first is walked with the rest of page 1's content.
  const std::vector<std::uint64_t> first{0}, second{1};
  ASSERT_TRUE(folvex_redact::apply(doc, first));
  // The first run takes the mark of its own page and leaves page 2 with its mark and its word.
  EXPECT_EQ(marks(doc).size(), 1u);
  EXPECT_NE(page_text(doc, 1).find("Secret"), std::string::npos);
  const auto later = folvex_redact::apply(doc, second);
  ASSERT_TRUE(later) << later.error().message();
  EXPECT_EQ(page_text(doc, 1).find("Secret"), std::string::npos);
  EXPECT_TRUE(marks(doc).empty());
}

TEST(Apply, AnnotationsOverlappingAMarkGoWithTheirNotes) {
  // Link 12 shares x 120 to 140 with the mark. Popup 13 lies far from the mark but belongs to that
  // link, and popup 16 belongs to the mark itself, so both go with their parents.
  Document doc = pages_document(
      {words}, {"[10 0 R 12 0 R 13 0 R 14 0 R 15 0 R 16 0 R]"},
      {{10, mark_on_secret},
       {12, "<< /Subtype /Link /Rect [120 100 180 110] /Popup 13 0 R >>"},
       {13, "<< /Subtype /Popup /Rect [0 0 10 10] /Parent 12 0 R >>"},
       {14, "<< /Subtype /Square /Rect [140 95 160 115] >>"}, // touches along an edge
       {15, "<< /Subtype /Redact /Rect [0 0 10] >>"},         // no area: not a mark
       {16, "<< /Subtype /Popup /Rect [0 0 10 10] /Parent 10 0 R >>"}});
  const auto done = folvex_redact::apply(doc, std::nullopt);
  ASSERT_TRUE(done) << done.error().message();
  // The link is the one counted; the two popups and the mark are gone as well but do not add to
  // the number.
  EXPECT_EQ(done->annotations_removed, 1u);
  const auto *annots = doc.get(3)->as_dict()->get("Annots")->as_array();
  ASSERT_NE(annots, nullptr);
  // The square starts at x 140, exactly where the mark ends, so they share no area. The /Redact
  // annotation with three numbers is not a mark and is left as it was.
  ASSERT_EQ(annots->size(), 2u);
  EXPECT_EQ((*annots)[0].as_ref()->num, 14u);
  EXPECT_EQ((*annots)[1].as_ref()->num, 15u);
}

// A mark turned by 45 degrees: a link inside its upright box but beside its own area stays, one
// that reaches into the area goes.
TEST(Apply, AnnotationsBesideATurnedMarkStay) {
  // The quad is a diamond around (50, 50) that reaches 50 units along each axis. The corner (20,
  // 20) of link 12 is 30 + 30 = 60 away by that measure and so outside; link 14 surrounds the
  // centre.
  const std::string turned = "<< /Type /Annot /Subtype /Redact /Rect [0 0 100 100] "
                             "/QuadPoints [0 50 50 100 50 0 100 50] >>";
  Document doc = pages_document({words}, {"[10 0 R 12 0 R 14 0 R]"},
                                {{10, turned},
                                 {12, "<< /Subtype /Link /Rect [0 0 20 20] >>"},
                                 {14, "<< /Subtype /Link /Rect [40 40 60 60] >>"}});
  const auto done = folvex_redact::apply(doc, std::nullopt);
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_EQ(done->annotations_removed, 1u);
  const auto *annots = doc.get(3)->as_dict()->get("Annots")->as_array();
  ASSERT_NE(annots, nullptr);
  ASSERT_EQ(annots->size(), 1u);
  EXPECT_EQ((*annots)[0].as_ref()->num, 12u);
}

TEST(Apply, AnOverlappingWidgetDeletesItsWholeFieldOnce) {
  // Field "name" has widgets 30 (page 1, under the mark), 31 (page 1, under it too) and 32
  // (page 2); field "other" has widget 33 away from the mark.
  Document doc = pages_document(
      {words, "BT ET"}, {"[10 0 R 30 0 R 31 0 R 33 0 R]", "[32 0 R]"},
      {{10, mark_on_secret},
       {29, "<< /FT /Tx /T (name) /Kids [30 0 R 31 0 R 32 0 R] >>"},
       {30, "<< /Subtype /Widget /Rect [100 100 130 110] /Parent 29 0 R /P 3 0 R >>"},
       {31, "<< /Subtype /Widget /Rect [101 101 131 111] /Parent 29 0 R /P 3 0 R >>"},
       {32, "<< /Subtype /Widget /Rect [100 100 130 110] /Parent 29 0 R /P 4 0 R >>"},
       {33, "<< /Subtype /Widget /FT /Tx /T (other) /Rect [200 200 230 210] /P 3 0 R >>"},
       {40, "<< /Fields [29 0 R 33 0 R] >>"}},
      "/AcroForm 40 0 R");
  const auto done = folvex_redact::apply(doc, std::nullopt);
  ASSERT_TRUE(done) << done.error().message();
  // Two widgets of the field lie under the mark, yet the field is counted once, and its widgets do
  // not show up among the removed annotations.
  EXPECT_EQ(done->fields_removed, 1u);
  EXPECT_EQ(done->annotations_removed, 0u);
  // Read back through the forms reader, so the field must be gone from the form itself and not
  // just from the page.
  const auto fields = folvex_forms::fields_with_adopted(doc).fields;
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields[0].name, "other");
  // Page 2 has no mark, but its widget belonged to the deleted field. Either a missing or an empty
  // /Annots is accepted.
  const auto *second = doc.get(4)->as_dict()->get("Annots");
  EXPECT_TRUE(second == nullptr || second->as_array()->empty());
}

TEST(Apply, DamagedContentFailsWithThePage) {
  // The text is repeated to give the encoder enough data, so that there are bytes after the eighth
  // to overwrite.
  const auto packed = folvex_filters::flate::encode(test::bytes_of(words + words + words));
  std::string data(packed.begin(), packed.end());
  // Six bytes inside the compressed data are replaced at the same length, so the stream looks
  // whole but does not decode.
  data.replace(8, 6, "zzzzzz");
  // The mark is on the second page, whose content is object 21; the first page has readable
  // content and no mark.
  Document doc = pages_document({words, words}, {"", "[10 0 R]"}, {{10, mark_on_secret}});
  // The damaged bytes are stored as raw data under a FlateDecode filter, so the failure comes when
  // the page is read and not while the test builds it.
  doc.set(21, 0,
          Object(folvex_cos::object::Stream::from_raw(
              [] {
                folvex_cos::object::Dict d;
                d.set("Filter", Object::name("FlateDecode"));
                return d;
              }(),
              test::bytes_of(data))));
  const auto done = folvex_redact::apply(doc, std::nullopt);
  ASSERT_FALSE(done);
  // The message counts pages from one, so index 1 is page 2.
  EXPECT_EQ(done.error().message(),
            "page 2 has content that can't be read, so it can't be redacted safely");
  EXPECT_FALSE(doc.full_rewrite);
}

TEST(Apply, VerificationCountsWhatIsLeftEvenInAStreamTaggedAsAnOverlay) {
  // With the rewrite skipped, the covered word is still there: the verification must find it,
  // also when the file itself tags its stream as a redaction overlay.
  struct Case {
    std::string name;
    std::string stream_extra;
  };
  for (const Case &c : {Case{"plain", ""}, Case{"tagged", "/QvMark /Redaction"}}) {
    SCOPED_TRACE(c.name);
    // The "q" is a filler: object 20 is replaced below by the stream that each case needs.
    Document doc = pages_document({"q"}, {"[10 0 R]"}, {{10, mark_on_secret}});
    folvex_cos::object::Dict dict;
    // The text in stream_extra is not parsed; it only says whether the tag is set.
    if (!c.stream_extra.empty())
      dict.set("QvMark", Object::name("Redaction"));
    // The dictionary names no filter, so the raw bytes are the content itself.
    doc.set(20, 0,
            Object(folvex_cos::object::Stream::from_raw(std::move(dict), test::bytes_of(words))));
    skip_rewrite_for_testing(true);
    const auto done = folvex_redact::apply(doc, std::nullopt);
    // Switched back before the first assertion, because a failing ASSERT leaves the test at once
    // and later tests would then run without the rewrite.
    skip_rewrite_for_testing(false);
    ASSERT_FALSE(done);
    // The six items are the letters of "Secret", the same in both cases, so the tag does not hide
    // them.
    EXPECT_EQ(done.error().message(), "redaction could not be verified: 6 item(s) were still "
                                      "found under the marks, so nothing was changed");
    EXPECT_FALSE(doc.full_rewrite);
  }
}

TEST(Apply, TaggedContentThatLostItsWordsLosesItsDescriptions) {
  // MCID 0 holds only the covered word, MCID 1 the word that stays; both elements describe
  // their content.
  const std::string tagged = "BT /F1 10 Tf 100 100 Td /Span <</MCID 0>> BDC (Secret) Tj EMC "
                             "100 0 Td /Span <</MCID 1>> BDC (Open) Tj EMC ET";
  Document doc = pages_document(
      {tagged}, {"[10 0 R]"},
      {{10, mark_on_secret},
       {50, "<< /Type /StructTreeRoot /K [51 0 R 52 0 R] >>"},
       {51, "<< /S /Span /Pg 3 0 R /K 0 /Alt (Secret) /ActualText (Secret) /P 50 0 R >>"},
       {52, "<< /S /Span /Pg 3 0 R /K 1 /Alt (Open) /ActualText (Open) /P 50 0 R >>"}},
      "/StructTreeRoot 50 0 R /MarkInfo << /Marked true >>");
  const auto done = folvex_redact::apply(doc, std::nullopt);
  ASSERT_TRUE(done) << done.error().message();
  // Element 51 loses its descriptions and its /K, as the content with MCID 0 is gone. Element 52
  // is not counted, since its word stays.
  EXPECT_EQ(done->elements_changed, 1u);
  const auto emptied = doc.get(51);
  const auto *e = emptied->as_dict();
  ASSERT_NE(e, nullptr);
  EXPECT_FALSE(e->contains("Alt"));
  EXPECT_FALSE(e->contains("ActualText"));
  EXPECT_FALSE(e->contains("K"));
  const auto kept = doc.get(52);
  EXPECT_TRUE(kept->as_dict()->contains("Alt"));
  EXPECT_EQ(kept->as_dict()->int_value("K"), 1);
}

// A tagged link over the covered word, named by its Link element beside the word's marked
// content: the link goes, and with it every way back to it, so the saved file holds no address.
TEST(Apply, ARemovedLinkLeavesTheStructureTreeAndTheSavedFile) {
  // The saved file is checked with qpdf; where that is missing, the test ends here.
  if (!folvex_testing::require_tool("qpdf"))
    return;
  const std::string tagged = "BT /F1 10 Tf 100 100 Td /Link <</MCID 0>> BDC (Secret) Tj EMC "
                             "100 0 Td /P <</MCID 1>> BDC (Open) Tj EMC ET";
  // The link can be reached in three ways: from the page's /Annots, from the object reference in
  // element 51, and through key 1 of the parent tree, which matches its /StructParent and leads to
  // that element.
  Document doc = pages_document(
      {tagged}, {"[10 0 R 12 0 R]"},
      {{10, mark_on_secret},
       {12, "<< /Type /Annot /Subtype /Link /Rect [100 98 136 110] /StructParent 1 "
            "/A << /S /URI /URI (https://example.org/secret-address) >> >>"},
       {50, "<< /Type /StructTreeRoot /K [51 0 R 52 0 R] /ParentTree 53 0 R >>"},
       {51, "<< /S /Link /Pg 3 0 R /K [0 << /Type /OBJR /Obj 12 0 R >>] /P 50 0 R >>"},
       {52, "<< /S /P /Pg 3 0 R /K 1 /P 50 0 R >>"},
       {53, "<< /Nums [0 [51 0 R 52 0 R] 1 51 0 R] >>"}},
      "/StructTreeRoot 50 0 R /MarkInfo << /Marked true >>");
  const auto done = folvex_redact::apply(doc, std::nullopt);
  ASSERT_TRUE(done) << done.error().message();
  EXPECT_EQ(done->annotations_removed, 1u);
  EXPECT_EQ(done->elements_changed, 2u); // the Link element emptied, then dropped
  folvex_testing::TempDir dir;
  // Written in full and read back by another program, so an object that is merely unlinked in
  // memory but still saved would be noticed.
  auto bytes = folvex_cos::writer::write_full(doc, {});
  ASSERT_TRUE(bytes);
  folvex_testing::write_file(dir / "out.pdf", *bytes);
  EXPECT_EQ(folvex_testing::run_tool({"qpdf", "--check", (dir / "out.pdf").string()}).exit_code, 0);
  const std::string json =
      folvex_testing::run_tool({"qpdf", "--json=2", (dir / "out.pdf").string()}).output;
  // The link's address, the object reference to it and the name that both the annotation and its
  // element carried must all be gone.
  for (const char *gone : {"secret-address", "\"/OBJR\"", "\"/Link\""})
    EXPECT_EQ(json.find(gone), std::string::npos) << gone;
  // The structure tree is trimmed, not thrown away: "Open" is still tagged, so the root and the
  // parent tree's numbers remain.
  EXPECT_NE(json.find("\"/Nums\": [\n"), std::string::npos);
  EXPECT_NE(json.find("\"/StructTreeRoot\""), std::string::npos);
}

TEST(Overlay, BoxesAndTextSizedToTheArea) {
  Mark m;
  m.fill = Rgb{0, 0, 0};
  m.overlay_text = "Hi";
  m.rects = {{10, 20, 110, 30}};
  struct Case {
    std::string name;
    Rect rect;
    double size;
    bool repeat;
    std::string expected;
  };
  const std::string box10 = "q 0 0 0 rg\n10 20 100 10 re f\nQ\n";
  // A size of 0 fits the text to the area: height 10 gives size 7 and height 5 gives 3.5. The text
  // is centred: at size 7 it is 6.58 wide, so it starts at 10 + (100 - 6.58) / 2 = 56.71, and its
  // baseline is 2.45 below the middle, at 22.55.
  const std::vector<Case> cases = {
      {"automatic, 10 high",
       {10, 20, 110, 30},
       0,
       false,
       box10 +
           "q 10 20 100 10 re W n BT 1 0 0 rg /QvHelv 7 Tf 1 0 0 1 56.71 22.55 Tm (Hi) Tj ET Q\n"},
      {"automatic, 5 high",
       {10, 20, 110, 25},
       0,
       false,
       "q 0 0 0 rg\n10 20 100 5 re f\nQ\nq 10 20 100 5 re W n BT 1 0 0 rg /QvHelv 3.5 Tf 1 0 0 1 "
       "58.355 21.275 Tm (Hi) Tj ET Q\n"},
      {"too small", {10, 20, 110, 30}, 1.5, false, box10},
      {"repeat, 30 high", {10, 0, 110, 30}, 10, true, ""},
      {"repeat, 10 high", {10, 20, 110, 30}, 10, true, ""},
  };
  // One mark is reused, so each case sets the rectangle, the size and the repeat flag again. At
  // size 1.5 the text is left out and the box remains.
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    m.rects = {c.rect};
    m.font_size = c.size;
    m.repeat = c.repeat;
    const std::string out = overlay_content(std::span(&m, 1));
    // An empty expectation does not mean empty output; it picks the cases where the text lines are
    // counted instead.
    if (!c.expected.empty()) {
      EXPECT_EQ(out, c.expected);
      continue;
    }
    // Counts the text matrices in the output. At size 10, an area 30 high gives two and one 10
    // high gives one.
    const auto lines = [&] {
      std::size_t n = 0;
      for (std::size_t at = out.find(" Tm "); at != std::string::npos;
           at = out.find(" Tm ", at + 1))
        ++n;
      return n;
    }();
    EXPECT_EQ(lines, c.rect.y1 - c.rect.y0 >= 30 ? 2u : 1u) << out;
  }
  // Without a fill neither the box nor the text is drawn, although the overlay text is still set.
  m.fill.reset();
  EXPECT_EQ(overlay_content(std::span(&m, 1)), "");
}

// A mark on a line turned by 45 degrees fills its own outline, not the upright box around it, and
// its text runs along the line inside it.
TEST(Overlay, ATurnedAreaIsFilledAlongItsOwnOutline) {
  Mark m;
  m.fill = Rgb{0, 0, 0};
  m.overlay_text = "Hi";
  m.rects = {{0, 0, 100, 100}};
  // Upper left, upper right, lower left, lower right as the text stands.
  m.quads = {{0, 50, 50, 100, 50, 0, 100, 50}};
  const std::string out = overlay_content(std::span(&m, 1));
  // The text's clip is also a rectangle but ends in "W n", so this search finds filled rectangles
  // alone.
  EXPECT_EQ(out.find(" re f"), std::string::npos) << out;
  EXPECT_NE(out.find("50 0 m 100 50 l 50 100 l 0 50 l h f\n"), std::string::npos) << out;
  // The matrix puts the origin on the lower left corner (50, 0) and turns the x axis towards (100,
  // 50). Each side is the root of 50 * 50 + 50 * 50, which is 70.711, so the clip for the text is
  // a plain square in turned coordinates.
  EXPECT_NE(out.find("q 0.707 0.707 -0.707 0.707 50 0 cm\nq 0 0 70.711 70.711 re W n BT"),
            std::string::npos)
      << out;
  // The same corners of an upright area keep the rectangle.
  m.rects = {{10, 20, 110, 30}};
  // These quad corners match the rectangle exactly, so having a quad is not by itself a reason to
  // draw an outline.
  m.quads = {{10, 30, 110, 30, 10, 20, 110, 20}};
  EXPECT_NE(overlay_content(std::span(&m, 1)).find("10 20 100 10 re f\n"), std::string::npos);
}

TEST(Overlay, NumbersKeepThreeDecimals) {
  // Trailing zeros and a bare point are cut, so 2.0004 becomes "2". A small negative number rounds
  // to zero but keeps its sign, which gives "-0".
  for (const auto &[v, s] : std::vector<std::pair<double, std::string>>{{12.5, "12.5"},
                                                                        {3, "3"},
                                                                        {1.0 / 3, "0.333"},
                                                                        {-0.0001, "-0"},
                                                                        {2.0004, "2"},
                                                                        {-7.25, "-7.25"}}) {
    EXPECT_EQ(overlay_number(v), s);
  }
}

} // namespace
} // namespace folvex_redact
