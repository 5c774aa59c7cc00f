// Re-typesetting a paragraph: refusals, the block written, its fonts and where it stands.
#include <gtest/gtest.h>

#include <cmath>

#include "edit_pages.h"
#include "folvex/edit/rewrite.h"

namespace rewrite_test {
namespace {

using edit_pages::has_line;
using edit_pages::op_lines;
using edit_pages::page_with;
using folvex_edit::added::Family;
using folvex_edit::added::FamilyStyle;
using folvex_edit::text::BlockStyle;
using folvex_edit::text::rewrite_block_with_limit;

// Several tests share this line. Their expected numbers come from its size of 10 and its start at
// 100, 700.
const std::string one_line = "BT /F1 10 Tf 100 700 Td (Hello world) Tj ET";

// A failed read is recorded and gives an empty list, so callers that go on to compare texts or
// counts fail there instead of reading a missing result.
std::vector<folvex_edit::text::TextLine> lines_of(const folvex_cos::document::Document& doc) {
  auto lines = folvex_edit::text::text_lines(doc, 0);
  EXPECT_TRUE(lines);
  return lines ? std::move(*lines) : std::vector<folvex_edit::text::TextLine>{};
}

// The operators between the block's "BT" and "ET".
std::vector<std::string> block_ops(const std::vector<std::string>& ops) {
  // The range starts at "BT" itself and stops before "ET". Without a "BT" the second search starts
  // at the end too, and the result is empty.
  const auto bt = std::find(ops.begin(), ops.end(), "BT");
  const auto et = std::find(bt, ops.end(), "ET");
  return {bt, et};
}

TEST(EditRewrite, Refusals) {
  BlockStyle far;
  far.offset = std::array<double, 2>{INFINITY, 0};
  BlockStyle nan_width;
  nan_width.width = NAN;
  BlockStyle moved;
  // The singular case needs a style that asks for a move. Its matrix has the determinant 1 * 0 - 0
  // * 0 = 0, so it has no inverse to carry the offset of 5, 5 into the text's own space.
  moved.offset = std::array<double, 2>{5, 5};
  struct Case {
    const char* name;
    std::vector<std::string> pages;
    std::uint64_t page, paragraph;
    BlockStyle style;
    std::string message;
  };
  // The lines stand 100 units apart at size 10, so they are four paragraphs with indexes 0 to 3.
  // Index 4 on page index 2 is reported as paragraph 5 of page 3, counted from one, whereas the
  // missing-page message gives the index as passed.
  const std::string four = "BT /F1 10 Tf 100 700 Td (a) Tj 0 -100 Td (b) Tj 0 -100 Td (c) Tj "
                           "0 -100 Td (d) Tj ET";
  const Case cases[] = {
      {"paragraph past the end", {"", "", four}, 2, 4, {}, "page 3 has no paragraph 5"},
      {"page past the end", {four}, 7, 0, {}, "page 7 does not exist"},
      {"infinite move", {one_line}, 0, 0, far, "the paragraph can't be moved that far"},
      {"width not a number", {one_line}, 0, 0, nan_width, "the paragraph's width must be a number"},
      {"singular transformation",
       {"q 1 0 0 0 0 0 cm BT /F1 10 Tf 100 700 Td (flat) Tj ET Q"},
       0, 0, moved, "the paragraph is drawn in a space it can't be moved in"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = edit_pages::pages_with(c.pages);
    const auto result = rewrite_block_with_limit(doc, c.page, c.paragraph, "new", c.style);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), c.message);
  }
}

// One field is broken per style, and all of them share one message. Width and offset are left out
// because they answer with messages of their own, tested in Refusals.
TEST(EditRewrite, StylesWhoseNumbersAreNotFiniteAreRefusedFirst) {
  const auto nan = std::nan("");
  std::vector<BlockStyle> styles(6);
  styles[0].size = nan;
  styles[1].color = std::array<double, 3>{0, INFINITY, 0};
  styles[2].line_spacing = -INFINITY;
  styles[3].char_spacing = nan;
  styles[4].h_scale = INFINITY;
  styles[5].size = nan;
  for (std::size_t i = 0; i < styles.size(); ++i) {
    SCOPED_TRACE(i);
    auto doc = page_with(one_line);
    // Comparing with a copy, not with an empty set, keeps the check valid whatever the new
    // document already counts as modified.
    const auto before = doc.modified_objects();
    // The last one also names a page that is not there: the style is checked first.
    const auto result = rewrite_block_with_limit(doc, i == 5 ? 9 : 0, 0, "x", styles[i]);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error().message(), "the paragraph style must be finite");
    EXPECT_EQ(doc.modified_objects(), before);
  }
}

// The spaces at both ends go and the run of space and line breaks in the middle becomes one space,
// so the text is written as "Hello world" in a single show.
TEST(EditRewrite, OwnFontKeepsTheTextStateAndCollapsesWhiteSpace) {
  auto doc = page_with("BT /F1 12 Tf 2 Tc 100 700 Td (old) Tj ET");
  const auto result =
      rewrite_block_with_limit(doc, 0, 0, "  Hello \n\n  world\t", BlockStyle{});
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_FALSE(*result);  // the own font shows it: no substitute
  const auto ops = op_lines(doc);
  // The block writes the whole text state and does not lean on what surrounds it. "2 Tc" is
  // carried over from the paragraph, and the rest are the values PDF starts with: no word spacing,
  // a scale of 100, no leading and no rise.
  EXPECT_EQ(block_ops(ops), (std::vector<std::string>{
                                "BT", "/F1 12 Tf", "2 Tc", "0 Tw", "100 Tz", "0 TL", "0 Ts",
                                "1 0 0 1 100 700 Tm", "(Hello world) Tj"}));
  EXPECT_FALSE(has_line(ops, "(old) Tj"));
  auto lines = folvex_edit::text::text_lines(doc, 0);
  ASSERT_EQ(lines->size(), 1u);
  EXPECT_EQ(lines->front().text, "Hello world");
  EXPECT_DOUBLE_EQ(lines->front().x, 100);
  EXPECT_DOUBLE_EQ(lines->front().y, 700);
  // No text re-typesets the paragraph's own text; an empty text gives one empty show.
  ASSERT_TRUE(rewrite_block_with_limit(doc, 0, 0, std::nullopt, BlockStyle{}));
  EXPECT_EQ(folvex_edit::text::text_lines(doc, 0)->front().text, "Hello world");
  ASSERT_TRUE(rewrite_block_with_limit(doc, 0, 0, "", BlockStyle{}));
  EXPECT_TRUE(has_line(op_lines(doc), "() Tj"));
}

TEST(EditRewrite, SizesScalesAndSpacingInTextUnits) {
  struct Case {
    const char* name;
    std::string content;
    BlockStyle style;
    std::vector<std::string> expected;  // lines that must be written
  };
  BlockStyle big;
  // Sizes are given as seen on the page. Under the scale of 2 in the content below, 24 has to be
  // written as 24 / 2 = 12.
  big.size = 24;
  BlockStyle tiny;
  // Values outside the range are moved to its limit, not refused: 0.05 becomes 0.1, and the scales
  // 5 and 2000 below become 10 and 1000.
  tiny.size = 0.05;
  BlockStyle narrow;
  narrow.h_scale = 5;
  BlockStyle wide;
  wide.h_scale = 2000;
  BlockStyle spaced;
  // A spacing of 10 is cut to 5, and 5 times the size of 12 gives the step of 60. The width of 40
  // is there to force a second line, since a single line would write no such step.
  spaced.line_spacing = 10;
  spaced.size = 12;
  spaced.width = 40;
  BlockStyle real_size;
  // 1.23456 is rounded to 1.2346, not cut to 1.2345.
  real_size.size = 1.23456;
  // The scale of 2 puts the text at 2 * 50 = 100 and 2 * 350 = 700, the same page position as
  // one_line, and makes its size of 10 look like 20.
  const std::string scaled = "q 2 0 0 2 0 0 cm BT /F1 10 Tf 50 350 Td (scaled) Tj ET Q";
  const Case cases[] = {
      {"size at a vertical scale of 2", scaled, big, {"/F1 12 Tf"}},
      {"smallest size", one_line, tiny, {"/F1 0.1 Tf"}},
      {"narrowest scale", one_line, narrow, {"10 Tz"}},
      {"widest scale", one_line, wide, {"1000 Tz"}},
      {"line spacing clamped to five sizes", one_line, spaced, {"0 -60 Td"}},
      {"size written to four decimals", one_line, real_size, {"/F1 1.2346 Tf"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = page_with(c.content);
    const auto result = rewrite_block_with_limit(doc, 0, 0, std::nullopt, c.style);
    ASSERT_TRUE(result) << result.error().message();
    const auto ops = op_lines(doc);
    for (const auto& line : c.expected) EXPECT_TRUE(has_line(ops, line)) << line;
  }
}

TEST(EditRewrite, AlignmentAndJustification) {
  // Courier at 10 points: every character is 6 points wide.
  const std::string courier = "BT /F1 10 Tf 100 700 Td (x) Tj ET";
  struct Case {
    const char* name;
    // 0 is left, 1 centred, 2 right and 3 justified.
    std::uint8_t align;
    double width;
    std::string text;
    std::vector<std::string> expected;
    std::vector<std::string> absent;
  };
  // Td moves from the start of the previous line, so the second step is a difference: 31 - 70 =
  // -39 when centred, and (200 - 138) - (200 - 60) = -78 at the right. Both words on one line
  // would take 60 + 6 + 138 = 204, more than 200, hence the break. The step down is 12, which is
  // 1.2 times the size.
  const Case cases[] = {
      // Lines of 60 and 138 in 200: shifts of 70 and 31.
      {"centred", 1, 200, "aaaaaaaaaa bbbbbbbbbbbbbbbbbbbbbbb", {"70 0 Td", "-39 -12 Td"}, {}},
      {"right", 2, 200, "aaaaaaaaaa bbbbbbbbbbbbbbbbbbbbbbb", {"140 0 Td", "-78 -12 Td"}, {}},
      // A first line of 66 in 96 with three spaces: 10 of word spacing, back to 0 at the end.
      {"justified", 3, 96, "aa bb cc dd eeeeeeeeeeeeee", {"10 Tw", "0 -12 Td", "0 Tw"}, {}},
      {"left", 0, 200, "aaaaaaaaaa bbbbbbbbbbbbbbbbbbbbbbb", {"0 -12 Td"}, {"70 0 Td"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = page_with(courier);
    BlockStyle style;
    // Choosing Courier makes the widths known whatever font F1 is, and the sums behind the
    // expected numbers rest on that.
    style.face = FamilyStyle{Family::Courier, false, false};
    style.align = c.align;
    style.width = c.width;
    const auto result = rewrite_block_with_limit(doc, 0, 0, c.text, style);
    ASSERT_TRUE(result) << result.error().message();
    const auto ops = op_lines(doc);
    for (const auto& line : c.expected) EXPECT_TRUE(has_line(ops, line)) << line;
    for (const auto& line : c.absent) EXPECT_FALSE(has_line(ops, line)) << line;
  }
  // A width below the font size breaks at the size plus the tolerance: "a b" is two lines.
  auto doc = page_with("BT /F1 8 Tf 100 700 Td (x) Tj ET");
  BlockStyle narrow;
  narrow.face = FamilyStyle{Family::Courier, false, false};
  // At 8 points a Courier character is 4.8 wide. One letter fits in the size of 8, but "a b" needs
  // 14.4 and has to break, even though the width asked for is smaller still.
  narrow.width = 5;
  ASSERT_TRUE(rewrite_block_with_limit(doc, 0, 0, "a b", narrow));
  const auto ops = op_lines(doc);
  EXPECT_TRUE(has_line(ops, "(a) Tj") && has_line(ops, "(b) Tj"));
}

// No width is given, so the new text is not held to the narrow width of "short". The room runs
// from the start of the line to 36 units before the edge: 612 - 100 - 36 = 476.
TEST(EditRewrite, OneLineParagraphGrowsToNearTheRightEdge) {
  // From x 100 on a page whose crop box ends at 612: up to 476 wide. Courier at 10 points is
  // 6 a character, so 79 characters (474) fit on the line and 80 (480) do not.
  for (const auto& [text, lines] : {std::pair{std::string(40, 'a') + " " + std::string(38, 'b'), 1},
                                    std::pair{std::string(40, 'a') + " " + std::string(39, 'b'), 2}}) {
    auto doc = page_with("BT /F1 10 Tf 100 700 Td (short) Tj ET");
    BlockStyle courier;
    courier.face = FamilyStyle{Family::Courier, false, false};
    ASSERT_TRUE(rewrite_block_with_limit(doc, 0, 0, text, courier));
    // The length printed on failure, 79 or 80, tells which of the two texts broke wrongly.
    EXPECT_EQ(lines_of(doc).size(), static_cast<std::size_t>(lines)) << text.size();
  }
}

// The lines set_lines tells before an edit are the lines the rewrite then writes, read back from
// the page: in its own font, a chosen family, a one-line paragraph reaching to the right edge.
TEST(EditRewrite, SetLinesAreTheLinesTheRewriteWrites) {
  // T* uses the leading of 14 set just before it, so the second line stands at 700 - 14 = 686 and
  // both lines are read as one paragraph.
  const std::string two_lines =
      "BT /F1 12 Tf 72 700 Td 14 TL (The first paragraph holds) Tj T* (two lines of text.) Tj ET";
  BlockStyle courier;
  courier.face = FamilyStyle{Family::Courier, false, false};
  BlockStyle bigger;
  bigger.size = 16;
  struct Case {
    const char* name;
    std::string content;
    std::string text;
    BlockStyle style;
  } cases[] = {
      {"own font", two_lines,
       "The first paragraph holds two lines of text and now runs on longer", {}},
      {"courier", two_lines, "The first paragraph holds two lines of text and runs on", courier},
      {"bigger", two_lines, "The first paragraph holds two lines", bigger},
      {"one line", one_line, std::string(60, 'a') + " " + std::string(50, 'b') + " c", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = page_with(c.content);
    // The lines are asked for before the rewrite, while the old paragraph still stands on the
    // page. Afterwards the call would be measuring the new block instead.
    const auto set = folvex_edit::text::set_lines(doc, 0, 0, c.text, c.style);
    ASSERT_TRUE(set) << set.error().message();
    ASSERT_EQ(set->widths.size(), set->lines.size());
    // More than one line is required, because a text that fits on one line would match below
    // without testing where the breaks fall.
    EXPECT_GT(set->lines.size(), 1u);
    ASSERT_TRUE(rewrite_block_with_limit(doc, 0, 0, c.text, c.style));
    std::vector<std::string> written;
    for (const auto& line : lines_of(doc)) written.push_back(line.text);
    // This compares the text and order of the lines, so a word that wraps one line earlier or
    // later in the rewrite fails.
    EXPECT_EQ(written, set->lines);
  }
  auto doc = page_with(one_line);
  // The page has a single paragraph, so index 3 must give an error and not an empty set of lines.
  EXPECT_FALSE(folvex_edit::text::set_lines(doc, 0, 3, "x", {}));
}

TEST(EditRewrite, MovesAreCarriedIntoTheTextSpace) {
  BlockStyle move;
  // The offset is in page units. Where the text is drawn at a scale of 2, it has to be written as
  // 10 / 2 = 5, or the paragraph would move twice as far as asked.
  move.offset = std::array<double, 2>{10, 0};
  auto plain = page_with(one_line);
  ASSERT_TRUE(rewrite_block_with_limit(plain, 0, 0, std::nullopt, move));
  EXPECT_TRUE(has_line(op_lines(plain), "1 0 0 1 10 0 cm"));
  auto scaled = page_with("q 2 0 0 2 0 0 cm BT /F1 10 Tf 50 350 Td (scaled) Tj ET Q");
  ASSERT_TRUE(rewrite_block_with_limit(scaled, 0, 0, std::nullopt, move));
  EXPECT_TRUE(has_line(op_lines(scaled), "1 0 0 1 5 0 cm"));
  auto lines = folvex_edit::text::text_lines(scaled, 0);
  // 2 * (50 + 5) = 110, which is the old start of 100 moved by the 10 that were asked for.
  EXPECT_DOUBLE_EQ(lines->front().x, 110);
}

TEST(EditRewrite, StandardAndChosenFonts) {
  struct Case {
    const char* name;
    std::string content;
    std::string text;
    BlockStyle style;
    std::string resource, base_font;
    std::optional<std::string> substitute;
  };
  BlockStyle courier_bold;
  // A face picked by the caller is not reported as a substitute, so this case expects no name.
  // Asking for bold alone does report the font that replaces the paragraph's own.
  courier_bold.face = FamilyStyle{Family::Courier, true, false};
  BlockStyle bold;
  bold.bold = true;
  const Case cases[] = {
      {"a font missing from the page cannot encode", "BT /F9 10 Tf 100 700 Td (Price) Tj ET", "10 \xE2\x82\xAC",
       {}, "QvEdHelv", "Helvetica", "Helvetica"},
      {"a chosen face", one_line, "Hello", courier_bold, "QvEdCourierBold", "Courier-Bold",
       std::nullopt},
      {"bold asked for", one_line, "Hello", bold, "QvEdHelv", "Helvetica-Bold", "Helvetica-Bold"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = page_with(c.content);
    const auto result = rewrite_block_with_limit(doc, 0, 0, c.text, c.style);
    ASSERT_TRUE(result) << result.error().message();
    EXPECT_EQ(*result, c.substitute);
    auto page = folvex_edit::text::page_dict(doc, 0);
    const auto resources = doc.resolve(*page->dict.get("Resources"));
    const auto* fonts = resources->as_dict()->get("Font")->as_dict();
    ASSERT_NE(fonts, nullptr);
    const auto* font = fonts->get(c.resource);
    ASSERT_NE(font, nullptr);
    // The resource name does not tell the font: QvEdHelv holds Helvetica in one case and
    // Helvetica-Bold in another. BaseFont has to be checked as well.
    EXPECT_EQ(font->as_dict()->name("BaseFont"), c.base_font);
    // The euro in the first case depends on this encoding, where it is code 128.
    EXPECT_EQ(font->as_dict()->name("Encoding"), "WinAnsiEncoding");
    EXPECT_TRUE(fonts->contains("F1"));  // the page's own fonts stay
    EXPECT_TRUE(has_line(op_lines(doc), "/" + c.resource + " 10 Tf"));
  }
  // A Times paragraph falls back to Times-Roman under the resource QvEdHelv.
  auto doc = edit_pages::pages_with(
      {"BT /T1 10 Tf 100 700 Td (Price) Tj ET"},
      "/T1 << /Type /Font /Subtype /TrueType /BaseFont /TimesNewRomanPSMT /FirstChar 32 "
      "/LastChar 126 /Widths [" + [] { std::string w; for (int i = 32; i <= 126; ++i) w += "500 "; return w; }() +
          "] /Encoding /WinAnsiEncoding >>");
  // The font's widths stop at 126 and the euro is code 128, so the paragraph can't keep its own
  // font for this text.
  const auto result = rewrite_block_with_limit(doc, 0, 0, "10 \xE2\x82\xAC", BlockStyle{});
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(*result, "Times-Roman");
}

TEST(EditRewrite, JapaneseTextUsesTheFallbackFonts) {
  auto doc = page_with(one_line);
  const auto result = rewrite_block_with_limit(doc, 0, 0, "Hello 日本", BlockStyle{});
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(*result, "NotoSansCJK Type3");
  EXPECT_TRUE(has_line(op_lines(doc), "/QvJp 10 Tf"));
  auto lines = folvex_edit::text::text_lines(doc, 0);
  // Latin and Japanese text in the same paragraph must be read back as one line in the right
  // order, and the flag marks that line as set in the fallback fonts.
  ASSERT_EQ(lines->size(), 1u);
  EXPECT_EQ(lines->front().text, "Hello 日本");
  EXPECT_TRUE(lines->front().fallback);
}

TEST(EditRewrite, UnderlineInTheTextColour) {
  auto doc = page_with("BT /F1 10 Tf 100 700 Td (Hi) Tj ET");
  BlockStyle style;
  style.underline = true;
  style.color = std::array<double, 3>{1, 0, 0};
  ASSERT_TRUE(rewrite_block_with_limit(doc, 0, 0, std::nullopt, style));
  const auto ops = op_lines(doc);
  // Text is filled and takes its colour from rg, while the underline is stroked and takes it from
  // RG. Both must be written for the two to match.
  EXPECT_TRUE(has_line(ops, "1 0 0 rg"));
  const auto stroke = std::find(ops.begin(), ops.end(), "1 0 0 RG");
  ASSERT_NE(stroke, ops.end());
  // Colour and width come before the path starts, because PDF doesn't allow them to be set between
  // a path's first point and its painting. At size 10 the line is 0.6 thick and 1.2 below the
  // baseline, and its x of 0 is measured from the start of the text, not from the page's corner.
  EXPECT_EQ(*(stroke + 1), "0.6 w");
  EXPECT_EQ(*(stroke + 2), "0 -1.2 m");
}

TEST(EditRewrite, WhereTheBlockStands) {
  // Nothing that stays was shown before in the text object: the block goes before its "BT".
  auto alone = page_with("BT /F1 10 Tf 100 700 Td (Edit) Tj ET");
  ASSERT_TRUE(rewrite_block_with_limit(alone, 0, 0, "New", BlockStyle{}));
  // PDF doesn't allow q inside a text object, so the block must either stand before "BT" or close
  // the object first, as in the second half of this test.
  EXPECT_EQ(op_lines(alone).front(), "q");
  // Text shown before it in the same text object: the block splits the object, starting with
  // "ET" and ending with the restoring state, "BT" and the line matrix. The operator before it
  // ended without a space, so the block starts on a new line.
  auto split = page_with("BT /F1 10 Tf 100 700 Td (Keep)Tj 0 -100 Td(Edit)Tj ET");
  // "Edit" is 100 units below "Keep" and so is paragraph 1. Its Td stays in the page, as the
  // content check below shows, and the block follows that operator.
  ASSERT_TRUE(rewrite_block_with_limit(split, 0, 1, "New", BlockStyle{}));
  const std::string content = edit_pages::content_of(split);
  EXPECT_NE(content.find("Td\nET\nq\n"), std::string::npos) << content;
  const auto ops = op_lines(split);
  // The search runs backwards to find the last such matrix, so tm + 1 is the operator written
  // before it, not after. The line matrix is 100, 600 because the kept Td went down from 700 by
  // 100.
  const auto tm = std::find(ops.rbegin(), ops.rend(), "1 0 0 1 100 600 Tm");
  ASSERT_NE(tm, ops.rend());
  EXPECT_EQ(*(tm + 1), "BT");
  EXPECT_EQ(*(tm + 2), "0 Ts");  // the last of the restored text state
  // The page's own "ET" now closes the text object that the block opened again.
  EXPECT_EQ(ops.back(), "ET");
  std::vector<std::string> texts;
  for (const auto& line : lines_of(split)) texts.push_back(line.text);
  EXPECT_EQ(texts, (std::vector<std::string>{"Keep", "New"}));
}

// Text after a removed show in its text object stays where it was drawn.
TEST(EditRewrite, TextAfterTheParagraphInItsTextObjectDoesNotMove) {
  struct Case {
    const char* name;
    std::string content;
    std::uint64_t paragraph;
    std::string follower;
  };
  // In PDF a show starts where the one before it ended, and a quote moves down a line first.
  // Removing "Label:" would pull " value" to the left, and removing the first quote would leave
  // "Third" at 688 instead of 676. The colour changes keep neighbours apart as paragraphs: in the
  // last case "Keep", "A" and "Edit" are 0, 1 and 2.
  const Case cases[] = {
      {"a bold label and its value", "BT /F2 10 Tf 100 700 Td (Label:) Tj /F1 10 Tf ( value) Tj ET",
       0, " value"},
      {"a line moved by a quote", "BT /F1 10 Tf 12 TL 100 700 Td 1 0 0 rg (Second) ' "
       "0 g (Third) ' ET", 0, "Third"},
      {"a double quote that set spacing", "BT /F1 10 Tf 12 TL 100 700 Td 1 0 0 rg "
       "3 1 (Second) \" 0 g (Third) ' ET", 0, "Third"},
      {"a quote that splits the text object", "BT /F1 10 Tf 12 TL 100 700 Td (First) Tj "
       "1 0 0 rg (Second) ' 0 g (Third) ' ET", 1, "Third"},
      {"a split block, the paragraph after other text", "BT /F1 10 Tf 100 700 Td (Keep) Tj 0 -100 Td "
       "1 0 0 rg (A) Tj 0 g (Edit) Tj 1 0 0 rg (Tail) Tj ET", 2, "Tail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = page_with(c.content);
    // The line is looked up by its text because its index can change with the rewrite. It is
    // returned as a copy, since the list is gone when the function returns.
    const auto find = [&](const folvex_cos::document::Document& d) {
      for (const auto& line : lines_of(d))
        if (line.text == c.follower) return std::optional(line);
      return std::optional<folvex_edit::text::TextLine>();
    };
    const auto before = find(doc);
    ASSERT_TRUE(before);
    const auto result = rewrite_block_with_limit(doc, 0, c.paragraph, "Changed words", BlockStyle{});
    ASSERT_TRUE(result) << result.error().message();
    const auto after = find(doc);
    ASSERT_TRUE(after) << edit_pages::content_of(doc);
    // The new words differ in width from the old ones, so the follower's place must be written
    // from where it stood before, not left to follow the new text.
    EXPECT_NEAR(after->x, before->x, 1e-6) << edit_pages::content_of(doc);
    EXPECT_NEAR(after->y, before->y, 1e-6) << edit_pages::content_of(doc);
    // The double quote sets word spacing to 3 and character spacing to 1, and both stay in force
    // for "Third". Removing the show must not remove these settings.
    EXPECT_DOUBLE_EQ(after->state.word_spacing, before->state.word_spacing);
    EXPECT_DOUBLE_EQ(after->state.char_spacing, before->state.char_spacing);
  }
}

TEST(EditRewrite, ContentsWriterKeepsUnchangedStreams) {
  // Two streams: only the second one changes; a page of one stream keeps a single reference.
  auto doc = edit_pages::pages_with({"BT /F1 10 Tf 100 700 Td (One) Tj ET\x1e"
                                     "BT /F1 10 Tf 100 500 Td (Two) Tj ET"});
  ASSERT_TRUE(rewrite_block_with_limit(doc, 0, 1, "Deux", BlockStyle{}));
  auto page = folvex_edit::text::page_dict(doc, 0);
  const auto* contents = page->dict.get("Contents")->as_array();
  ASSERT_NE(contents, nullptr);
  ASSERT_EQ(contents->size(), 2u);
  // The first stream keeps its reference to object 20. The changed one gets a reference other than
  // 21, so the new content is reached through the page's array.
  EXPECT_EQ((*contents)[0], folvex_cos::object::Object(folvex_cos::object::ObjRef{20, 0}));
  EXPECT_NE((*contents)[1], folvex_cos::object::Object(folvex_cos::object::ObjRef{21, 0}));
  const auto* stream = doc.resolve((*contents)[1])->as_stream();
  ASSERT_NE(stream, nullptr);
  EXPECT_EQ(stream->dict.name("Filter"), "FlateDecode");
  auto single = page_with(one_line);
  ASSERT_TRUE(rewrite_block_with_limit(single, 0, 0, "Hi", BlockStyle{}));
  // The entry must still be a direct reference, not an array holding one item.
  EXPECT_TRUE(folvex_edit::text::page_dict(single, 0)->dict.get("Contents")->as_ref());
}

TEST(EditRewrite, DamagedStreamsAreNotRewritten) {
  auto doc = page_with(one_line + " BT /F1 10 Tf 100 600 Td (second line) Tj ET " +
                       std::string(400, ' ') + "BT /F1 10 Tf 100 500 Td (lost) Tj ET");
  // Replace the stream by its Flate data cut off part-way: the start still reads.
  const std::string content = edit_pages::content_of(doc);
  const auto* raw = reinterpret_cast<const std::uint8_t*>(content.data());
  auto flate = folvex_cos::object::Stream::flate({}, std::span(raw, content.size()));
  const auto packed = flate.data.view();
  // Flate data ends with a checksum of four bytes, so cutting twelve also takes the end of the
  // compressed data itself. The bytes are copied here, and the cut copy is what goes into the new
  // stream.
  std::vector<std::uint8_t> cut(packed.begin(), packed.end() - 12);
  folvex_cos::object::Dict dict;
  dict.set("Filter", folvex_cos::object::Object::name("FlateDecode"));
  // Object 20 is the page's content stream, so the page now reads the cut data without any change
  // to its dictionary.
  doc.set(20, 0, folvex_cos::object::Object(folvex_cos::object::Stream::from_raw(dict, cut)));
  auto lines = folvex_edit::text::text_lines(doc, 0);
  ASSERT_TRUE(lines);
  // Just the first line is relied on, because how much of the rest can still be read depends on
  // where the cut falls.
  ASSERT_GE(lines->size(), 1u);
  EXPECT_EQ(lines->front().text, "Hello world");
  // Taken after the stream was replaced, so that change is not counted against the rewrite.
  const auto modified = doc.modified_objects();
  const auto result = rewrite_block_with_limit(doc, 0, 0, "Changed", BlockStyle{});
  ASSERT_FALSE(result);
  // Reading accepts the part that still decodes, but writing refuses. A rewrite based on a partial
  // read would save the page without the text that could not be read.
  EXPECT_EQ(result.error().message(), "this page's content is damaged and can't be rewritten");
  EXPECT_EQ(doc.modified_objects(), modified);
}

}  // namespace
}  // namespace rewrite_test
