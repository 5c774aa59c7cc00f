// The office export of a report a word processor made: LibreOffice writes the PDF from an
// OpenDocument file, and reads the exported DOCX, RTF and HTML back as text, which must hold the
// words in the order pdftotext -layout reads them: the table row by row, every cell in its row,
// styled words inside their sentences.
#include <gtest/gtest.h>

#include <regex>
#include <sstream>

#include "folvex/engine/data_exchange.h"
#include "folvex/engine/session.h"
#include "folvex/testing/testing.h"

namespace office_reading_order_test {

using folvex_engine::OfficeFormat;
using folvex_testing::TempDir;

std::vector<std::string> words_of(std::string_view text) {
  std::istringstream in{std::string(text)};
  std::vector<std::string> out;
  for (std::string w; in >> w;)
    out.push_back(w);
  return out;
}

std::string joined(const std::vector<std::string> &words) {
  std::string out;
  for (const auto &w : words)
    out += w + ' ';
  return out;
}

// The report as LibreOffice sets it, written into the folder; empty when a tool failed.
std::filesystem::path make_report(const TempDir &dir) {
  const auto odt = dir / "report.odt";
  const auto made = folvex_testing::run_tool(
      {"/usr/bin/python3", std::string(FOLVEX_ENGINE_TESTS_DIR) + "/odt_report.py", odt.string()},
      true);
  EXPECT_EQ(made.exit_code, 0) << made.output;
  EXPECT_EQ(folvex_testing::office_convert({odt}, "pdf", dir.path(), dir / "profile"), "");
  return dir / "report.pdf";
}

std::string exported(const folvex_engine::Document &record, OfficeFormat format) {
  const auto out = folvex_engine::export_office(record, format);
  EXPECT_TRUE(out) << (out ? "" : out.error().message());
  return out ? std::string((*out)->begin(), (*out)->end()) : std::string();
}

TEST(OfficeReadingOrder, LibreOfficeReadsTheExportsInTheOrderOfTheLaidOutPage) {
  for (const char *tool : {"soffice", "pdftotext", "unzip"})
    if (!folvex_testing::require_tool(tool))
      return;
  TempDir dir;
  const auto pdf = make_report(dir);
  ASSERT_TRUE(std::filesystem::exists(pdf));
  folvex_engine::Session session;
  const auto id = session.open("report.pdf", std::nullopt,
                               std::make_shared<const folvex_cos::bytes::Buffer>(
                                   folvex_testing::read_file(pdf)),
                               std::nullopt);
  ASSERT_TRUE(id);
  const auto &record = *session.find(*id);
  const auto docx = dir / "out.docx", rtf = dir / "out_rtf.rtf", html = dir / "out_html.html";
  folvex_testing::write_file(docx, exported(record, OfficeFormat::Docx));
  folvex_testing::write_file(rtf, exported(record, OfficeFormat::Rtf));
  folvex_testing::write_file(html, exported(record, OfficeFormat::Html));

  const auto expected =
      words_of(folvex_testing::run_tool({"pdftotext", "-layout", pdf.string(), "-"}).output);
  ASSERT_GT(expected.size(), 80u);
  const auto back = dir / "back";
  std::filesystem::create_directories(back);
  ASSERT_EQ(folvex_testing::office_convert({docx, rtf, html}, "txt:Text (encoded):UTF8", back,
                                           dir / "profile"),
            "");
  for (const char *name : {"out.txt", "out_rtf.txt", "out_html.txt"}) {
    SCOPED_TRACE(name);
    const auto bytes = folvex_testing::read_file(back / name);
    std::string text(bytes.begin(), bytes.end());
    if (text.starts_with("\xEF\xBB\xBF"))
      text.erase(0, 3);
    EXPECT_EQ(joined(words_of(text)), joined(expected));
  }

  // In the DOCX itself: one table of five rows, the header's last cell wide enough for
  // "Change" in its margins, the paragraph with the italic word one paragraph, and the line that
  // starts with a bold run no heading.
  const std::string xml =
      folvex_testing::run_tool({"unzip", "-p", docx.string(), "word/document.xml"}).output;
  std::size_t tables = 0, rows = 0;
  for (std::size_t at = 0; (at = xml.find("<w:tbl>", at)) != std::string::npos; ++at)
    ++tables;
  for (std::size_t at = 0; (at = xml.find("<w:tr>", at)) != std::string::npos; ++at)
    ++rows;
  EXPECT_EQ(tables, 1u);
  EXPECT_EQ(rows, 5u);
  std::string grid = xml.substr(xml.find("<w:tblGrid>"));
  grid = grid.substr(0, grid.find("</w:tblGrid>"));
  std::vector<long> widths;
  const std::regex width("w:w=\"([0-9]+)\"");
  for (std::sregex_iterator it(grid.begin(), grid.end(), width), end;
       it != end; ++it)
    widths.push_back(std::stol((*it)[1]));
  ASSERT_EQ(widths.size(), 4u);
  // "Change" in 11-point bold takes about 38 points, a cell's margins 10.8 more.
  EXPECT_GT(widths.back(), 50 * 20);
  const auto paragraph_of = [&](std::string_view word) {
    const std::size_t at = xml.find(word);
    const std::size_t open = xml.rfind("<w:p>", at), styled = xml.rfind("<w:p ", at);
    const std::size_t start = open == std::string::npos ? styled
                              : styled == std::string::npos ? open
                                                            : std::max(open, styled);
    return xml.substr(start, xml.find("</w:p>", at) - start);
  };
  const std::string italic = paragraph_of("provisional");
  EXPECT_NE(italic.find("figures below"), std::string::npos) << italic;
  EXPECT_NE(italic.find("later this year"), std::string::npos) << italic;
  EXPECT_NE(italic.find("<w:i/>"), std::string::npos) << italic;
  const std::string bold = paragraph_of("Important:");
  EXPECT_EQ(bold.find("Heading"), std::string::npos) << bold;
  EXPECT_NE(bold.find("West region grew"), std::string::npos) << bold;
}

} // namespace office_reading_order_test
