// Comment annotations: which subtypes are listed, their order on and across pages, the values
// read from each, and which ones the fill-and-sign tools made.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "summary_fixture.h"

namespace {

using folvex_render::inspect::Annotation;
using folvex_render::inspect::AttachmentOrigin;
using folvex_render_tests::Doc;
using folvex_render_tests::summarise;

// A file whose pages hold the given annotations (each a dictionary's entries, written as
// indirect objects from 20 upwards in order, page by page).
Doc annotated(const std::vector<std::vector<std::string>> &pages) {
  Doc doc;
  // The entries that Doc starts with are removed, so that the pages are exactly those pushed
  // below.
  doc.page_extra.clear();
  // The counter runs on across pages: with two annotations on the first page and one on the
  // second, they become 20 and 21, then 22.
  std::uint32_t next = 20;
  for (const auto &annots : pages) {
    std::string refs;
    for (const std::string &entries : annots) {
      // The reference must be written before `next` is advanced in the following statement,
      // otherwise it would point to the annotation after this one.
      refs += fmt::format("{} 0 R ", next);
      doc.objects.emplace_back(next++, fmt::format("<< /Type /Annot {} >>", entries));
    }
    // A page without annotations still gets an empty array and keeps its place, so later page
    // numbers do not shift.
    doc.page_extra.push_back(fmt::format("/Annots [{}]", refs));
  }
  return doc;
}

// The rectangle is passed as text so that the cases can write corners in either order and values
// such as -0.0.
std::string highlight(const char *rect) {
  return fmt::format("/Subtype /Highlight /Rect [{}]", rect);
}

TEST(SummaryComments, ListedInPageOrderFromTheTopDown) {
  using Key = std::pair<std::uint64_t, std::uint64_t>; // page, position in "Annots"
  // The annotations of each page as written, and the (page, index) pairs in the order the summary
  // should list them.
  struct Case {
    const char *what;
    std::vector<std::vector<std::string>> pages;
    std::vector<Key> expected;
  };
  // The index in a key is the position in the whole "Annots" array, including entries that are not
  // comments: in the first case the highlight is at 2 and the caret at 12. Tops are compared after
  // the corners are put in order, so [0 700 10 300] has its top at 700 and comes before 650. A
  // missing "Rect" counts as a top of 0, which places it below 1 but above -1.
  const Case cases[] = {
      {"popups, widgets and the like are not comments",
       {{"/Subtype /Popup /Rect [0 0 1 1]", "/Subtype /Widget /Rect [0 0 1 1]",
         highlight("0 0 10 10"), "/Subtype /Movie", "/Subtype /Screen", "/Subtype /3D",
         "/Subtype /TrapNet", "/Subtype /RichMedia", "/Subtype /Watermark", "/Subtype /PrinterMark",
         "/Rect [0 0 1 1]", "/Subtype /Link /Rect [0 0 1 1]", "/Subtype /Caret /Rect [0 0 1 1]"}},
       {{0, 2}, {0, 12}}},
      {"the upper one first",
       {{highlight("0 100 10 200"), highlight("0 500 10 600")}},
       {{0, 1}, {0, 0}}},
      {"the top edge decides, whichever corner is written first",
       {{highlight("0 650 10 650"), highlight("0 700 10 300")}},
       {{0, 1}, {0, 0}}},
      {"equal tops keep their order",
       {{highlight("0 0 10 300"), highlight("50 100 60 300"), highlight("0 0 1 300")}},
       {{0, 0}, {0, 1}, {0, 2}}},
      {"+0 sorts above -0",
       {{highlight("0 -5 10 -0.0"), highlight("0 -5 10 0")}},
       {{0, 1}, {0, 0}}},
      {"pages before tops",
       {{highlight("0 0 10 10")}, {highlight("0 0 10 700"), highlight("0 0 10 20")}},
       {{0, 0}, {1, 0}, {1, 1}}},
      {"entries that are not comments leave no gap when the order changes",
       {{"/Subtype /Popup /Rect [0 0 1 1]", highlight("0 0 10 100"), "/Subtype /Widget",
         highlight("0 0 10 500"), "/Subtype /Link /Rect [0 0 1 1]", highlight("0 0 10 300")}},
       {{0, 3}, {0, 5}, {0, 1}}},
      {"a missing Rect counts as the bottom",
       {{"/Subtype /Text", highlight("0 0 10 -1"), highlight("0 0 10 1")}},
       {{0, 2}, {0, 0}, {0, 1}}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    auto info = summarise(annotated(c.pages).text());
    std::vector<Key> got;
    for (const Annotation &a : info.annotations)
      got.emplace_back(a.page, a.index);
    // Comparing the whole list catches a wrong order as well as a missing or an extra comment.
    EXPECT_EQ(got, c.expected);
  }
}

// Each case writes one annotation and checks only the values that its entries affect.
TEST(SummaryComments, ValuesReadFromEachComment) {
  struct Case {
    const char *what;
    std::string entries;
    std::function<void(const Annotation &)> check;
  };
  using Colour = std::optional<std::array<float, 3>>;
  // In the third "DA" case the operands before rg are .5, x and +0.25; x counts as 0, which gives
  // 0.5, 0, 0.25, and the later "1 g" does not replace that colour.
  const Case cases[] = {
      {"DA colour replaces C for FreeText",
       "/Subtype /FreeText /C [1 0 0] /DA (/Helv 12 Tf 0 0 1 rg)",
       [](const Annotation &a) {
         EXPECT_EQ(a.color, (Colour{{0, 0, 1}}));
       }},
      {"DA with too few operands keeps C", "/Subtype /FreeText /C [1 0 0] /DA (1 rg)",
       [](const Annotation &a) {
         EXPECT_EQ(a.color, (Colour{{1, 0, 0}}));
       }},
      {"DA tokens that are not numbers count as 0",
       "/Subtype /FreeText /DA (/Helv 12 Tf .5 x +0.25 rg 1 g)",
       [](const Annotation &a) {
         EXPECT_EQ(a.color, (Colour{{0.5f, 0, 0.25f}}));
       }},
      {"DA is read only for FreeText", "/Subtype /Square /C [1 0 0] /DA (0 0 1 rg)",
       [](const Annotation &a) {
         EXPECT_EQ(a.color, (Colour{{1, 0, 0}}));
       }},
      {"four colour components are no colour", "/Subtype /Square /C [0 0 0 1]",
       [](const Annotation &a) { EXPECT_EQ(a.color, std::nullopt); }},
      {"an empty C is no colour", "/Subtype /Square /C []",
       [](const Annotation &a) { EXPECT_EQ(a.color, std::nullopt); }},
      {"colour entries that are not numbers are 0", "/Subtype /Square /C [0.5 /x 1]",
       [](const Annotation &a) {
         EXPECT_EQ(a.color, (Colour{{0.5f, 0, 1}}));
       }},
      {"twelve quad numbers give one quadrilateral",
       "/Subtype /Highlight /QuadPoints [1 2 3 4 5 6 7 8 9 10 11 12]",
       [](const Annotation &a) {
         ASSERT_EQ(a.quads.size(), 1u);
         // Eight numbers make one quadrilateral; the remaining four, 9 to 12, are not enough for a
         // second and are dropped.
         EXPECT_EQ(a.quads[0], (folvex_render::inspect::Quad{1, 2, 3, 4, 5, 6, 7, 8}));
       }},
      {"locked flag set", "/Subtype /Text /F 132",
       [](const Annotation &a) { EXPECT_TRUE(a.locked); }},
      {"print flag alone", "/Subtype /Text /F 4",
       [](const Annotation &a) { EXPECT_FALSE(a.locked); }},
      {"texts, date, reply and intent",
       "/Subtype /Text /T (  Ann ) /Contents <FEFF00480069> /M (D:20240131235959+01'00') "
       "/NM (n2) /State /Accepted /IRT << /NM (n1) >> /IT /Note /Rect [100 200 50 20]",
       [](const Annotation &a) {
         // Surrounding spaces are trimmed from the author, and the UTF-16 contents are decoded.
         EXPECT_EQ(a.subtype, "Text");
         EXPECT_EQ(a.author, "Ann");
         EXPECT_EQ(a.contents, "Hi");
         // The time is shown as written, without seconds; the offset of one hour is not applied to
         // it.
         EXPECT_EQ(a.modified, "2024-01-31 23:59");
         EXPECT_EQ(a.name, "n2");
         EXPECT_EQ(a.state, "Accepted");
         EXPECT_EQ(a.in_reply_to, "n1");
         EXPECT_EQ(a.intent, "Note");
         // The corners were written as 100 200 50 20 and come out with the smaller values first.
         EXPECT_EQ(a.rect, (folvex_render::inspect::Rect4{50, 20, 100, 200}));
       }},
      {"a date that is not one is shown as written", "/Subtype /Text /M (yesterday)",
       [](const Annotation &a) { EXPECT_EQ(a.modified, "yesterday"); }},
      {"nothing set", "/Subtype /Text",
       [](const Annotation &a) {
         // Missing entries stay unset and do not become empty strings, so a caller can tell "not
         // given" from "given but empty".
         EXPECT_EQ(a.author, std::nullopt);
         EXPECT_EQ(a.contents, std::nullopt);
         EXPECT_EQ(a.modified, std::nullopt);
         EXPECT_EQ(a.in_reply_to, std::nullopt);
         EXPECT_EQ(a.color, std::nullopt);
         EXPECT_TRUE(a.quads.empty());
         EXPECT_EQ(a.rect, (folvex_render::inspect::Rect4{0, 0, 0, 0}));
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    auto info = summarise(annotated({{c.entries}}).text());
    // This must stop the case, since the next line reads the first element.
    ASSERT_EQ(info.annotations.size(), 1u);
    c.check(info.annotations[0]);
  }
}

// Checks which entries mark an annotation as made by the fill-and-sign tools, each with close
// variants that must not count.
TEST(SummaryComments, FillAndSignMarks) {
  struct Case {
    std::string entries;
    bool fill_sign;
  };
  // The private flag must be a real boolean, direct or by reference; the number 1 does not count.
  // "Subj" is trimmed but compared with regard to case. The stamp names count only on a Stamp, as
  // the last case shows with a Square, and the two custom names also need "QvPictureImage" to be
  // true.
  const Case cases[] = {
      {"/Subtype /Square /QvFillSign true", true},
      {"/Subtype /Square /QvFillSign 30 0 R", true}, // 30 0 R is the boolean true
      {"/Subtype /Square /QvFillSign 1", false},
      {"/Subtype /Ink /Subj (Signature)", true},
      {"/Subtype /Ink /Subj ( Signature )", true},
      {"/Subtype /Ink /Subj (signature)", false},
      {"/Subtype /FreeText /IT /FreeTextTypeWriter", true},
      {"/Subtype /FreeText /IT /FreeTextCallout", false},
      {"/Subtype /Stamp /Name /QvDot", true},
      {"/Subtype /Stamp /Name /QvLine", true},
      {"/Subtype /Stamp /Name /QvCheck", true},
      {"/Subtype /Stamp /Name /QvCross", true},
      {"/Subtype /Stamp /Name /QvTypedSignature", true},
      {"/Subtype /Stamp /Name /QvCustomSignature", false},
      {"/Subtype /Stamp /Name /QvCustomSignature /QvPictureImage true", true},
      {"/Subtype /Stamp /Name /QvCustomInitials /QvPictureImage false", false},
      {"/Subtype /Stamp /Name /QvCustomInitials /QvPictureImage true", true},
      {"/Subtype /Stamp /Name /Approved", false},
      {"/Subtype /Stamp", false},
      {"/Subtype /Square /Name /QvDot", false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.entries);
    Doc doc = annotated({{c.entries}});
    // Object 30 is added in every case, though only one refers to it. The single annotation has
    // the number 20, so the two do not collide.
    doc.objects.emplace_back(30, "true");
    auto info = summarise(doc.text());
    ASSERT_EQ(info.annotations.size(), 1u);
    EXPECT_EQ(info.annotations[0].fill_sign, c.fill_sign);
  }
}

// The first page is empty, so every origin below has page 1, and the highlight at index 0 moves
// the file annotations to 1, 2 and 3.
TEST(SummaryComments, FileAttachmentIsACommentAndAnAttachment) {
  Doc doc = annotated({{},
                       {highlight("0 0 1 1"),
                        "/Subtype /FileAttachment /Rect [0 0 10 10] /FS << /Type /Filespec >>",
                        "/Subtype /FileAttachment /Contents (notes.txt) /FS (plain.txt)",
                        "/Subtype /FileAttachment /Contents (no file)"}});
  auto info = summarise(doc.text());
  ASSERT_EQ(info.annotations.size(), 4u);
  // The annotation without an "FS" entry is listed as a comment but gives no attachment.
  ASSERT_EQ(info.attachments.size(), 2u);
  EXPECT_EQ(info.attachments[0].name, "attachment");
  // This specification names no file and the annotation has no "Contents", so the name falls back
  // to "attachment".
  EXPECT_EQ(info.attachments[0].origin, (AttachmentOrigin{AttachmentOrigin::Annotation{1, 1}}));
  EXPECT_EQ(info.attachments[1].name, "notes.txt") << "a plain string names nothing";
  EXPECT_EQ(info.attachments[1].size, std::nullopt);
  EXPECT_EQ(info.attachments[1].origin, (AttachmentOrigin{AttachmentOrigin::Annotation{1, 2}}));
  // The annotation at index 1 has its top at 10, above the highlight's 1 and the missing
  // rectangles' 0, so it leads the comments.
  EXPECT_EQ(info.annotations[0].subtype, "FileAttachment");
  // The other two file annotations have "Contents", so an unset value confirms that the one at
  // index 1 came first.
  EXPECT_EQ(info.annotations[0].contents, std::nullopt);
}

} // namespace
