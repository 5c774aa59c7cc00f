// Page text when many threads share one parsed document, and text objects far longer than the
// interpreter's glyph lists start out.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <sstream>
#include <thread>

#include <fmt/format.h>

#include "folvex/render/raster/raster.h"
#include "folvex/render/text/text.h"
#include "folvex/testing/testing.h"
#include "fixtures_text.h"

namespace folvex_render::text {
namespace {

using folvex_render_tests::bytes_of;
using folvex_render_tests::text_pdf;
using folvex_render_tests::TextPage;

// The page's glyph texts, a space at each word break and a newline after each line.
std::string plain(const PageText& t) {
  std::string out;
  for (std::size_t i = 0; i < t.glyphs.size(); ++i) {
    if (i > 0 && t.lines[i] != t.lines[i - 1]) out += '\n';
    else if (t.breaks[i]) out += ' ';
    out += t.glyphs[i].text;
  }
  return out;
}

std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> out;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    while (!line.empty() && (line.back() == ' ' || line.back() == '\f')) line.pop_back();
    if (!line.empty()) out.push_back(line);
  }
  return out;
}

// A page of `rows` lines set in one text object: one font, one size, lines stepped with T*.
std::string long_text_object(int rows, int first) {
  std::string s = "BT /F1 9 Tf 11 TL 36 760 Td\n";
  for (int r = 0; r < rows; ++r)
    s += fmt::format("(row {} holds words alpha beta gamma delta epsilon zeta eta) Tj T*\n",
                     first + r);
  return s + "ET";
}

TEST(TextParallel, OneLongTextObjectKeepsEveryGlyphInOrderAsPdftotextReadsIt) {
  folvex_testing::TempDir dir;
  const std::string pdf = text_pdf({TextPage{long_text_object(68, 0)}});
  const auto path = dir / "long.pdf";
  folvex_testing::write_file(path, pdf);
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  const auto oracle = folvex_testing::run_tool({"pdftotext", "-raw", path.string(), "-"});
  ASSERT_EQ(oracle.exit_code, 0);

  raster::PageRenderer renderer(bytes_of(pdf), {});
  const PageText t = folvex_render_tests::page_text(renderer, 0);
  const auto ours = lines_of(plain(t));
  const auto theirs = lines_of(oracle.output);
  ASSERT_EQ(ours.size(), 68u);
  EXPECT_EQ(ours, theirs);
  EXPECT_EQ(ours.back(), "row 67 holds words alpha beta gamma delta epsilon zeta eta");
}

// Runs body(w) on threads w = 0 .. n-1 at once and waits for them all.
void on_threads(int n, const std::function<void(int)>& body) {
  std::vector<std::thread> workers;
  for (int w = 0; w < n; ++w) workers.emplace_back(body, w);
  for (auto& t : workers) t.join();
}

// Pages of different text, so that a page drawn from the wrong parse or mixed with another
// shows.
std::string many_pages(int pages) {
  std::vector<TextPage> list;
  for (int p = 0; p < pages; ++p) list.push_back(TextPage{long_text_object(6 + p % 5, 100 * p)});
  return text_pdf(list);
}

TEST(TextParallel, ThreadsSharingOneDocumentGetTheTextOneThreadGets) {
  constexpr int pages = 24, threads = 6;
  const auto bytes = bytes_of(many_pages(pages));
  const raster::Settings settings = raster::RenderConfig::settings(nullptr, false);

  std::vector<std::string> alone(pages);
  {
    auto doc = raster::parse(bytes, settings);
    ASSERT_TRUE(doc);
    for (int p = 0; p < pages; ++p) alone[p] = plain(*extract_page(*doc, p, settings));
  }
  ASSERT_NE(alone[0].find("row 0 holds"), std::string::npos);
  ASSERT_NE(alone[23].find("row 2300 holds"), std::string::npos);

  auto shared = raster::parse(bytes, settings);
  ASSERT_TRUE(shared);
  std::vector<std::vector<std::string>> seen(threads, std::vector<std::string>(pages));
  on_threads(threads, [&](int w) {
    // Each thread walks the pages from its own start, twice, so that they overlap.
    for (int k = 0; k < 2 * pages; ++k) {
      const int p = (w * 5 + k) % pages;
      auto t = extract_page(*shared, p, settings);
      const auto geometry = shared->geometry(p);
      if (t && geometry && geometry->media_box.right == 612) seen[w][p] = plain(*t);
    }
  });
  for (int w = 0; w < threads; ++w)
    for (int p = 0; p < pages; ++p) EXPECT_EQ(seen[w][p], alone[p]) << "thread " << w << " page " << p;
}

TEST(TextParallel, PageUpdatesReachEveryParseAndAreAskedForOneThreadAtATime) {
  constexpr int pages = 8, threads = 6;
  const auto bytes = bytes_of(many_pages(pages));
  // Every page's contents (the object after its page object) replaced by a line naming it.
  std::atomic<int> inside{0}, overlaps{0};
  auto updates = std::make_shared<const folvex_platform::mupdf::PageUpdates>(
      [&](std::uint32_t page_object) {
        if (inside.fetch_add(1) != 0) ++overlaps;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        folvex_platform::mupdf::ObjectUpdate u;
        u.num = page_object + 1;
        const std::string content =
            fmt::format("BT /F1 12 Tf 72 700 Td (updated page object {}) Tj ET", page_object);
        u.dict = fmt::format("<< /Length {} >>", content.size());
        u.stream = std::vector<std::uint8_t>(content.begin(), content.end());
        inside.fetch_sub(1);
        return std::vector<folvex_platform::mupdf::ObjectUpdate>{u};
      });
  raster::Settings settings = raster::RenderConfig::settings(nullptr, false);
  settings.parse.page_updates = updates;
  auto shared = raster::parse(bytes, settings);
  ASSERT_TRUE(shared);
  std::vector<std::vector<std::string>> seen(threads, std::vector<std::string>(pages));
  on_threads(threads, [&](int w) {
    for (int k = 0; k < pages; ++k) {
      const int p = (w + k) % pages;
      if (auto t = extract_page(*shared, p, settings)) seen[w][p] = plain(*t);
    }
  });
  EXPECT_EQ(overlaps.load(), 0);
  for (int w = 0; w < threads; ++w)
    for (int p = 0; p < pages; ++p)
      EXPECT_EQ(seen[w][p], fmt::format("updated page object {}", 5 + 2 * p))
          << "thread " << w << " page " << p;
}

}  // namespace
}  // namespace folvex_render::text
