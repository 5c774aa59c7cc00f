// The tagged headings: levels, texts from marked content and the element's entries, pages, and
// the walk's guards.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "folvex/a11y/headings.h"

namespace folvex_a11y::test {
namespace headings_test {

using headings::Heading;

// Builds a tagged document of two pages. The first page, object 3, has the given content; the
// second, object 5, shows "Second" under MCID 0, so a case picks its page through /Pg.
folvex_cos::document::Document with_tree(const std::string &kids, const std::string &content,
                                         const Objects &more = {}) {
  Objects objects = {{50, "<< /Type /StructTreeRoot /K " + kids + " >>"}};
  // The caller's objects come last, and among equal numbers the last one wins, so a test could
  // also replace the tree root.
  objects.insert(objects.end(), more.begin(), more.end());
  return build(tagged_catalog(), {{content}, {"/P <</MCID 0>> BDC BT /F1 9 Tf (Second) Tj ET EMC"}},
               objects);
}

// The parts of a heading that are compared as a whole. The element is left out and checked on its
// own where it matters.
struct Seen {
  std::string text;
  std::size_t page;
  unsigned level;
  bool operator==(const Seen &) const = default;
};

// Keeps the order in which the headings are returned, so a comparison with a list also checks that
// order.
std::vector<Seen> seen(const folvex_cos::document::Document &doc) {
  std::vector<Seen> out;
  for (const Heading &h : headings::headings(doc))
    out.push_back({h.text, h.page, h.level});
  return out;
}

TEST(Headings, LevelsTextsAndPages) {
  // MCID 0 has two strings with no move between them, so they join. In MCID 1 a Td moves down a
  // line, which reads as a space. In MCID 2 an adjustment of -250 reads as a space and -150 does
  // not, and the second TJ follows the first directly, giving "Big gapnogap". MCID 3 has runs of
  // spaces and a line break that shrink to single spaces.
  const std::string content = "BT /F1 12 Tf /H <</MCID 0>> BDC (Intro) Tj (duction) Tj EMC "
                              "/H <</MCID 1>> BDC (Intro) Tj 0 -14 Td (duction) Tj EMC "
                              "/H <</MCID 2>> BDC [(Big)-250(gap)] TJ [(no)-150(gap)] TJ EMC "
                              "/P <</MCID 3>> BDC (Spaced   out) Tj T* (  text) Tj EMC ET";
  struct Case {
    const char *name;
    std::string kids;
    std::vector<Seen> expected;
  };
  // A plain H gets its level from what encloses it: 2 inside a Sect in a Part, 1 at the top.
  // ActualText wins over the content unless it is blank. MCID 9 does not exist on the page, so Alt
  // is used there, and T serves the heading that has no kids at all. A heading for which no page
  // can be found is dropped.
  const std::vector<Case> cases = {
      {"two Tj under one MCID", "[<< /S /H1 /Pg 3 0 R /K 0 >>]", {{"Introduction", 0, 1}}},
      {"a Td between them", "[<< /S /H2 /Pg 3 0 R /K [1] >>]", {{"Intro duction", 0, 2}}},
      {"TJ adjustments", "[<< /S /H3 /Pg 3 0 R /K 2 >>]", {{"Big gapnogap", 0, 3}}},
      {"white space normalised", "[<< /S /H1 /Pg 3 0 R /K 3 >>]", {{"Spaced out text", 0, 1}}},
      {"H in a Sect in a Part, and at the top",
       "[<< /S /Part /K << /S /Sect /K << /S /H /Pg 3 0 R /K 0 >> >> >> "
       "<< /S /H /Pg 3 0 R /K 1 >>]",
       {{"Introduction", 0, 2}, {"Intro duction", 0, 1}}},
      {"blank ActualText gives way to content",
       "[<< /S /H1 /Pg 3 0 R /ActualText (  ) /K 0 >>]",
       {{"Introduction", 0, 1}}},
      {"ActualText first", "[<< /S /H1 /Pg 3 0 R /ActualText (Given) /K 0 >>]", {{"Given", 0, 1}}},
      {"then Alt, then T",
       "[<< /S /H1 /Pg 3 0 R /K 9 /Alt (Alt text) >> << /S /H1 /Pg 3 0 R /T (Title) >>]",
       {{"Alt text", 0, 1}, {"Title", 0, 1}}},
      {"page from a marked-content reference",
       "[<< /S /H4 /K << /Type /MCR /Pg 5 0 R /MCID 0 >> >>]",
       {{"Second", 1, 4}}},
      {"no page anywhere", "[<< /S /H1 /K 0 >>]", {}},
      {"H7 is not a heading", "[<< /S /H7 /Pg 3 0 R /K 0 >>]", {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(seen(with_tree(c.kids, content)), c.expected);
  }
}

TEST(Headings, CyclesAndSharedKidsEndTheWalk) {
  // The one piece of marked text on the first page. In the shared case the H1 takes it, and the
  // H2, left without text, does not appear in the list at all.
  const std::string content = "/P <</MCID 0>> BDC BT /F1 12 Tf (Top) Tj ET EMC";
  // The root's kid refers to itself; a heading found before stays.
  EXPECT_EQ(seen(with_tree("[<< /S /H1 /Pg 3 0 R /K 0 >> 51 0 R]", content,
                           {{51, "<< /S /Div /K [51 0 R] >>"}})),
            (std::vector<Seen>{{"Top", 0, 1}}));
  // Two headings share one referenced kid: the second finds its marks already taken.
  EXPECT_EQ(seen(with_tree("[<< /S /H1 /Pg 3 0 R /K 52 0 R >> << /S /H2 /Pg 3 0 R /K 52 0 R >>]",
                           content, {{52, "<< /S /Span /K 0 >>"}})),
            (std::vector<Seen>{{"Top", 0, 1}}));
  // Without a structure tree there are none.
  EXPECT_TRUE(headings::headings(build("", {{content}})).empty());
}

TEST(Headings, LongTextIsCutAtTwoHundredFiftySixCharacters) {
  std::string actual = "\xFE\xFF";
  // The two bytes before this are the UTF-16 big-endian byte order mark. Each character is 00 E9,
  // and the length 2 must be given because the literal begins with a null byte.
  for (int i = 0; i < 300; ++i)
    actual += std::string("\x00\xE9", 2); // é
  std::string hex;
  // The loop variable is unsigned so that bytes from 80 up, such as FE, format as two hex digits
  // and not as negative numbers.
  for (const unsigned char ch : actual)
    hex += fmt::format("{:02X}", ch);
  const auto found =
      headings::headings(with_tree("[<< /S /H1 /Pg 3 0 R /ActualText <" + hex + "> >>]", ""));
  ASSERT_EQ(found.size(), 1u);
  // The limit counts characters, not bytes: 300 are given, 256 stay, and each takes two bytes in
  // UTF-8. A cut at 256 bytes would leave half as many.
  EXPECT_EQ(found[0].text.size(), 512u); // 256 two-byte characters
  // This heading is a dictionary written in place in the tree, and its element is empty.
  EXPECT_FALSE(found[0].element);
}

TEST(Headings, TheTaggedReportGivesTheHeadingsPdftotextShows) {
  if (!folvex_testing::require_tool("pdftotext"))
    return;
  const auto file = tagged_report();
  const auto doc = open_text(file);
  // Pages count from 0 here, so "Results" with page 1 is on the second page.
  const std::vector<Seen> expected = {{"Annual Report", 0, 1},
                                      {"Introduction", 0, 2},
                                      {"Results", 1, 2},
                                      {"Details", 1, 3},
                                      {"Summary", 2, 2}};
  EXPECT_EQ(seen(doc), expected);
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "report.pdf", file);
  for (const Seen &h : expected) {
    // pdftotext counts pages from 1, hence the added one.
    const auto page = std::to_string(h.page + 1);
    const auto text = folvex_testing::run_tool(
        {"pdftotext", "-f", page, "-l", page, (dir / "report.pdf").string(), "-"});
    // The line break after the text requires the heading to end its line, so a mention in the
    // middle of a paragraph does not satisfy the check.
    EXPECT_NE(text.output.find(h.text + "\n"), std::string::npos) << h.text;
  }
  for (const Heading &h : headings::headings(doc))
    EXPECT_TRUE(h.element) << h.text;
}

} // namespace headings_test
} // namespace folvex_a11y::test
