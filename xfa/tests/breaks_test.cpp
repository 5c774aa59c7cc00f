// Dynamic forms whose pages come from fixed-height subforms and odd or even page breaks, laid
// out and read back page by page by pdftotext.
#include <gtest/gtest.h>

#include <fmt/format.h>

#include "xfa_fixture.h"

namespace xfa_breaks_tests {

namespace fx = xfa_fixture;
using folvex_testing::run_tool;

using fx::laid_out;

// The words pdftotext reads on each page, joined by single spaces.
std::vector<std::string> page_texts(const std::filesystem::path &pdf, std::size_t pages) {
  std::vector<std::string> out;
  for (std::size_t p = 1; p <= pages; ++p) {
    const auto text = run_tool({"pdftotext", "-f", std::to_string(p), "-l", std::to_string(p),
                                pdf.string(), "-"}).output;
    std::string joined;
    for (std::size_t at = 0; at < text.size();) {
      const auto start = text.find_first_not_of(" \n\f\t", at);
      if (start == std::string::npos)
        break;
      const auto end = std::min(text.find_first_of(" \n\f\t", start), text.size());
      joined += (joined.empty() ? "" : " ") + text.substr(start, end - start);
      at = end;
    }
    out.push_back(joined);
  }
  return out;
}

std::string words(std::string_view name, std::string_view text, std::string_view extra = "") {
  return fmt::format("<subform name=\"{}\" layout=\"tb\">{}<draw w=\"200\" h=\"20\"><value>"
                     "<text>{}</text></value></draw></subform>",
                     name, extra, text);
}

TEST(XfaBreaks, EmptySubformsOfAFixedOrMinimumHeightTakeTheirSpace) {
  for (const char *tool : {"qpdf", "pdftotext"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  folvex_testing::TempDir dir;
  // Two empty subforms 500 points tall between two texts: the second does not fit below the
  // first in the 720-point content area, so the last text is on page 2.
  for (const std::string gap : {"<subform name=\"g\" h=\"500\"/>",
                                "<subform name=\"g\" layout=\"tb\" h=\"500pt\"/>",
                                "<subform name=\"g\" layout=\"tb\" minH=\"500\"/>",
                                "<subform name=\"g\" layout=\"tb\" minH=\"500\">"
                                "<margin topInset=\"10\"/></subform>"}) {
    SCOPED_TRACE(gap);
    folvex_xfa::Report report;
    const auto pdf = laid_out(dir, "gaps", words("a", "one") + gap + gap + words("b", "two"), report);
    ASSERT_EQ(report.pages, 2u);
    EXPECT_EQ(page_texts(pdf, 2), (std::vector<std::string>{"one", "two"}));
  }
}

TEST(XfaBreaks, OddAndEvenPageBreaksAddTheBlankPagesBetween) {
  for (const char *tool : {"qpdf", "pdftotext"})
    ASSERT_TRUE(folvex_testing::require_tool(tool));
  folvex_testing::TempDir dir;
  folvex_xfa::Report report;
  const std::string gap = "<subform name=\"g\" layout=\"tb\" minH=\"500\"/>";
  const std::string body = words("a", "one") + gap + gap + words("b", "two") +
                           // page 2 holds content: on to page 3, odd already
                           words("c", "three", "<break before=\"pageOdd\"/>") +
                           // on to page 4, even, so on to page 5
                           words("d", "four", "<break before=\"pageOdd\"/>") +
                           words("e", "five", "<break before=\"pageEven\"/>") +
                           // after it, the next odd page
                           words("f", "six", "<break after=\"pageOdd\"/>") + words("g", "seven");
  const auto pdf = laid_out(dir, "parity", body, report);
  ASSERT_EQ(report.pages, 7u);
  EXPECT_EQ(page_texts(pdf, 7),
            (std::vector<std::string>{"one", "two", "three", "", "four", "five six", "seven"}));
  EXPECT_NE(run_tool({"pdfinfo", pdf.string()}).output.find("Pages:           7"), std::string::npos);
}

}  // namespace xfa_breaks_tests
