// The content interpreter on a page that Ghostscript wrote (an embedded font subset with its
// widths): the covered word is gone for pdftotext, every other word keeps its box, and qpdf finds
// the saved file sound.
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "folvex/cos/document.h"
#include "folvex/cos/writer.h"
#include "folvex/model/pages.h"
#include "folvex/redact/interp.h"
#include "folvex/testing/testing.h"

namespace folvex_redact::real_file_test {
namespace {

using folvex_cos::document::Document;
using folvex_cos::object::Object;
using folvex_cos::object::Stream;

// The member order matters: words() fills this by aggregate initialisation, text first and then
// the four numbers.
struct Word {
  std::string text;
  double x0, y0, x1, y1; // pdftotext's box: y downwards from the top of the page
};

std::vector<Word> words(const std::filesystem::path &pdf) {
  const auto out = folvex_testing::run_tool({"pdftotext", "-bbox", pdf.string(), "-"});
  // EXPECT rather than ASSERT, because a fatal assertion can't return from a function with a
  // result; after a failure the output is still parsed.
  EXPECT_EQ(out.exit_code, 0);
  std::vector<Word> found;
  // Groups 1 to 4 are xMin, yMin, xMax and yMax, and group 5 is the text, which therefore comes
  // first when a Word is built. Being static, the expression is compiled once.
  static const std::regex word(R"re(<word xMin="([-0-9.]+)" yMin="([-0-9.]+)" xMax="([-0-9.]+)")re"
                               R"re( yMax="([-0-9.]+)">([^<]*)</word>)re");
  for (auto it = std::sregex_iterator(out.output.begin(), out.output.end(), word);
       it != std::sregex_iterator(); ++it) {
    const auto &m = *it;
    found.push_back({m[5], std::stod(m[1]), std::stod(m[2]), std::stod(m[3]), std::stod(m[4])});
  }
  return found;
}

TEST(InterpRealFile, AGhostscriptPageLosesOnlyTheWordUnderTheMark) {
  if (!folvex_testing::require_tool("gs") || !folvex_testing::require_tool("pdftotext") ||
      !folvex_testing::require_tool("qpdf"))
    return;
  // The process id in the name keeps test processes running at the same time out of each other's
  // files.
  const auto dir =
      std::filesystem::temp_directory_path() / ("redact-real-" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  folvex_testing::write_file(dir / "page.ps", R"ps(%!PS
<< /PageSize [612 792] >> setpagedevice
/NimbusSans-Regular findfont 20 scalefont setfont
72 700 moveto (Secret words here) show
72 650 moveto (Public line) show
0.5 setgray 72 500 200 100 rectfill
showpage
)ps");
  const auto made = folvex_testing::run_tool(
      {"gs", "-q", "-dNOPAUSE", "-dBATCH", "-dSAFER", "-sDEVICE=pdfwrite",
       "-sOutputFile=" + (dir / "before.pdf").string(), (dir / "page.ps").string()});
  ASSERT_EQ(made.exit_code, 0);
  const auto before = words(dir / "before.pdf");
  // Three words on the first line and two on the second; the checks at the end rely on this order,
  // with "Secret" first.
  ASSERT_EQ(before.size(), 5u);
  ASSERT_EQ(before[0].text, "Secret");

  const auto file = folvex_testing::read_file(dir / "before.pdf");
  auto opened =
      Document::open_with_stream_limit(std::make_shared<const folvex_cos::bytes::Buffer>(file),
                                       std::nullopt, folvex_cos::document::max_stream_limit);
  ASSERT_TRUE(opened);
  Document &doc = *opened;
  const auto pages = folvex_model::pages::pages(doc);
  ASSERT_EQ(pages.size(), 1u);
  // The page must name its content by reference, since the new stream is stored under that object
  // number further down.
  const auto contents = pages[0].dict.reference("Contents");
  ASSERT_TRUE(contents);
  const auto content_object = doc.get(contents->num);
  const Stream *content = content_object->as_stream();
  ASSERT_TRUE(content);
  RedactStats stats;
  // The mark lies over "Secret" (pdftotext's y runs down from the top) and half the grey box.
  const Rect word{before[0].x0 - 1, 792 - before[0].y1 - 1, before[0].x1 + 1,
                  792 - before[0].y0 + 1};
  // The grey box covers x 72 to 272 and y 500 to 600. The second mark takes all of its height from
  // x 150 on, so the part from 72 to 150 remains and the path counts as clipped, not removed.
  const std::vector<Rect> rects = {word, {150, 480, 300, 620}};
  interp::Scope scope{.rects = rects, .stats = stats};
  auto data = interp::decode(*content, scope.budget);
  ASSERT_TRUE(data);
  const auto resources = doc.resolve(*pages[0].dict.get("Resources"));
  // The page has one content stream, so a span of length one over data stands for the list of
  // streams, and the result is in streams[0].
  const auto rewrite =
      interp::process(doc, scope, std::span(&*data, 1), *resources->as_dict(), interp::Matrix{});
  ASSERT_TRUE(rewrite.streams[0]);
  // The six letters of "Secret"; a neighbouring glyph caught by the mark's margin of 1 would raise
  // this.
  EXPECT_EQ(stats.glyphs_removed, 6u);
  EXPECT_EQ(stats.paths_clipped, 1u);
  // Keeping the number and generation means the page's /Contents reference now leads to the new
  // content without a change to the page.
  doc.set(contents->num, contents->gen, Object(Stream::flate({}, *rewrite.streams[0])));
  const auto saved = folvex_cos::writer::write_full(doc, {});
  ASSERT_TRUE(saved);
  folvex_testing::write_file(dir / "after.pdf", *saved);

  const auto check = folvex_testing::run_tool({"qpdf", "--check", (dir / "after.pdf").string()});
  EXPECT_EQ(check.exit_code, 0) << check.output;
  const auto after = words(dir / "after.pdf");
  ASSERT_EQ(after.size(), 4u);
  // With the first word gone, each remaining word sits one place earlier: after[0] is compared
  // with before[1], "words", and after[3] with before[4], "line".
  for (std::size_t i = 0; i < after.size(); ++i) {
    SCOPED_TRACE(after[i].text);
    EXPECT_EQ(after[i].text, before[i + 1].text);
    EXPECT_NEAR(after[i].x0, before[i + 1].x0, 0.01);
    EXPECT_NEAR(after[i].y0, before[i + 1].y0, 0.01);
    EXPECT_NEAR(after[i].x1, before[i + 1].x1, 0.01);
  }
  // A failed ASSERT returns before this and leaves the directory behind; a failed EXPECT does not.
  std::filesystem::remove_all(dir);
}

} // namespace
} // namespace folvex_redact::real_file_test
