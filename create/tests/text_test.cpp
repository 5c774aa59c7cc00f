// New documents from plain text: page breaks by line count and form feeds, the layout numbers,
// escaping and the Turkish letters, read back with pdftotext.
#include <gtest/gtest.h>

#include <cmath>

#include "create_support.h"
#include "folvex/model/pages.h"

namespace text_test {

using namespace create_support;

// Each page's content stream, decoded.
std::vector<std::string> page_contents(const folvex_cos::document::Document &doc) {
  std::vector<std::string> out;
  for (const auto &page : folvex_model::pages::pages(doc)) {
    const auto ref = page.dict.reference("Contents");
    // A page without /Contents still adds an empty string, so that index i of the result stays
    // page i.
    if (!ref) {
      out.emplace_back();
      continue;
    }
    const auto s = doc.get(ref->num);
    auto data = s->as_stream()->decoded_within(1 << 20);
    // A stream that does not decode also becomes an empty string, which shows up in the tests as a
    // page with no lines.
    out.emplace_back(data ? std::string(data->begin(), data->end()) : std::string());
  }
  return out;
}

// Counts the operators that show one line and move to the next, so an empty line counts too.
std::size_t lines_shown(const std::string &content) {
  std::size_t n = 0;
  // The search resumes one byte after the last match: in "(a) Tj T*\n(b) Tj T*\n" it finds 3, then
  // 13, then nothing, which gives 2.
  for (std::size_t at = 0; (at = content.find(" Tj T*\n", at)) != std::string::npos; ++at) ++n;
  return n;
}

// The defaults are a US Letter page in points and 11-point text, the setting the expected numbers
// below are worked out for.
folvex_cos::document::Document letter(std::string_view text, double size = 11, double w = 612,
                                      double h = 792) {
  auto doc = folvex_create::from_text("t", text, w, h, size);
  EXPECT_TRUE(doc);
  return std::move(*doc);
}

// At 11 points the first baseline is at 709 and lines are 13.75 apart, so the 47th sits at 709 -
// 46 * 13.75 = 76.5. A 48th would fall to 62.75, under a 72-point bottom margin, hence 47 + 47 + 6
// for a hundred lines. Each form feed starts a page even when nothing follows it, and such a page
// shows one empty line. CR LF is one line break, not two.
TEST(FromText, PagesBreakByLineCountAndFormFeeds) {
  std::string hundred;
  for (int i = 1; i <= 100; ++i) hundred += "line " + std::to_string(i) + "\n";
  // Leaves 100 lines with 99 newlines between them, so that the counts do not depend on how a
  // final newline is treated.
  hundred.pop_back();
  struct Case {
    std::string name, text;
    std::vector<std::size_t> lines;
  } cases[] = {
      {"empty", "", {1}},
      {"hundred lines", hundred, {47, 47, 6}},
      {"form feed between", "a\fb", {1, 1}},
      {"final form feed", "a\f", {1, 1}},
      {"two form feeds", "a\f\fb", {1, 1, 1}},
      {"CR LF and lone CR", "a\r\nb\rc", {3}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto contents = page_contents(letter(c.text));
    std::vector<std::size_t> got;
    for (const auto &content : contents) got.push_back(lines_shown(content));
    // Comparing whole vectors checks the number of pages as well as the lines on each.
    EXPECT_EQ(got, c.lines);
  }
  // Empty text still writes one empty string, rather than a page with no text operators.
  EXPECT_NE(page_contents(letter(""))[0].find("() Tj T*"), std::string::npos);
}

// The line spacing is 1.25 times the size and the first baseline is the height less 72 less the
// size: for 10.5 that is 13.125 and 792 - 72 - 10.5 = 709.5. Sizes are held between 4 and 72, so 2
// becomes 4 and 100 becomes 72. Zero, negative and NaN sizes are replaced by 11 instead of being
// raised to 4.
TEST(FromText, LayoutNumbersFollowSizeAndPage) {
  struct Case {
    double size, width, height;
    std::string head;
  } cases[] = {
      {11, 612, 792, "BT /F1 11 Tf 13.750 TL 72 709.000 Td\n"},
      {10.5, 612, 792, "BT /F1 10.5 Tf 13.125 TL 72 709.500 Td\n"},
      {2, 612, 792, "BT /F1 4 Tf 5.000 TL 72 716.000 Td\n"},
      {100, 612, 792, "BT /F1 72 Tf 90.000 TL 72 648.000 Td\n"},
      {0, 612, 792, "BT /F1 11 Tf 13.750 TL 72 709.000 Td\n"},
      {-5, 612, 792, "BT /F1 11 Tf 13.750 TL 72 709.000 Td\n"},
      {std::nan(""), 612, 792, "BT /F1 11 Tf 13.750 TL 72 709.000 Td\n"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.size);
    EXPECT_TRUE(page_contents(letter("x", c.size, c.width, c.height))[0].starts_with(c.head));
  }
  // A page 150 points high holds one line a page; 100 points wide wraps at 36 points.
  EXPECT_EQ(page_contents(letter("a\nb\nc", 11, 612, 150)).size(), 3u);
  const auto narrow = page_contents(letter("aaa bbb ccc ddd", 11, 100, 792))[0];
  // Four lines for four words: no two of them fit side by side in the narrow column.
  EXPECT_EQ(lines_shown(narrow), 4u) << narrow;
}

// Parentheses and backslashes delimit or escape in a PDF string, so each gets a backslash. The
// Greek alpha becomes a question mark. The tab becomes four spaces whatever its column: seven
// characters precede it here, so a tab stop at column 8 would have given one.
TEST(FromText, EscapesAndUnknownCharacters) {
  const auto content = page_contents(letter("(a) \\ \xCE\xB1\tz"))[0];
  EXPECT_NE(content.find("(\\(a\\) \\\\ ?    z) Tj T*"), std::string::npos) << content;
}

TEST(FromText, PdftotextGivesTheLinesBackWithTurkishLetters) {
  if (!folvex_testing::require_tool("pdftotext")) return;
  folvex_testing::TempDir dir;
  const std::string turkish = "\xC4\x9F\xC4\x9E\xC5\x9F\xC5\x9E\xC4\xB1\xC4\xB0";  // ğĞşŞıİ
  const std::string text = "First line\nSecond (line)\n" + turkish + " caf\xC3\xA9";
  auto doc = folvex_create::from_text("Notes", text, 612, 792, 11);
  ASSERT_TRUE(doc);
  const auto pdf = write_pdf(*doc, dir / "t.pdf");
  EXPECT_EQ(qpdf_check(pdf), "");
  // The last argument "-" sends the extracted text to standard output, where it is captured.
  const auto out = run_tool({"pdftotext", "-layout", pdf, "-"}).output;
  EXPECT_NE(out.find("First line"), std::string::npos) << out;
  EXPECT_NE(out.find("Second (line)"), std::string::npos) << out;
  EXPECT_NE(out.find(turkish + " caf\xC3\xA9"), std::string::npos) << out;
  const auto info = run_tool({"pdfinfo", pdf}).output;
  // "Notes" is the title handed to from_text above.
  EXPECT_NE(info.find("Notes"), std::string::npos);
  EXPECT_NE(info.find("Folvex"), std::string::npos);
}

TEST(FromText, WindowsTurkishFileComesBackAsItsLetters) {
  if (!folvex_testing::require_tool("pdftotext")) return;
  folvex_testing::TempDir dir;
  // The literals are split because a hex escape takes in every hex digit after it, and the "e" of
  // "ehir" is one.
  const std::string bytes = "k\xFDz \xFE" "ehir \xD0";  // kız şehir Ğ in Windows-1254
  // 0xFD, 0xFE and 0xD0 are ı, ş and Ğ in Windows-1254 but ý, þ and Ð in Windows-1252, so a wrong
  // choice of code page here would show in the extracted text.
  const auto text = folvex_create::decode_text(
      std::span(reinterpret_cast<const std::uint8_t *>(bytes.data()), bytes.size()));
  auto doc = folvex_create::from_text("tr", text, 612, 792, 11);
  ASSERT_TRUE(doc);
  const auto out = run_tool({"pdftotext", write_pdf(*doc, dir / "t.pdf"), "-"}).output;
  EXPECT_NE(out.find("k\xC4\xB1z \xC5\x9F" "ehir \xC4\x9E"), std::string::npos) << out;
}

// The limits are inclusive: 10'000 pages and sides of 3 and 14'400 points pass. Each failing case
// breaks just one limit. NaN has its own case because it compares false with both bounds, so a
// test for "too small or too large" alone would let it through.
TEST(Blank, CountAndSizeLimits) {
  EXPECT_TRUE(folvex_create::blank(10'000, 3, 3));
  EXPECT_TRUE(folvex_create::blank(1, 14'400, 14'400));
  for (const auto &[count, w, h] : {std::tuple{0u, 612.0, 792.0}, std::tuple{10'001u, 612.0, 792.0},
                                    std::tuple{1u, 2.9, 792.0}, std::tuple{1u, 612.0, 14'400.5},
                                    std::tuple{1u, std::nan(""), 792.0}}) {
    auto doc = folvex_create::blank(count, w, h);
    // Stops the test when a document was made, since error() may only be called on a result that
    // holds an error.
    ASSERT_FALSE(doc);
    EXPECT_EQ(doc.error().text(), "invalid page size or count");
  }
  auto three = folvex_create::blank(3, 200, 100);
  ASSERT_TRUE(three);
  // Follows the trailer's /Root to the catalog and its /Pages to the root of the page tree, whose
  // /Count is the number of pages.
  const auto tree = three->get(three->get(three->trailer.reference("Root")->num)
                                   ->as_dict()->reference("Pages")->num);
  EXPECT_EQ(tree->as_dict()->int_value("Count"), 3);
}

} // namespace text_test
