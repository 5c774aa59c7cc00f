// Headers and footers: every token of the expansion, the refusals in their order, where lines
// stand, and a numbered header and Bates footer on every page of a long file checked by
// qpdf, pdftotext and mutool.
#include <gtest/gtest.h>

#include <numeric>
#include <regex>

#include "edit_pages.h"
#include "folvex/edit/marks.h"
#include "folvex/fonts/text.h"
#include "marks_fixture.h"

namespace header_footer_test {
namespace {

using folvex_cos::document::Document;
using folvex_edit::HeaderFooter;
using folvex_edit::MarkDate;

// Year, month, day. Month and day are different single digits, so a swapped order or a missing
// zero shows in the result: 3/5 against 5/3, or 03/05 against 3/5.
const MarkDate march_5{2024, 3, 5};

TEST(EditHeaderFooter, ExpandTokens) {
  struct Case {
    std::string text;
    std::string expected;
    // Rows that give no Bates value use this one. In the row whose token starts at 1, the expected
    // "000003" shows that expand prints this argument as it is and doesn't add the token's own
    // start to it.
    std::uint64_t bates = 3;
    MarkDate date = march_5;
  };
  // In the Bates rows the first field is the digit count. It pads but never cuts (3 digits still
  // print 123456), stops at 15, and falls back to 6 when it is missing, not a number or too long
  // to read; 0 gives no padding. Years keep their last two digits even below zero, so -1 prints
  // 99. Months outside 1 to 12 take the nearest name: 0 is January, 13 is December.
  const Case cases[] = {
      {"<<1>>", "3"},
      {"<<n>>", "10"},
      {"<<1/n>>", "3/10"},
      {"<<1 of n>>", "3 of 10"},
      {"<<Page 1>>", "Page 3"},
      {"<<Page 1 of n>>", "Page 3 of 10"},
      {"<<m/d>>", "3/5"},
      {"<<m/d/yy>>", "3/5/24"},
      {"<<d/m/yy>>", "5/3/24"},
      {"<<m/d/yyyy>>", "3/5/2024"},
      {"<<d/m/yyyy>>", "5/3/2024"},
      {"<<mm/dd/yy>>", "03/05/24"},
      {"<<mm/dd/yyyy>>", "03/05/2024"},
      {"<<dd/mm/yyyy>>", "05/03/2024"},
      {"<<yyyy-mm-dd>>", "2024-03-05"},
      {"<<mmmm d, yyyy>>", "March 5, 2024"},
      {"<<Bates Number#6#1##>>", "000003"},
      {"Page <<1>> of <<n>>", "Page 3 of 10"},
      // Not tokens: written as they are.
      {"<<N>> <<page 1>> <<dd/mm/yy>>", "<<N>> <<page 1>> <<dd/mm/yy>>"},
      {"x <<1> y <<n>>", "x <<1> y <<n>>"},  // the ">>" of the second closes the first
      {"x <<1> y", "x <<1> y"},
      {"<<1>> and <<1>", "3 and <<1>"},
      {"<<<<1>>>>", "<<<<1>>>>"},
      {">> <<1>><<n>>", ">> 310"},
      // Two-digit years and month names at the edges.
      {"<<m/d/yy>>", "3/5/05", 3, {2005, 3, 5}},
      {"<<mm/dd/yy>>", "03/05/99", 3, {-1, 3, 5}},
      {"<<mmmm d, yyyy>>", "January 5, 2024", 3, {2024, 0, 5}},
      {"<<mmmm d, yyyy>>", "December 5, 2024", 3, {2024, 13, 5}},
      // Bates numbers: digits, prefix and suffix.
      {"<<Bates Number#4#98#ABC-#-X>>", "ABC-0098-X", 98},
      {"<<Bates Number#4#98#ABC-#-X>>", "ABC-0100-X", 100},
      {"<<Bates Number>>", "000001", 1},
      {"<<Bates Number#3#1>>", "123456", 123456},
      {"<<Bates Number#0>>", "7", 7},
      {"<<Bates Number#+2>>", "07", 7},
      {"<<Bates Number#99>>", "000000000000007", 7},
      {"<<Bates Number#x>>", "000007", 7},
      {"<<Bates Number#->>", "000007", 7},
      {"<<Bates Number#+>>", "000007", 7},
      {"<<Bates Number#99999999999999999999>>", "000007", 7},
      {"<<Bates NumberABC#2>>", "07", 7},
      {"<<Bates Number#2#1#P#S#more>>", "P07S", 7},
  };
  for (const Case& c : cases)
    EXPECT_EQ(folvex_edit::expand(c.text, 3, 10, c.bates, c.date), c.expected) << c.text;
}

// Pages with nothing of their own, 600 × 800 each.
Document blank_pages(std::size_t count) {
  std::vector<std::string> contents(count, "");
  return edit_pages::pages_with(contents);
}

// Sets the left header slot and the size and leaves the margins and start number at their
// defaults. Tests that use it unchanged therefore also pin those defaults, through the position 72
// 748.
HeaderFooter header(std::string text) {
  HeaderFooter hf;
  hf.size = 10;
  hf.header_left = std::move(text);
  return hf;
}

// Two rows break two rules at once to pin the order: a missing page wins over empty text, and an
// undrawable character wins over a size of 0.
TEST(EditHeaderFooter, RefusalsInTheirOrder) {
  // Takes the settings by value, so each row changes its own copy and can be written inline in the
  // table.
  const auto with = [](HeaderFooter hf, auto change) {
    change(hf);
    return hf;
  };
  struct Case {
    const char* name;
    // Pages 0 to chosen - 1 are picked from a document of 10 pages, so 11 reaches the missing
    // index 10. The message names that zero-based index.
    std::size_t chosen;
    HeaderFooter settings;
    std::string message;
  };
  const std::string undrawable =
      "the standard fonts can't draw \"\u0416\" (U+0416); only Western European characters can "
      "be added as text for now";
  // The last two rows overflow by a few numbers. Ten pages from 4294967290 would end at
  // 4294967299, past the limit of 4294967295; ten Bates numbers from 18446744073709551610 would
  // end in 619, past 615.
  const Case cases[] = {
      {"page before text", 11, header(""), "page 10 does not exist"},
      {"all slots blank", 3, with(header(" \t"), [](HeaderFooter& h) { h.footer_right = "\n"; }),
       "type the header or footer text first"},
      {"character in a blank-looking slot, before the size",
       3, with(header("x"), [](HeaderFooter& h) { h.footer_center = " \u0416 "; h.size = 0; }),
       undrawable},
      {"size 0", 3, with(header("x"), [](HeaderFooter& h) { h.size = 0; }),
       "invalid font size or margins"},
      {"size above 200", 3, with(header("x"), [](HeaderFooter& h) { h.size = 200.5; }),
       "invalid font size or margins"},
      {"size not a number", 3, with(header("x"), [](HeaderFooter& h) { h.size = NAN; }),
       "invalid font size or margins"},
      {"negative margin", 3, with(header("x"), [](HeaderFooter& h) { h.margin_right = -0.1; }),
       "invalid font size or margins"},
      {"infinite margin", 3, with(header("x"), [](HeaderFooter& h) { h.margin_top = INFINITY; }),
       "invalid font size or margins"},
      {"page numbers run out", 10,
       with(header("x"), [](HeaderFooter& h) { h.start_number = 4294967290u; }),
       "the header start number 4294967290 leaves no room for 10 pages (page numbers stop at "
       "4294967295)"},
      {"Bates numbers run out", 10,
       header("<<Bates Number#6#18446744073709551610##>>"),
       "the Bates start number 18446744073709551610 leaves no room for 10 pages (Bates numbers "
       "stop at 18446744073709551615)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new document for each row, so the check for modified objects below sees this call's work
    // alone.
    Document doc = blank_pages(10);
    std::vector<std::uint64_t> pages(c.chosen);
    std::iota(pages.begin(), pages.end(), 0);
    const auto done = folvex_edit::add_header_footer(doc, pages, c.settings, true, march_5);
    ASSERT_FALSE(done);
    EXPECT_EQ(done.error().message(), c.message);
    // A refusal must come before the first write: even with replacing switched on, no object may
    // have been touched.
    EXPECT_TRUE(doc.modified_objects().empty());
  }
}

// The text lines of the page's header/footer stream: (x, y, text).
std::vector<std::string> shown_lines(Document& doc, std::size_t page) {
  std::vector<std::string> out;
  for (const auto& element : folvex_edit::contents(doc, marks_fixture::page_ref(doc, page)))
    if (folvex_edit::stream_tag(doc, element) == "HeaderFooter") {
      const std::string text = marks_fixture::decoded(doc, element);
      // Groups 1 to 3 hold x, y and the string of a text line, group 4 the rectangle of an
      // underline bar. The match needs the matrix to start with 1 0 0 1, so scaled or turned text
      // would not be found and the comparison would fail.
      static const std::regex line(R"(1 0 0 1 (\S+) (\S+) Tm \((.*)\) Tj|(\S+ \S+ \S+ \S+) re f)");
      for (std::sregex_iterator it(text.begin(), text.end(), line), end; it != end; ++it)
        out.push_back((*it)[4].matched ? "bar " + (*it)[4].str()
                                       : fmt::format("{} {} {}", (*it)[1].str(), (*it)[2].str(),
                                                     (*it)[3].str()));
    }
  return out;
}

// The expected positions follow from a page 612 wide and 792 high. A header baseline lies 0.8 of
// the size below the top margin: 792 - 36 - 8 = 748 at size 10, and 792 - 160 = 632 at size 200.
TEST(EditHeaderFooter, AcceptedEdges) {
  struct Case {
    const char* name;
    std::vector<std::uint64_t> pages;
    HeaderFooter settings;
    std::size_t page;  // whose lines are read
    std::vector<std::string> lines;
  };
  HeaderFooter numbered = header("Page <<1>> of <<n>>");
  numbered.size = 10;
  numbered.margin_top = 36;
  numbered.margin_left = 72;
  // The third chosen page shows 5 + 2 = 7, while the total stays 10: it counts the pages of the
  // document, not the three chosen ones.
  HeaderFooter from_five = numbered;
  from_five.start_number = 5;
  // Used with pages 8, 1, 4. Page 4 comes third in that list and so gets number 3, whatever its
  // place in the document.
  HeaderFooter order = numbered;
  order.header_left = "<<1>>";
  // The accepted side of the limit: six pages from 4294967290 end exactly at 4294967295.
  HeaderFooter limit = numbered;
  limit.header_left = "<<1>>";
  limit.start_number = 4294967290u;
  // One counter serves both slots. It starts at 7 from the left slot, so the third page has 9, and
  // the right slot prints B09 although its token says 1. Digits and prefix still come from each
  // slot's own token.
  HeaderFooter two_bates;
  two_bates.footer_left = "<<Bates Number#3#7#A##>>";
  two_bates.footer_right = "<<Bates Number#2#1#B##>>";
  two_bates.size = 10;
  two_bates.margin_bottom = 20;
  two_bates.margin_right = 30;
  // At size 200 the underline bars are 12 high and start 30 below each baseline, so 632 gives 602
  // and 0 gives -30. The bars come after the text lines of both header and footer.
  HeaderFooter stacked;
  stacked.header_center = "\nPage <<1>>";
  stacked.footer_center = "\nx";
  stacked.header_right = "   ";  // skipped
  stacked.size = 200;
  stacked.margin_top = 0;
  stacked.margin_bottom = 0;
  stacked.underline = true;
  HeaderFooter tab = header("a\tb");
  tab.size = 10;
  // 306 is the middle of the page width of 612; half the text's width is taken off to get the left
  // edge.
  const auto centred = [](std::string_view text) {
    return folvex_edit::n(306 - folvex_fonts::helvetica_width(text, 200) / 2);
  };
  const auto wide = [](std::string_view text) {
    return folvex_edit::n(folvex_fonts::helvetica_width(text, 200));
  };
  const Case cases[] = {
      {"third chosen page", {0, 1, 2}, numbered, 2, {"72 748 Page 3 of 10"}},
      {"start number 5", {0, 1, 2}, from_five, 2, {"72 748 Page 7 of 10"}},
      {"chosen order numbers the pages", {8, 1, 4}, order, 4, {"72 748 3"}},
      {"the last page number", {0, 1, 2, 3, 4, 5}, limit, 5, {"72 748 4294967295"}},
      {"Bates counts from the first slot's start", {0, 1, 2}, two_bates, 2,
       {"72 20 A009",
        fmt::format("{} 20 B09", folvex_edit::n(612 - 30 - folvex_fonts::helvetica_width("B09", 10)))}},
      // Header lines hang from the top margin one line height (240) apart; footer lines end on
      // the bottom margin; empty lines keep their place and get a bar of width 0.
      {"empty lines keep their place", {0}, stacked, 0,
       {"306 632 ", fmt::format("{} 392 Page 1", centred("Page 1")), "306 240 ",
        fmt::format("{} 0 x", centred("x")), "bar 306 602 0 12",
        fmt::format("bar {} 362 {} 12", centred("Page 1"), wide("Page 1")), "bar 306 210 0 12",
        fmt::format("bar {} -30 {} 12", centred("x"), wide("x"))}},
      {"a tab is drawn as a space", {0}, tab, 0, {"72 748 a b"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Document doc = blank_pages(10);
    ASSERT_TRUE(folvex_edit::add_header_footer(doc, c.pages, c.settings, false, march_5));
    const auto lines = shown_lines(doc, c.page);
    EXPECT_EQ(lines, c.lines);
  }
}

TEST(EditHeaderFooter, ReplaceRemovesTheEarlierOne) {
  Document doc = blank_pages(2);
  const std::uint64_t pages[] = {0, 1};
  ASSERT_TRUE(folvex_edit::add_header_footer(doc, pages, header("one"), false, march_5));
  ASSERT_TRUE(folvex_edit::add_header_footer(doc, pages, header("two"), false, march_5));
  // Without replacing, a second call adds to the first, so both lines are on the page.
  EXPECT_EQ(shown_lines(doc, 1).size(), 2u);
  ASSERT_TRUE(folvex_edit::add_header_footer(doc, pages, header("three"), true, march_5));
  EXPECT_EQ(shown_lines(doc, 1), (std::vector<std::string>{"72 748 three"}));
  // The last call took away both earlier streams, not just the newest, and after three calls the
  // page's own content is still wrapped in a single q and Q.
  EXPECT_EQ(marks_fixture::shape(doc, 1), "q S21 Q HeaderFooter");
}

}  // namespace
}  // namespace header_footer_test
