// The page range and the page marks dialog's rules: the pages a range chooses, the tokens the
// header and footer buttons insert, the preview texts, when OK may be pressed and the edits.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <variant>

#include "folvex/testing/testing.h"
#include "folvex/ui/marks_ui/marks.h"

namespace marks_rules_test {

namespace mu = folvex_ui::marks_ui;
namespace ed = folvex_engine::edits;
using folvex_engine::PageParity;
using folvex_ui::MarksKind;
using Pages = std::vector<std::size_t>;

// A range is given in page numbers counted from 1, with both ends included, and comes back as
// indices counted from 0. Parity goes by the page number, not the index, so the even pages of 10
// are the indices 1, 3, 5, 7 and 9.
TEST(PageRange, ChoosesPagesByRangeAndParityOfTheirNumbers) {
  struct Case {
    const char* name;
    // The fields are the first page, the last page, the parity and the flag for all pages. With
    // that flag set the two ends are ignored, though parity still applies: 1 to 1 with the flag
    // covers the whole document.
    mu::PageRange range;
    std::size_t count;
    Pages want;
  };
  // Ends outside the document are clamped: 8 to 50 of 10 pages gives the indices 7, 8 and 9. A
  // reversed range such as 5 to 2 is empty and is not swapped. 3 to 7 even holds the numbers 4 and
  // 6, hence the indices 3 and 5.
  const Case cases[] = {
      {"all of 10", {1, 1, PageParity::All, true}, 10, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9}},
      {"all even of 10", {1, 1, PageParity::Even, true}, 10, {1, 3, 5, 7, 9}},
      {"all odd of 10", {1, 1, PageParity::Odd, true}, 10, {0, 2, 4, 6, 8}},
      {"3 to 7 even", {3, 7, PageParity::Even, false}, 10, {3, 5}},
      {"3 to 7 odd", {3, 7, PageParity::Odd, false}, 10, {2, 4, 6}},
      {"4 to 4 even", {4, 4, PageParity::Even, false}, 10, {3}},
      {"4 to 4 odd", {4, 4, PageParity::Odd, false}, 10, {}},
      {"5 to 2", {5, 2, PageParity::All, false}, 10, {}},
      {"from 0 is from 1", {0, 2, PageParity::All, false}, 10, {0, 1}},
      {"to past the end", {8, 50, PageParity::All, false}, 10, {7, 8, 9}},
      {"from past the end", {12, 50, PageParity::All, false}, 10, {}},
      {"no pages, all", {1, 1, PageParity::All, true}, 0, {}},
      {"no pages, a range", {1, 5, PageParity::Odd, false}, 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.range.pages(c.count), c.want);
  }
}

// One draft runs through the whole test, so every expected text includes what the earlier inserts
// left in its box.
TEST(MarksTokens, InsertingAppendsToTheFocusedBox) {
  mu::MarksDraft d;
  mu::insert_page_number(d);
  EXPECT_EQ((*folvex_edit::slots(d.hf)[1]), "<<1>>") << "the centre header has the focus at first";
  // Slots run left, centre, right through the header and then the footer, so 3 is the left footer.
  d.focus = 3;
  (*folvex_edit::slots(d.hf)[3]) = "Printed ";
  // The format is an index into the list of date formats; reordering that list would change the
  // token inserted here.
  d.date_format = 3;
  mu::insert_date(d);
  EXPECT_EQ((*folvex_edit::slots(d.hf)[3]), "Printed <<yyyy-mm-dd>>");
  // The new token follows the date directly, since inserting adds no space of its own.
  d.page_format = 4;
  mu::insert_page_number(d);
  EXPECT_EQ((*folvex_edit::slots(d.hf)[3]), "Printed <<yyyy-mm-dd>><<Page 1 of n>>");

}

// Doubled brackets are dropped wherever they stand, inside a token or not, while single ones stay.
// "<<<x>>>" loses one pair on either side and keeps "<x>"; "a << b >> c" keeps both spaces around
// each removed pair.
TEST(MarksTokens, ThePreviewNeverShowsAngleBrackets) {
  struct Case {
    std::string_view text, shown;
  };
  const Case cases[] = {
      {"<<Page 1 of n>>", "Page 1 of n"},
      {"Page <<1 of n>>", "Page 1 of n"},
      {"a << b >> c", "a  b  c"},
      {"<<<x>>>", "<x>"},
      {"line\n<<yyyy-mm-dd>>", "line\nyyyy-mm-dd"},
      {"a < b > c", "a < b > c"},
      // A Bates token shows the first page's number, as the marks will write it.
      {"<<Bates Number#6#1##>>", "000001"},
      {"No. <<Bates Number#4#42#ACME-#-X>> end", "No. ACME-0042-X end"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text));
    EXPECT_EQ(mu::preview_text(c.text), c.shown);
  }
  EXPECT_EQ(mu::token_face("<<Page 1 of n>>"), "Page 1 of n");
  // Text that is blank after trimming falls back to the sample word, so the preview has something
  // to draw even while OK is disabled.
  EXPECT_EQ(mu::watermark_preview(" \t "), "CONFIDENTIAL");
  EXPECT_EQ(mu::watermark_preview("  DRAFT \n"), "DRAFT");
}

TEST(MarksBates, TheFirstTokenIsReadAndItsSettingsWrittenBack) {
  folvex_edit::HeaderFooter hf;
  EXPECT_FALSE(mu::find_bates(hf));
  // With no token to rewrite, setting reports false.
  EXPECT_FALSE(mu::set_bates(hf, {}));
  // The first token in slot order counts; a token without its closing ">>" is none.
  hf.header_right = "<<Bates Number#6#1##";
  // The token's fields are digits, start, prefix and suffix, split by "#". The start may carry a
  // plus sign, so "+70" reads as 70.
  hf.footer_left = "Doc <<Bates Number#8#+70#AB#CD>> and <<Bates Number#3#5##>>";
  hf.footer_right = "<<Bates Number#6#1##>>";
  const auto token = mu::find_bates(hf);
  ASSERT_TRUE(token);
  EXPECT_EQ(token->slot, 3u);
  // The offset is where the opening "<<" begins within the slot's text, here just past the four
  // characters of "Doc ".
  EXPECT_EQ(token->at, 4u);
  EXPECT_EQ(token->number.digits, 8u);
  EXPECT_EQ(token->number.start, 70u);
  EXPECT_EQ(token->number.prefix, "AB");
  EXPECT_EQ(token->number.suffix, "CD");
  // The prefix may not close a field or the token; out-of-range numbers come back in range.
  EXPECT_TRUE(mu::set_bates(hf, {40, 0, "X#<Y>", "-"}));
  // 40 digits come down to 12 and a start of 0 goes up to 1. "X#<Y>" loses "#", "<" and ">" and
  // becomes "XY". The text around the token, the second token in the same slot and the other
  // footer stay as they were.
  EXPECT_EQ(hf.footer_left, "Doc <<Bates Number#12#1#XY#->> and <<Bates Number#3#5##>>");
  EXPECT_EQ(hf.footer_right, "<<Bates Number#6#1##>>");
  // Fields that do not read as numbers give six digits from 1, as the marks count them.
  hf.footer_left = "<<Bates Number#x#-3>>";
  EXPECT_EQ(mu::find_bates(hf)->number.digits, 6u);
  EXPECT_EQ(mu::find_bates(hf)->number.start, 1u);
}

TEST(MarksDraft, StartsWithTheGivenSettings) {
  const mu::MarksDraft d;
  EXPECT_EQ(d.hf.size, 8);
  // Margins are in points, 72 to the inch: half an inch at top and bottom, one inch at the sides.
  EXPECT_EQ((std::array<double, 4>{d.hf.margin_top, d.hf.margin_bottom, d.hf.margin_left, d.hf.margin_right}), (std::array<double, 4>{36, 36, 72, 72}));
  EXPECT_EQ(d.watermark.size, 0);
  EXPECT_EQ(d.watermark.rotation, 45);
  EXPECT_EQ(d.watermark.opacity, 0.5);
  EXPECT_EQ(d.watermark.colour, (std::array<double, 3>{0.6, 0.6, 0.6}));
  EXPECT_EQ(d.background.colour, (std::array<double, 3>{1, 1, 0.85}));
  EXPECT_TRUE(d.range.all);
  EXPECT_EQ(d.focus, 1u);
  EXPECT_TRUE(d.fit);
  // Margins are typed in inches and kept in points.
  EXPECT_DOUBLE_EQ(mu::margin_points(0.5), 36);
  // Inches are rounded to two decimals: 10 / 72 is 0.1388…, shown as 0.14. Turning that back into
  // points gives 10.08, so a round trip is not exact.
  EXPECT_DOUBLE_EQ(mu::margin_inches(10), 0.14);
}

TEST(MarksDraft, OkNeedsSomethingToApplyForItsKind) {
  const auto pdf = std::make_shared<const folvex_cos::bytes::Buffer>(
      folvex_cos::bytes::Buffer{'%', 'P', 'D', 'F', '-'});
  struct Case {
    const char* name;
    MarksKind kind;
    bool from_file, file;
    std::string text;  // the watermark's, or the left header's
    bool want;
  };
  // Once the source is a file, the text no longer counts: "DRAFT" without a file fails, and a file
  // with empty text passes.
  const Case cases[] = {
      {"watermark text of blanks", MarksKind::Watermark, false, false, " \t\n", false},
      {"watermark text", MarksKind::Watermark, false, false, "DRAFT", true},
      {"watermark file not chosen", MarksKind::Watermark, true, false, "DRAFT", false},
      {"watermark file", MarksKind::Watermark, true, true, "", true},
      {"background colour", MarksKind::Background, false, false, "", true},
      {"background file not chosen", MarksKind::Background, true, false, "", false},
      {"background file", MarksKind::Background, true, true, "", true},
      {"header of blanks", MarksKind::HeaderFooter, false, false, "   ", false},
      {"header", MarksKind::HeaderFooter, false, false, "x", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mu::MarksDraft d;
    d.from_file = c.from_file;
    if (c.file) d.file = mu::SourceFile{"a.pdf", pdf};
    // The same text goes to the watermark and to the left header, so one column serves both kinds
    // and the kind picks which is checked.
    d.watermark.text = c.text;
    (*folvex_edit::slots(d.hf)[0]) = c.text;
    EXPECT_EQ(mu::something_to_apply(d, c.kind), c.want);
  }
}

// The blocks share one draft and change it step by step, so their order matters.
TEST(MarksDraft, OkMakesOneEditOfTheKindOverTheRange) {
  const auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(
      folvex_cos::bytes::Buffer{'%', 'P', 'D', 'F'});
  mu::MarksDraft d;
  d.range = {1, 1, PageParity::Even, true};
  d.watermark.text = " DRAFT ";
  // The draft still has its default of fitting to the page, so this size is held back in the first
  // edit and sent once fitting is turned off.
  d.watermark.size = 120;
  {
    SCOPED_TRACE("fitted text, no file");
    const auto edit = mu::edit_for(d, MarksKind::Watermark, 10);
    EXPECT_EQ(edit.label(), "Add watermark");
    const auto& w = std::get<ed::Watermark>(edit.value);
    EXPECT_EQ(w.pages, (folvex_engine::PageList{1, 3, 5, 7, 9}));
    EXPECT_EQ(w.settings.size, 0) << "fitting sends no size";
    EXPECT_EQ(w.settings.text, " DRAFT ") << "the text goes as typed";
    EXPECT_FALSE(w.source) << "a chosen file is not sent while the source is text";
  }
  d.fit = false;
  d.update = true;
  d.file = mu::SourceFile{"mark.pdf", bytes};
  {
    SCOPED_TRACE("sized text, a file chosen but not used");
    const auto edit = mu::edit_for(d, MarksKind::Watermark, 10);
    EXPECT_EQ(edit.label(), "Update watermark");
    EXPECT_EQ(std::get<ed::Watermark>(edit.value).settings.size, 120);
    EXPECT_FALSE(std::get<ed::Watermark>(edit.value).source);
  }
  // The source choice is shared between the kinds, so the file picked above for the watermark now
  // serves the background.
  d.from_file = true;
  d.update = false;
  {
    SCOPED_TRACE("a background from page 1 of a file");
    const auto edit = mu::edit_for(d, MarksKind::Background, 10);
    EXPECT_EQ(edit.label(), "Add background");
    const auto& b = std::get<ed::Background>(edit.value);
    ASSERT_TRUE(b.source);
    EXPECT_EQ(b.source->name, "mark.pdf");
    // The draft counts the source page from 1 and the edit from 0.
    EXPECT_EQ(b.source->page, 0u);
    // Comparing two shared pointers compares addresses, so an equal copy of the bytes would fail
    // here.
    EXPECT_EQ(b.source->bytes, bytes) << "the bytes are shared, not copied";
  }
  (*folvex_edit::slots(d.hf)[4]) = "Page <<1 of n>>";
  d.range = {3, 4, PageParity::All, false};
  {
    SCOPED_TRACE("header and footer");
    const auto edit = mu::edit_for(d, MarksKind::HeaderFooter, 10);
    EXPECT_EQ(edit.label(), "Add header & footer");
    const auto& h = std::get<ed::HeaderFooter>(edit.value);
    EXPECT_EQ(h.pages, (folvex_engine::PageList{2, 3}));
    EXPECT_EQ(h.header_footer.footer_center, "Page <<1 of n>>");
  }
}

TEST(MarksSource, OnlyARegularFileIsReadAndOnlyAPdfHasPages) {
  folvex_testing::TempDir dir;
  const auto write = [&](std::string_view name, std::string_view bytes) {
    folvex_testing::write_file(dir / name, std::string(bytes));
    return dir / name;
  };
  struct Case {
    const char* name;
    std::filesystem::path path;
    bool read, pdf;
  };
  // Opening a pipe for reading normally blocks until a writer appears, and none ever does here.
  // The file's type must therefore be checked before it is opened, or this test would hang.
  const std::filesystem::path fifo = dir / "pipe.pdf";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  const Case cases[] = {
      {"a PDF", write("mark.pdf", "%PDF-1.7\n"), true, true},
      {"three bytes named a.pdf", write("a.pdf", "%PD"), true, false},
      {"a PNG", write("mark.png", "\x89PNG\r\n\x1a\n"), true, false},
      {"a named pipe", fifo, false, false},
      {"a folder", dir.path(), false, false},
      {"no file", dir / "missing.pdf", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    mu::MarksDraft d;
    // The draft starts with an earlier choice, so the unreadable cases also show that a failed
    // pick clears it instead of keeping the old file.
    d.file = mu::SourceFile{"before.pdf", nullptr};
    mu::take_source_file(d, c.path);
    ASSERT_EQ(d.file.has_value(), c.read);
    if (!c.read) continue;
    EXPECT_EQ(d.file->name, c.path.filename().string());
    // The content decides, not the name: "a.pdf" holds just "%PD" and does not count as a PDF,
    // though it is still read and kept as the source.
    EXPECT_EQ(mu::is_pdf(d.file->bytes), c.pdf);
  }
}

}  // namespace marks_rules_test
