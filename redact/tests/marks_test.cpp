// Reading marks from Redact annotations, clearing them, composing overlay texts and reading a
// page's content for redaction.
#include "folvex/redact/marks.h"

#include <gtest/gtest.h>

#include "folvex/filters/filters.h"
#include "folvex/model/pages.h"
#include "folvex/redact/codes.h"
#include "folvex/redact/page_streams.h"
#include "folvex/testing/documents.h"

namespace folvex_redact {
namespace {

using folvex_cos::object::ObjRef;
using folvex_testing::form_document;

// One page whose only annotation is object 10 with the given entries.
std::vector<Mark> marks_of(const std::string &annot) {
  // The second argument holds one Annots array for each page, so this makes a single page.
  auto doc = form_document("", {"[10 0 R]"}, {{10, "<< /Type /Annot " + annot + " >>"}});
  return marks(doc);
}

// Each group of eight numbers gives the upright box of one quadrilateral. The Rect is used when
// there is no complete group, and without four numbers there either, the annotation yields no
// mark.
TEST(Marks, AreasComeFromQuadPointsElseRect) {
  struct Case {
    std::string entries;
    // Empty when the annotation must not be read as a mark.
    std::vector<Rect> rects;
  };
  const std::vector<Case> cases = {
      // 16 numbers: two quadrilaterals.
      {"/Subtype /Redact /QuadPoints [10 40 90 40 10 20 90 20 100 80 150 80 100 60 150 60]",
       {{10, 20, 90, 40}, {100, 60, 150, 80}}},
      // 12 numbers: the last four are left over.
      {"/Subtype /Redact /QuadPoints [10 40 90 40 10 20 90 20 1 2 3 4]", {{10, 20, 90, 40}}},
      // 7 numbers make no quadrilateral: the Rect stands in.
      {"/Subtype /Redact /QuadPoints [1 2 3 4 5 6 7] /Rect [5 6 50 60]", {{5, 6, 50, 60}}},
      // Corners given in any order are normalised.
      {"/Subtype /Redact /Rect [100 200 50 20]", {{50, 20, 100, 200}}},
      // A name among five elements leaves four numbers.
      {"/Subtype /Redact /Rect [1 /X 2 3 4]", {{1, 2, 3, 4}}},
      // Three numbers: no area, no mark.
      {"/Subtype /Redact /Rect [0 0 10]", {}},
      // Another subtype is never a mark.
      {"/Subtype /Square /Rect [0 0 10 10]", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.entries);
    const auto found = marks_of(c.entries);
    if (c.rects.empty()) {
      EXPECT_TRUE(found.empty());
      continue;
    }
    // Several quadrilaterals still make one mark with several rectangles, as they belong to one
    // annotation.
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].rects, c.rects);
    EXPECT_EQ(found[0].annotation, (ObjRef{10, 0}));
    EXPECT_EQ(found[0].page, 0u);
  }
}

// The dictionary stands in the Annots array itself, so it has no object number that a mark could
// name as its annotation; its entries would otherwise do.
TEST(Marks, DirectAnnotationsAreNeverMarks) {
  auto doc = form_document("", {"[<< /Type /Annot /Subtype /Redact /Rect [0 0 10 10] >>]"}, {});
  EXPECT_TRUE(marks(doc).empty());
}

// Cases that leave an entry out show its default: red text, size 0, Helvetica, no fill, alignment
// 1 and no repeat. A malformed entry falls back to its default without spoiling the mark or the
// other entries.
TEST(Marks, OverlayLooksComeFromDaIcQAndRepeat) {
  struct Case {
    std::string entries;
    // The last colour operator wins, so 1 0 0 rg followed by 0 0 1 rg gives blue. A k operator or
    // an rg with an operand that is no number leaves the default red.
    Rgb colour;
    // A negative size or one that is not a number becomes 0, while the font named beside it is
    // still used.
    double size;
    OverlayFont font;
    // The length of IC picks the colour space: one number is grey, three are RGB, four are CMYK,
    // and two give no fill. Full magenta, 0 1 0 0, becomes red 1, green 0, blue 1.
    std::optional<Rgb> fill;
    // Whole numbers are clamped to 0 to 2, so -3 gives 0 and 7 gives 2. 2.0 counts as whole; 1.5
    // or a name gives the default 1.
    std::uint8_t align;
    // Only the boolean true sets it; the number 1 does not.
    bool repeat;
  };
  const std::vector<Case> cases = {
      {"/DA (/TiRo 0 Tf 0 g)", {0, 0, 0}, 0, OverlayFont::TimesRoman, std::nullopt, 1, false},
      {"/DA (/Helv 9 Tf 1 0 0 rg 0 0 1 rg)",
       {0, 0, 1},
       9,
       OverlayFont::Helvetica,
       std::nullopt,
       1,
       false},
      {"/DA (/Cour 12 Tf x 0 0 rg)", {1, 0, 0}, 12, OverlayFont::Courier, std::nullopt, 1, false},
      {"/DA (//Times-Roman -4 Tf 0.5 g)",
       {0.5, 0.5, 0.5},
       0,
       OverlayFont::TimesRoman,
       std::nullopt,
       1,
       false},
      {"/DA (/Courier big Tf 0 1 0 0 k)",
       {1, 0, 0},
       0,
       OverlayFont::Courier,
       std::nullopt,
       1,
       false},
      {"/IC [0 1 0 0]", {1, 0, 0}, 0, OverlayFont::Helvetica, Rgb{1, 0, 1}, 1, false},
      {"/IC [1 0]", {1, 0, 0}, 0, OverlayFont::Helvetica, std::nullopt, 1, false},
      {"/IC [0.25]", {1, 0, 0}, 0, OverlayFont::Helvetica, Rgb{0.25, 0.25, 0.25}, 1, false},
      {"/IC [0 0.5 1]", {1, 0, 0}, 0, OverlayFont::Helvetica, Rgb{0, 0.5, 1}, 1, false},
      {"/Q 2.0", {1, 0, 0}, 0, OverlayFont::Helvetica, std::nullopt, 2, false},
      {"/Q 1.5", {1, 0, 0}, 0, OverlayFont::Helvetica, std::nullopt, 1, false},
      {"/Q -3", {1, 0, 0}, 0, OverlayFont::Helvetica, std::nullopt, 0, false},
      {"/Q 7", {1, 0, 0}, 0, OverlayFont::Helvetica, std::nullopt, 2, false},
      {"/Q /Right", {1, 0, 0}, 0, OverlayFont::Helvetica, std::nullopt, 1, false},
      {"/Repeat true", {1, 0, 0}, 0, OverlayFont::Helvetica, std::nullopt, 1, true},
      {"/Repeat 1", {1, 0, 0}, 0, OverlayFont::Helvetica, std::nullopt, 1, false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.entries);
    const auto found = marks_of("/Subtype /Redact /Rect [0 0 10 10] " + c.entries);
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].text_colour, c.colour);
    EXPECT_EQ(found[0].font_size, c.size);
    EXPECT_EQ(found[0].font, c.font);
    EXPECT_EQ(found[0].fill, c.fill);
    EXPECT_EQ(found[0].align, c.align);
    EXPECT_EQ(found[0].repeat, c.repeat);
  }
}

// FEFF marks the string as UTF-16, high byte first. The mark holds UTF-8, so 00C9 turns into the
// two bytes C3 89.
TEST(Marks, OverlayTextIsReadAsATextStringThroughAReference) {
  auto doc = form_document("", {"[10 0 R]"},
                           {{10, "<< /Subtype /Redact /Rect [0 0 10 10] /OverlayText 11 0 R >>"},
                            {11, "<FEFF00C90074006500310032>"}});
  const auto found = marks(doc);
  ASSERT_EQ(found.size(), 1u);
  EXPECT_EQ(found[0].overlay_text, "\xC3\x89te12");
}

// The object numbers run against the expected order, so sorting by number would fail here.
TEST(Marks, ComeInPageOrderThenAnnotsOrder) {
  auto doc = form_document("", {"[12 0 R 11 0 R]", "[10 0 R]"},
                           {{10, "<< /Subtype /Redact /Rect [0 0 1 1] >>"},
                            {11, "<< /Subtype /Redact /Rect [0 0 2 2] >>"},
                            {12, "<< /Subtype /Redact /Rect [0 0 3 3] >>"}});
  const auto found = marks(doc);
  ASSERT_EQ(found.size(), 3u);
  EXPECT_EQ(found[0].annotation.num, 12u);
  EXPECT_EQ(found[1].annotation.num, 11u);
  EXPECT_EQ(found[2].annotation.num, 10u);
  EXPECT_EQ(found[2].page, 1u);
}

// Pop-up 22 is named by its mark, but 23 is tied to mark 21 only through its own Parent, so both
// directions of the link matter.
TEST(ClearMarks, TakesOnlyTheChosenPagesMarksWithTheirNotes) {
  // Page 3 holds two marks, each with a pop-up, and nothing else; page 1 a mark and a link.
  auto doc = form_document("", {"[10 0 R 11 0 R]", "", "[20 0 R 22 0 R 21 0 R 23 0 R]"},
                           {{10, "<< /Subtype /Redact /Rect [0 0 1 1] >>"},
                            {11, "<< /Subtype /Link /Rect [0 0 1 1] >>"},
                            {20, "<< /Subtype /Redact /Rect [0 0 5 5] /Popup 22 0 R >>"},
                            {21, "<< /Subtype /Redact /QuadPoints [0 9 9 9 0 0 9 0] >>"},
                            {22, "<< /Subtype /Popup /Rect [0 0 5 5] /Parent 20 0 R >>"},
                            {23, "<< /Subtype /Popup /Rect [0 0 5 5] /Parent 21 0 R >>"}});
  // Pages are counted from zero, so 2 is the third page.
  const std::vector<std::uint64_t> third{2};
  const auto cleared = clear_marks(doc, third);
  ASSERT_TRUE(cleared) << cleared.error().message();
  // Two marks are counted; the two pop-ups removed with them are not.
  EXPECT_EQ(*cleared, 2u);
  // The three pages are objects 3, 4 and 5 in this document.
  const auto page3 = doc.get(5);
  const auto *annots = page3->as_dict()->get("Annots");
  ASSERT_NE(annots, nullptr);
  ASSERT_NE(annots->as_array(), nullptr);
  // The Annots entry stays, as an empty array.
  EXPECT_TRUE(annots->as_array()->empty());
  // The first page was not written.
  EXPECT_EQ(doc.modified_objects(), std::vector<std::uint32_t>{5});
  ASSERT_EQ(marks(doc).size(), 1u);

  // Nothing left on that page: the no-marks error.
  const auto again = clear_marks(doc, third);
  // Clearing a page without marks is an error, not a count of 0, even while another page still
  // holds one.
  ASSERT_FALSE(again);
  EXPECT_EQ(again.error().message(), "there are no redaction marks to apply");

  // Every page: the first page keeps its link.
  ASSERT_EQ(clear_marks(doc, std::nullopt).value_or(0), 1u);
  const auto page1 = doc.get(3);
  ASSERT_EQ(page1->as_dict()->get("Annots")->as_array()->size(), 1u);
  EXPECT_TRUE(marks(doc).empty());
}

// The chosen codes are joined with a comma and a space in the order of the set, whatever order
// they were picked in. A code the set doesn't hold makes the call fail.
TEST(CodeSets, OverlayIsTheSetsOrderOrTheFirstStranger) {
  const auto &sets = codes::code_sets();
  ASSERT_EQ(sets.size(), 2u);
  const auto &foia = sets[0];
  EXPECT_EQ(foia.id, "foia");
  EXPECT_EQ(foia.name, "U.S. FOIA");
  EXPECT_EQ(foia.codes.size(), 16u);
  EXPECT_EQ(sets[1].id, "privacy-act");
  EXPECT_EQ(sets[1].name, "U.S. Privacy Act");
  EXPECT_EQ(sets[1].codes.size(), 10u);
  EXPECT_EQ(sets[1].codes.front(), "(d)(5)");
  EXPECT_EQ(sets[1].codes.back(), "(k)(7)");

  struct Case {
    std::vector<std::string> selected;
    // The error is the first unknown code in the order of selection: phone, not (x). Choosing
    // nothing is no error and gives an empty text.
    std::expected<std::string, std::string> result;
  };
  const std::vector<Case> cases = {
      {{"(b)(6)", "(b)(1)(A)"}, std::string("(b)(1)(A), (b)(6)")},
      {{"(b)(6)", "phone", "(x)"}, std::unexpected(std::string("phone"))},
      {{}, std::string()},
      {{"(b)(9)"}, std::string("(b)(9)")},
  };
  for (const auto &c : cases) {
    // The number of selected codes differs from case to case, so it is enough to tell them apart.
    SCOPED_TRACE(c.selected.size());
    EXPECT_EQ(foia.overlay(c.selected), c.result);
  }
  // In a set without codes whatever is selected is unknown.
  const codes::CodeSet empty{"none", "None", {}};
  const std::vector<std::string> one{"(b)(6)"};
  EXPECT_EQ(empty.overlay(one), std::unexpected(std::string("(b)(6)")));
}

std::string flate_stream(std::string_view text) {
  const auto packed = folvex_filters::flate::encode(
      std::span(reinterpret_cast<const std::uint8_t *>(text.data()), text.size()));
  // Length counts the packed bytes, not the text. Packed data may hold zero bytes, so the string
  // is built from iterators rather than from a C string.
  return "<< /Length " + std::to_string(packed.size()) + " /Filter /FlateDecode >>\nstream\n" +
         std::string(packed.begin(), packed.end()) + "\nendstream";
}

TEST(PageStreams, ReadsEveryEntryOrFailsWithThePage) {
  const std::string good = flate_stream("0 0 m 10 10 l S");
  std::string damaged = good;
  // Cut the compressed data short, so that the stream does not decode cleanly.
  damaged.replace(damaged.find("stream\n") + 7 + 6, 6, "zzzzzz");
  struct Case {
    std::string contents;
    // The same object listed twice counts twice, and a page without Contents is readable with 0
    // entries.
    std::optional<std::size_t> entries; // none: unreadable
  };
  const std::vector<Case> cases = {
      {"", 0},
      {"/Contents 10 0 R", 1},
      {"/Contents [10 0 R 10 0 R 12 0 R]", 3},     // a missing object gives empty data
      {"/Contents 13 0 R", 2},                     // an array behind a reference
      {"/Contents 11 0 R", std::nullopt},          // damaged Flate data
      {"/Contents [10 0 R 14 0 R]", std::nullopt}, // a number is not content
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.contents);
    auto doc = form_document(
        "", {""}, {{10, good}, {11, damaged}, {13, "[10 0 R 12 0 R]"}, {14, "7"}}, c.contents);
    const auto page = folvex_model::pages::page_at(doc, 0);
    ASSERT_TRUE(page);
    // The index is passed apart from the page dictionary and serves the message: 4 is reported as
    // page 5, although the dictionary is that of the first page.
    const auto read = page_streams(doc, page->dict, 4);
    if (!c.entries) {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().message(),
                "page 5 has content that can't be read, so it can't be redacted safely");
      continue;
    }
    ASSERT_TRUE(read) << read.error().message();
    EXPECT_EQ(read->entries.size(), *c.entries);
    // Decoded data runs parallel to the entries, so an entry whose object is missing still takes
    // its place.
    ASSERT_EQ(read->decoded.size(), *c.entries);
    // Without entries there is no decoded[0] to look at.
    if (*c.entries > 0 && c.contents != "/Contents 13 0 R") {
      EXPECT_EQ(std::string(read->decoded[0].begin(), read->decoded[0].end()), "0 0 m 10 10 l S");
    }
  }
}

} // namespace
} // namespace folvex_redact
