// Replacing one line in place: its own font when it can, else a standard or fallback font
// between two "Tf" operators, and the lines over it removed.
#include <gtest/gtest.h>

#include "edit_pages.h"
#include "folvex/edit/rewrite.h"

namespace replace_line_test {
namespace {

using edit_pages::has_line;
using edit_pages::op_lines;
using edit_pages::page_with;
using folvex_edit::text::replace_line_with_limit;

// The check is EXPECT because ASSERT needs a void function. When the page can't be read, the
// failure is recorded, the guard skips the loop and the caller compares against an empty list.
std::vector<std::string> texts_of(const folvex_cos::document::Document& doc) {
  std::vector<std::string> out;
  auto lines = folvex_edit::text::text_lines(doc, 0);
  EXPECT_TRUE(lines);
  if (lines)
    for (const auto& line : *lines) out.push_back(line.text);
  return out;
}

// Carriage return and line feed become a space apiece, so "Good\r\nday" is shown with two spaces.
// The first show of the line takes the new text and " there" is dropped, while "Below", 30 units
// lower, is another line and stays.
TEST(EditReplaceLine, OwnFontReplacesTheFirstShowAndDropsTheOthers) {
  auto doc = page_with("BT /F1 10 Tf 100 700 Td (Hello) Tj ( there) Tj 0 -30 Td (Below) Tj ET");
  const auto result = replace_line_with_limit(doc, 0, 0, "Good\r\nday");
  ASSERT_TRUE(result) << result.error().message();
  // An empty optional means the line's own font could show the text; a name here would be the
  // substitute's.
  EXPECT_FALSE(*result);
  const auto ops = op_lines(doc);
  EXPECT_TRUE(has_line(ops, "(Good  day) Tj"));
  EXPECT_FALSE(has_line(ops, "( there) Tj"));
  EXPECT_EQ(texts_of(doc), (std::vector<std::string>{"Good  day", "Below"}));
  // The resources were not written: the page still names its own dictionary.
  auto page = folvex_edit::text::page_dict(doc, 0);
  const auto resources = doc.resolve(*page->dict.get("Resources"));
  EXPECT_EQ(resources->as_dict()->get("Font")->as_dict()->size(), 3u);
  // A tab, which Helvetica has no glyph for, is written as a space by the standard encoding.
  auto tab = page_with("BT /F1 10 Tf 100 700 Td (Hello) Tj ET");
  const auto standard = replace_line_with_limit(tab, 0, 0, "a\tb");
  ASSERT_TRUE(standard);
  EXPECT_EQ(*standard, "Helvetica");
  EXPECT_TRUE(has_line(op_lines(tab), "(a b) Tj"));
}

// A single quote stands for T* and Tj, a double quote for Tw, Tc, T* and Tj. A plain Tj replaces
// them, so the other steps have to be written out before it.
TEST(EditReplaceLine, QuotesKeepWhatTheyDidBeforeShowing) {
  struct Case {
    std::string content;
    std::vector<std::string> prefix;
  };
  const Case cases[] = {
      {"BT /F1 10 Tf 12 TL 100 700 Td (x) ' ET", {"T*"}},
      {"BT /F1 10 Tf 12 TL 100 700 Td 2 0.5 (x) \" ET", {"2 Tw", "0.5 Tc", "T*"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    auto doc = page_with(c.content);
    ASSERT_TRUE(replace_line_with_limit(doc, 0, 0, "new"));
    const auto ops = op_lines(doc);
    const auto tj = std::find(ops.begin(), ops.end(), "(new) Tj");
    ASSERT_NE(tj, ops.end());
    EXPECT_EQ(std::vector<std::string>(tj - static_cast<long>(c.prefix.size()), tj), c.prefix);
    // With a leading of 12 the line belongs at 700 - 12 = 688. It would read 700 if the T* were
    // lost and 676 if it were applied twice.
    EXPECT_DOUBLE_EQ(folvex_edit::text::text_lines(doc, 0)->front().y, 688);
  }
}

TEST(EditReplaceLine, StandardFontBetweenTwoFontSelections) {
  struct Case {
    const char* name;
    std::string content;
    std::string size;
  };
  const Case cases[] = {
      {"size of the last Tf", "BT /B1 9 Tf 100 700 Td (Price) Tj ET", "9"},
      {"a one-operand Tf gives no size", "BT /B1 9 Tf 100 700 Td /B1 Tf (Price) Tj ET", "9"},
  };
  // The lambda writes 95 widths of 500, one for each code from 32 to 126. The euro is code 128 in
  // WinAnsiEncoding, past the last width.
  const std::string bold_arial =
      "/B1 << /Type /Font /Subtype /TrueType /BaseFont /Arial,Bold /FirstChar 32 /LastChar 126 "
      "/Widths [" + std::string([] { std::string w; for (int i = 32; i <= 126; ++i) w += "500 "; return w; }()) +
      "] /Encoding /WinAnsiEncoding /FontDescriptor << /Type /FontDescriptor /FontName /Arial,Bold "
      "/Flags 262176 /FontWeight 700 >> >>";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto doc = edit_pages::pages_with({c.content}, bold_arial);
    // Read before the replacement, which changes the line, and copied because the list it comes
    // from ends with this statement.
    const auto line = folvex_edit::text::text_lines(doc, 0)->front();
    const auto result = replace_line_with_limit(doc, 0, 0, "10 \xE2\x82\xAC");
    ASSERT_TRUE(result) << result.error().message();
    const std::string base = line.bold ? "Helvetica-Bold" : "Helvetica";
    EXPECT_EQ(*result, base);
    std::string name = "QvEd" + base;
    std::erase(name, '-');
    const auto ops = op_lines(doc);
    // \200 is octal for 128, the euro's code in WinAnsiEncoding.
    const auto tj = std::find(ops.begin(), ops.end(), "(10 \\200) Tj");
    ASSERT_NE(tj, ops.end()) << ::testing::PrintToString(ops);
    EXPECT_EQ(*(tj - 1), "/" + name + " " + c.size + " Tf");
    // The page's own font is selected again right after the show, so later text doesn't inherit
    // the substitute.
    EXPECT_EQ(*(tj + 1), "/B1 " + c.size + " Tf");
  }
}

TEST(EditReplaceLine, JapaneseTextRunsInTheFallbackFonts) {
  auto doc = page_with("BT /F1 10 Tf 100 700 Td (Hello) Tj ET");
  const auto result = replace_line_with_limit(doc, 0, 0, "日本");
  ASSERT_TRUE(result) << result.error().message();
  EXPECT_EQ(*result, "NotoSansCJK Type3");
  const auto ops = op_lines(doc);
  const auto tf = std::find(ops.begin(), ops.end(), "/QvJp 10 Tf");
  ASSERT_NE(tf, ops.end());
  // Type 3 fonts use one-byte codes, so <0102> shows two characters, 01 and 02. The text read back
  // below proves that both map to the right character.
  EXPECT_EQ(*(tf + 1), "<0102> Tj");
  EXPECT_EQ(*(tf + 2), "/F1 10 Tf");
  EXPECT_EQ(texts_of(doc), std::vector<std::string>{"日本"});
}

TEST(EditReplaceLine, RefusalsAndOverlappingLines) {
  const auto seven = "BT /F1 10 Tf 100 700 Td (1) Tj 0 -20 Td (2) Tj 0 -20 Td (3) Tj 0 -20 Td (4) Tj "
                     "0 -20 Td (5) Tj 0 -20 Td (6) Tj 0 -20 Td (7) Tj ET";
  auto doc = page_with(seven);
  // The seven lines have indexes 0 to 6, so 7 is the first one past the end. This message counts
  // from one, while the missing-page message repeats the index as passed.
  const auto past = replace_line_with_limit(doc, 0, 7, "x");
  ASSERT_FALSE(past);
  EXPECT_EQ(past.error().message(), "page 1 has no line 8");
  const auto no_page = replace_line_with_limit(doc, 3, 0, "x");
  ASSERT_FALSE(no_page);
  EXPECT_EQ(no_page.error().message(), "page 3 does not exist");
  // A second text object drawn over the line (a fake bold) goes with it.
  auto bold = page_with("BT /F1 10 Tf 100 700 Td (Word) Tj ET BT /F1 10 Tf 100.3 700 Td (Word) Tj ET "
                        "BT /F1 10 Tf 100 600 Td (Other) Tj ET");
  ASSERT_TRUE(replace_line_with_limit(bold, 0, 0, "Mot"));
  EXPECT_EQ(texts_of(bold), (std::vector<std::string>{"Mot", "Other"}));
}

}  // namespace
}  // namespace replace_line_test
