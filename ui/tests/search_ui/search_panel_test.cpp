// The Search tab's status line, its snippets and the rows it lists, over page texts the engine
// extracted from generated files.
#include <gtest/gtest.h>

#include "folvex/ui/canvas/find_bar.h"
#include "folvex/ui/search_ui/panel.h"
#include "../support/app_test_support.h"
#include "../support/canvas_text_support.h"

namespace {

using folvex_ui::search_ui::status;

TEST(SearchStatus, SaysHowFarTheSearchGot) {
  struct Case {
    std::string query;
    std::size_t searched, pages, matches;
    std::string want;
  };
  // A query of blanks gives no status even with pages left to search. Otherwise searched < pages
  // selects the progress wording, and a single match takes the singular.
  const std::vector<Case> cases = {
      {"   ", 4, 10, 0, ""},
      {"word", 4, 10, 0, "Searching… 4 of 10 pages"},
      {"word", 4, 10, 3, "3 instances (searching… 4 of 10 pages)"},
      {"word", 10, 10, 0, "0 instances"},
      {"word", 10, 10, 1, "1 instance"},
      {"word", 10, 10, 2500, "2500 instances"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.want);
    EXPECT_EQ(status(c.query, c.searched, c.pages, c.matches), c.want);
  }
}

// Opens a generated PDF and runs the query over it. The file name is fixed, so a second call with
// the same dir overwrites the first file.
folvex_ui::FolvexApp searched_app(const folvex_testing::TempDir& dir,
                                  const std::vector<std::vector<std::string>>& pages,
                                  const std::string& query) {
  const auto path = dir / "text.pdf";
  folvex_testing::write_file(path, folvex_ui_tests::text_pdf(pages));
  auto app = folvex_ui_tests::opened_app(path);
  // The texts are fetched before the search runs, so the matches cover all pages. EXPECT is used
  // because gtest's ASSERT macros need a function returning void.
  EXPECT_TRUE(folvex_ui_tests::fetch_texts(app, 0));
  auto& view = app.views[0];
  view.find.emplace();
  view.find->query = query;
  view.rerun_find();
  return app;
}

TEST(SearchResults, AMatchAtThePageStartHasAnEmptyBefore) {
  folvex_testing::TempDir dir;
  // Two lines of one page: the snippet joins them with a space and shrinks the run of three spaces
  // to one. The second match ends the page, so its after part is empty.
  auto app = searched_app(dir, {{"Alpha beta gamma", "delta   epsilon Alpha"}}, "Alpha");
  const auto& matches = app.views[0].find->matches;
  ASSERT_EQ(matches.size(), 2u);
  ASSERT_TRUE(matches[0].snippet);
  EXPECT_EQ(matches[0].snippet->before, "");
  EXPECT_EQ(matches[0].snippet->hit, "Alpha");
  EXPECT_EQ(matches[0].snippet->after, "beta gamma delta epsilon Alpha");
  EXPECT_EQ(matches[1].snippet->before, "Alpha beta gamma delta epsilon");
  EXPECT_EQ(matches[1].snippet->after, "");
}

TEST(SearchResults, OneHeadingPerPageAndAtMostTwoThousandRows) {
  folvex_testing::TempDir dir;
  // Three matches on page 2; then 2,500 over five pages of ten lines of fifty.
  {
    auto app = searched_app(dir, {{"nothing"}, {"one word", "word two", "a word"}}, "word");
    const auto rows = folvex_ui::search_ui::result_rows(app.views[0]);
    // One heading and three matches. The page without a match gets no heading, and the heading's
    // match index leads to page 1, counted from zero.
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_TRUE(rows[0].heading);
    EXPECT_EQ(app.views[0].find->matches[rows[0].match].page, 1u);
    for (std::size_t i = 1; i < 4; ++i) EXPECT_FALSE(rows[i].heading);
  }
  std::string line;
  for (int i = 0; i < 50; ++i) line += "x ";
  // Fifty matches a line and ten lines make 500 a page, 2,500 over five pages. The first 2,000
  // fill exactly four pages, so the fifth gets neither rows nor a heading.
  const std::vector<std::string> page(10, line);
  auto app = searched_app(dir, std::vector<std::vector<std::string>>(5, page), "x");
  const auto& view = app.views[0];
  ASSERT_EQ(view.find->matches.size(), 2500u);
  const auto rows = folvex_ui::search_ui::result_rows(view);
  const auto listed = std::ranges::count_if(rows, [](const auto& r) { return !r.heading; });
  EXPECT_EQ(listed, 2000);
  EXPECT_EQ(std::ranges::count_if(rows, [](const auto& r) { return r.heading; }), 4);
  // Only the listed matches keep a snippet.
  EXPECT_TRUE(view.find->matches[1999].snippet);
  // Index 1999 is the last listed match, so 2000 is the first without a snippet.
  EXPECT_FALSE(view.find->matches[2000].snippet);
  // The cap applies to the rows: the status still gives the full count of matches.
  EXPECT_EQ(status(view.find->query, folvex_ui::canvas::pages_searched(view), 5, 2500),
            "2500 instances");
}

TEST(SearchResults, SnippetsOutliveTheirPagesText) {
  folvex_testing::TempDir dir;
  auto app = searched_app(dir, {{"first page"}, {"second page"}, {"third page"}}, "page");
  auto& view = app.views[0];
  // The view lets texts go beyond its budget: the search counts those pages and keeps rows.
  view.text_budget_bytes = 0;
  view.trim_page_texts();
  // Proves that at least one text was dropped; without that, the two checks below would pass
  // without testing anything.
  EXPECT_LT(view.page_texts.size(), 3u);
  EXPECT_EQ(folvex_ui::canvas::pages_searched(view), 3u);
  const auto rows = folvex_ui::search_ui::result_rows(view);
  // One match per page, so three rows mean that the rows are built from what the matches keep, not
  // from the page texts.
  EXPECT_EQ(std::ranges::count_if(rows, [](const auto& r) { return !r.heading; }), 3);
}

}  // namespace
