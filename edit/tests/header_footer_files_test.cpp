// A numbered header and a Bates footer on every page of a long ghostscript-made file, saved and
// checked by qpdf, pdftotext and mutool; a header on a turned page reads upright.
#include <gtest/gtest.h>

#include <cstring>
#include <numeric>

#include <fmt/ranges.h>

#include "folvex/cos/writer.h"
#include "folvex/edit/marks.h"
#include "marks_fixture.h"

namespace header_footer_files_test {
namespace {

using folvex_cos::document::Document;

Document opened(const std::filesystem::path& path) {
  auto doc = Document::open_with_stream_limit(
      std::make_shared<const folvex_cos::bytes::Buffer>(folvex_testing::read_file(path)),
      std::nullopt, folvex_cos::document::max_stream_limit);
  EXPECT_TRUE(doc);
  return doc ? std::move(*doc) : Document::new_empty();
}

std::filesystem::path saved_incrementally(const Document& doc, const std::filesystem::path& to) {
  auto bytes = folvex_cos::writer::write_incremental(doc, folvex_cos::writer::WriteOptions{});
  EXPECT_TRUE(bytes);
  if (bytes) folvex_testing::write_file(to, *bytes);
  return to;
}

std::vector<std::string> text_lines(const std::filesystem::path& pdf, int page) {
  const auto out = folvex_testing::run_tool({"pdftotext", "-layout", "-f", std::to_string(page),
                                             "-l", std::to_string(page), pdf.string(), "-"})
                       .output;
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t at; (at = out.find('\n', start)) != std::string::npos; start = at + 1) {
    std::string line = out.substr(start, at - start);
    const auto first = line.find_first_not_of(" \f");
    if (first == std::string::npos) continue;
    line = line.substr(first);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

std::size_t count_of(const std::string& text, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
  return n;
}

TEST(EditHeaderFooterFiles, NumberedHeaderAndBatesFooterOnEveryPage) {
  for (const char* tool : {"gs", "qpdf", "pdftotext", "mutool"})
    if (!folvex_testing::require_tool(tool)) return;
  folvex_testing::TempDir dir;
  const auto original = dir / "text1500.pdf";
  folvex_testing::run_tool({"gs", "-q", "-dNOPAUSE", "-dBATCH", "-sDEVICE=pdfwrite",
                            "-sOutputFile=" + original.string(),
                            (folvex_testing::shared_dir() / "bench" / "text1500.ps").string()});
  Document doc = opened(original);
  const std::size_t count = folvex_model::pages::pages(doc).size();
  ASSERT_EQ(count, 1500u);
  std::vector<std::uint64_t> pages(count);
  std::iota(pages.begin(), pages.end(), 0);
  folvex_edit::HeaderFooter hf;
  hf.header_center = "Page <<1>> of <<n>>";
  hf.footer_right = "<<Bates Number#6#1##>>";
  hf.size = 10;
  hf.margin_bottom = 20;  // the page's own last line stands on 40
  ASSERT_TRUE(folvex_edit::add_header_footer(doc, pages, hf, false, {2024, 3, 5}));
  const auto marked = saved_incrementally(doc, dir / "marked.pdf");
  marks_fixture::expect_qpdf_clean(marked);

  // Page 3: the header and footer, and the page's own lines unchanged and in order between them.
  const auto before = text_lines(original, 3);
  const auto after = text_lines(marked, 3);
  ASSERT_EQ(after.size(), before.size() + 2) << fmt::format("{}", fmt::join(after, "\n"));
  EXPECT_EQ(after.front(), "Page 3 of 1500");
  EXPECT_EQ(after.back(), "000003");
  EXPECT_EQ(std::vector<std::string>(after.begin() + 1, after.end() - 1), before);

  // One header/footer stream a page and one wrap pair.
  const auto json = folvex_testing::run_tool({"qpdf", "--json=2", marked.string()}).output;
  EXPECT_EQ(count_of(json, "\"/QvMark\": \"/HeaderFooter\""), 1500u);
  EXPECT_EQ(count_of(json, "\"/QvMark\": \"/Wrap\""), 3000u);

  // The pictures differ only in the two margin bands.
  const auto was = marks_fixture::rendered(original, 3, dir);
  const auto now = marks_fixture::rendered(marked, 3, dir);
  ASSERT_EQ(was.width, now.width);
  ASSERT_EQ(was.height, now.height);
  ASSERT_GT(was.height, 100);
  int changed_top = 0, changed_bottom = 0, changed_middle = 0;
  for (int y = 0; y < was.height; ++y)
    for (int x = 0; x < was.width; ++x)
      if (std::memcmp(was.at(x, y), now.at(x, y), 3) != 0) {
        // The header's line hangs 36 below the top; the page's own text starts 75 below it and
        // ends 38 above the bottom, where the footer's line (on 20) does not reach.
        if (y < 60) ++changed_top;
        else if (y > was.height - 30) ++changed_bottom;
        else ++changed_middle;
      }
  EXPECT_GT(changed_top, 0);
  EXPECT_GT(changed_bottom, 0);
  EXPECT_EQ(changed_middle, 0);
}

TEST(EditHeaderFooterFiles, HeaderReadsUprightOnATurnedPage) {
  for (const char* tool : {"pdftotext", "mutool"})
    if (!folvex_testing::require_tool(tool)) return;
  folvex_testing::TempDir dir;
  Document doc = opened(folvex_testing::corpus_dir() / "qpdf" / "minimal-rotated.pdf");
  folvex_edit::HeaderFooter hf;
  hf.header_left = "HEADER";
  hf.size = 20;
  hf.margin_top = 10;
  hf.margin_left = 10;
  const std::uint64_t pages[] = {0};
  ASSERT_TRUE(folvex_edit::add_header_footer(doc, pages, hf, false, {2024, 3, 5}));
  const auto marked = saved_incrementally(doc, dir / "rotated.pdf");
  const auto lines = text_lines(marked, 1);
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(lines.front().substr(0, 6), "HEADER");  // upright: read as text, first on the page
  // Dark pixels of the header sit in the top left corner of the page as shown, none in the
  // bottom band where an unturned header would land.
  const auto picture = marks_fixture::rendered(marked, 1, dir);
  ASSERT_EQ(picture.height, 792);
  int top_left = 0, bottom = 0;
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x)
      if (picture.at(x, y)[0] < 128) {
        if (y < 10 + 24 && x < 100) ++top_left;
        if (y > 792 - 40) ++bottom;
      }
  EXPECT_GT(top_left, 20);
  EXPECT_EQ(bottom, 0);
}

}  // namespace
}  // namespace header_footer_files_test
