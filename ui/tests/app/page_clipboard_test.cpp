// The page clipboard through its commands: pages copied from one document and pasted twice into
// another (checked by qpdf and pdftotext on the saved bytes), cutting, refusals, and pasting
// after the source was closed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "folvex/testing/testing.h"
#include "../support/app_test_support.h"

namespace folvex_ui_tests {
namespace {

using folvex_ui::FolvexApp;

// Pages of a corpus file whose page n says "Potato n", taken by qpdf.
std::filesystem::path potato_pages(const folvex_testing::TempDir& dir, std::string_view name,
                                   std::string_view range) {
  const auto out = dir / name;
  const auto run = folvex_testing::run_tool(
      {"qpdf", corpus_file("append-xref-loop-fixed.pdf").string(), "--pages", ".",
       std::string(range), "--", out.string()},
      true);
  EXPECT_EQ(run.exit_code, 0) << run.output;
  return out;
}

// The active document's saved bytes as a file.
std::filesystem::path saved(FolvexApp& app, const folvex_testing::TempDir& dir) {
  auto bytes = app.session.save_bytes(app.active()->doc);
  EXPECT_TRUE(bytes) << bytes.error().message();
  const auto file = dir / "saved.pdf";
  if (bytes) folvex_testing::write_file(file, std::vector<std::uint8_t>((*bytes)->begin(), (*bytes)->end()));
  return file;
}

int pdfinfo_pages(const std::filesystem::path& file) {
  const auto run = folvex_testing::run_tool({"pdfinfo", file.string()});
  EXPECT_EQ(run.exit_code, 0) << run.output;
  const auto at = run.output.find("Pages:");
  return at == std::string::npos ? -1 : std::atoi(run.output.c_str() + at + 6);
}

// Each page's text, white space dropped, for pages 1..n.
std::vector<std::string> page_texts(const std::filesystem::path& file, int n) {
  std::vector<std::string> texts;
  for (int p = 1; p <= n; ++p) {
    auto run = folvex_testing::run_tool(
        {"pdftotext", "-f", std::to_string(p), "-l", std::to_string(p), file.string(), "-"});
    std::erase_if(run.output, [](char c) { return std::isspace(static_cast<unsigned char>(c)); });
    texts.push_back(run.output);
  }
  return texts;
}

struct TwoFiles {
  folvex_testing::TempDir dir;
  FolvexApp app = FolvexApp::make();
  TwoFiles() {
    EXPECT_TRUE(folvex_testing::require_tool("qpdf"));
    app.open_path(potato_pages(dir, "A.pdf", "1-3"));   // Potato 0 … 2
    app.open_path(potato_pages(dir, "B.pdf", "11-12"));  // Potato 10, 11
    EXPECT_EQ(app.views.size(), 2u) << toast_text(app);
  }
};

TEST(PageClipboard, TwoPagesCopiedFromOneDocumentArePastedTwiceIntoAnother) {
  ASSERT_TRUE(folvex_testing::require_tool("pdfinfo"));
  ASSERT_TRUE(folvex_testing::require_tool("pdftotext"));
  TwoFiles t;
  ASSERT_EQ(t.app.views.size(), 2u);
  t.app.active_view = 0;
  t.app.active()->select_pages({0, 1});
  ASSERT_TRUE(t.app.execute("page.copy"));
  EXPECT_EQ(toast_text(t.app), "Copied 2 pages");
  ASSERT_TRUE(t.app.page_clip);
  EXPECT_EQ(t.app.page_clip->name, "A.pdf");
  EXPECT_EQ(t.app.page_clip->pages, (std::vector<std::size_t>{0, 1}));
  // The clipboard shares the document's bytes rather than copying them.
  EXPECT_EQ(t.app.page_clip->bytes, t.app.session.find(t.app.views[0].doc)->bytes);

  // Nothing selected in B: the first paste goes after its current (first) page.
  t.app.active_view = 1;
  ASSERT_TRUE(t.app.execute("page.paste"));
  EXPECT_EQ(t.app.active()->selected_pages, (std::vector<std::size_t>{1, 2}));
  // The second goes after the pasted pages, which it then selects.
  ASSERT_TRUE(t.app.execute("page.paste"));
  EXPECT_EQ(t.app.active()->selected_pages, (std::vector<std::size_t>{3, 4}));
  ASSERT_TRUE(t.app.page_clip) << "pasting keeps the clipboard";

  const auto file = saved(t.app, t.dir);
  EXPECT_EQ(pdfinfo_pages(file), 6) << "B gains four pages";
  EXPECT_EQ(page_texts(file, 6), (std::vector<std::string>{"Potato10", "Potato0new", "Potato1",
                                                           "Potato0new", "Potato1", "Potato11"}));
  EXPECT_EQ(pdfinfo_pages(t.dir / "A.pdf"), 3) << "the source is unchanged";
}

TEST(PageClipboard, CuttingEveryPageIsRefusedAndTheClipboardKeepsItsPages) {
  TwoFiles t;
  ASSERT_EQ(t.app.views.size(), 2u);
  t.app.active_view = 1;
  ASSERT_TRUE(t.app.execute("page.copy"));  // B's current page
  EXPECT_EQ(toast_text(t.app), "Copied 1 page");
  const auto before = *t.app.page_clip;

  t.app.active_view = 0;
  t.app.active()->select_pages({0, 1, 2});
  ASSERT_TRUE(t.app.execute("page.cut"));
  EXPECT_EQ(toast_text(t.app), "A document needs at least one page: copy instead");
  EXPECT_EQ(t.app.page_clip->name, before.name);
  EXPECT_EQ(t.app.page_clip->pages, before.pages);
  EXPECT_EQ(t.app.page_clip->bytes, before.bytes);
  EXPECT_EQ(t.app.session.find(t.app.views[0].doc)->info.pages.size(), 3u);
}

TEST(PageClipboard, CutPagesLeaveTheDocumentAndPasteAfterItsSourceClosed) {
  TwoFiles t;
  ASSERT_EQ(t.app.views.size(), 2u);
  t.app.active_view = 0;
  t.app.active()->select_pages({1});
  ASSERT_TRUE(t.app.execute("page.cut"));
  EXPECT_EQ(toast_text(t.app), "Cut 1 page");
  EXPECT_EQ(t.app.session.find(t.app.views[0].doc)->info.pages.size(), 2u);
  // The clipboard holds the pages as they stood before the cut, so closing A loses nothing.
  t.app.close_tab(0);
  ASSERT_EQ(t.app.views.size(), 1u);
  t.app.active_view = 0;
  t.app.active()->go_to_page(1);
  ASSERT_TRUE(t.app.execute("page.paste"));
  EXPECT_EQ(t.app.active()->selected_pages, (std::vector<std::size_t>{2}));
  const auto file = saved(t.app, t.dir);
  EXPECT_EQ(page_texts(file, 3), (std::vector<std::string>{"Potato10", "Potato11", "Potato1"}));
}

TEST(PageClipboard, PastingAnEmptyClipboardAsksForACopyFirst) {
  TwoFiles t;
  ASSERT_EQ(t.app.views.size(), 2u);
  t.app.active_view = 1;
  ASSERT_TRUE(t.app.execute("page.paste"));
  EXPECT_EQ(toast_text(t.app), "Copy or cut pages first");
  EXPECT_EQ(t.app.session.find(t.app.views[1].doc)->info.pages.size(), 2u);
}

}  // namespace
}  // namespace folvex_ui_tests
