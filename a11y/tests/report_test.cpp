// The HTML report: its summary, its tables by category, escaping, and what HTML checkers say.
#include <gtest/gtest.h>

#include "fixtures.h"
#include "folvex/a11y/report.h"

namespace folvex_a11y::test {
namespace report_test {

// Counts the places where the piece starts. The search moves on by one character, so overlapping
// matches count too: "aa" is found twice in "aaa".
std::size_t count_of(const std::string &text, std::string_view piece) {
  std::size_t n = 0;
  for (auto at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
    ++n;
  return n;
}

TEST(Report, EscapesDocumentTextsAndKeepsApostrophes) {
  // The ampersands of the replacements must not be escaped again: "<" has to become "&lt;" and not
  // "&amp;lt;". The apostrophe stays as it is.
  EXPECT_EQ(report::esc("a&b<c>\"d\" it's"), "a&amp;b&lt;c&gt;&quot;d&quot; it's");
  // Results can be written by hand because the report is made from them alone, without a document.
  // One failed rule with one finding is enough to reach each text that needs escaping.
  const std::vector<RuleResult> results = {
      {{{0, "Field \"a&b\" on page 1 has no description (tooltip)"}},
       Status::Failed,
       Rule::FieldDescriptions}};
  const auto page = report::report_html(results, "R&D <draft>.pdf", "2026-12-30");
  EXPECT_NE(page.find("<p>Filename: <b>R&amp;D &lt;draft&gt;.pdf</b><br>Report created: "
                      "2026-12-30</p>\n"),
            std::string::npos);
  EXPECT_NE(page.find("<li>Field &quot;a&amp;b&quot; on page 1 has no description "
                      "(tooltip)</li>"),
            std::string::npos);
  EXPECT_NE(page.find("The checker found problems which may prevent the document from being "
                      "fully accessible."),
            std::string::npos);
  // The findings follow the rule's description as a list inside the same table cell, and the
  // status serves both as the cell's class and as its text.
  EXPECT_NE(page.find("<tr><td>Field descriptions</td><td class=\"Failed\">Failed</td><td>All "
                      "form fields have description<ul>"),
            std::string::npos);
}

TEST(Report, EmptyResultsListFourZeroCountsAndSevenEmptyTables) {
  // With no results at all, the report must still show its full frame, with the four counts at
  // zero.
  const auto page = report::report_html({}, "a.pdf", "2026-01-02");
  EXPECT_NE(page.find("<p>The checker found no problems in this document.</p>\n<ul>\n"
                      "<li>Needs manual check: 0</li>\n<li>Skipped: 0</li>\n<li>Passed: 0</li>\n"
                      "<li>Failed: 0</li>\n</ul>\n"),
            std::string::npos);
  // The piece runs from the header row straight to the closing table tag, so a table with even one
  // rule row would not match. Seven matches therefore mean seven empty tables.
  EXPECT_EQ(count_of(page, "<table><tr><th>Rule Name</th><th>Status</th><th>Description</th>"
                           "</tr>\n</table>\n"),
            7u);
  EXPECT_TRUE(page.starts_with("<!doctype html>\n<html lang=\"en\"><head><meta charset=\"utf-8\">"
                               "<title>Accessibility Report</title>\n<style>\n"));
  EXPECT_TRUE(page.ends_with("</table>\n</body></html>\n"));
}

TEST(Report, AFullCheckPassesTheHtmlCheckers) {
  // Both tools are needed; if either is missing, the test ends here without checking anything.
  if (!folvex_testing::require_tool("xmllint") || !folvex_testing::require_tool("tidy"))
    return;
  // A real check (with 201 findings for one rule) and names that need escaping.
  std::string annots;
  Objects objects;
  // The links take the numbers 200 to 429, clear of the objects that build() makes itself. None of
  // them is part of a structure tree, so each gives one finding.
  for (std::uint32_t i = 0; i < 230; ++i) {
    objects.emplace_back(200 + i, "<< /Type /Annot /Subtype /Link /Rect [0 0 1 1] >>");
    annots += fmt::format("{} 0 R ", 200 + i);
  }
  const auto doc = build("", {{"(a) Tj", "/Annots [" + annots + "]"}}, objects);
  const auto results = check(doc, Options::default_options());
  const auto page = report::report_html(results, "Q&A \"<1>\".pdf", "2026-12-30");
  // Of the 230 findings the first 200 are listed, and the remaining 30 are summed up in one
  // closing line.
  EXPECT_EQ(count_of(page, "<li>Link annotation on page 1 isn't tagged</li>"), 200u);
  EXPECT_EQ(count_of(page, "<li>\u2026 and 30 more</li>"), 1u);
  // The one skipped rule is color contrast, as the row looked for next shows.
  EXPECT_NE(page.find("<li>Needs manual check: 5</li>\n<li>Skipped: 1</li>\n"), std::string::npos);
  EXPECT_NE(page.find("<td class=\"Skipped\">Skipped</td><td>Document has appropriate color "
                      "contrast</td>"),
            std::string::npos);
  folvex_testing::TempDir dir;
  folvex_testing::write_file(dir / "report.html", page);
  const auto lint = folvex_testing::run_tool(
      {"xmllint", "--html", "--noout", (dir / "report.html").string()}, true);
  EXPECT_EQ(lint.exit_code, 0) << lint.output;
  // An exit code of 0 does not rule out messages, so the output must be empty as well.
  EXPECT_EQ(lint.output, "");
  // tidy reports errors with status 2; warnings (1) are allowed.
  const auto tidy =
      folvex_testing::run_tool({"tidy", "-q", "-e", (dir / "report.html").string()}, true);
  EXPECT_LT(tidy.exit_code, 2) << tidy.output;
  // A negative code would slip through the check for less than 2, so the lower bound is tested
  // too.
  EXPECT_GE(tidy.exit_code, 0);
  // Read back as HTML, the header holds the file name as given.
  const auto text = folvex_testing::run_tool(
      {"xmllint", "--html", "--xpath", "string(//p[1]/b)", (dir / "report.html").string()}, true);
  // The parser undoes the escaping, so the name comes back with its plain ampersand, quotes and
  // angle brackets; the line break at the end comes from xmllint.
  EXPECT_EQ(text.output, "Q&A \"<1>\".pdf\n");
}

} // namespace report_test
} // namespace folvex_a11y::test
