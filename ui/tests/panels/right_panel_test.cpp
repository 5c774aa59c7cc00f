// The right panel's pure parts: bookmark label fitting, the filter's visible set, the row menu,
// what a rename sends, and the order the frame carries its requests out in.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "folvex/ui/panels/bookmarks.h"
#include "folvex/ui/panels/right_panel.h"
#include "../support/app_test_support.h"

namespace {

namespace ri = folvex_render::inspect;
using folvex_ui::files::BookmarkAction;
using folvex_ui::panels::Path;

// Counts UTF-8 characters by skipping continuation bytes, those of the form 10xxxxxx. "\xC3\xA9"
// has one lead byte and one continuation byte and counts as 1; the three-byte ellipsis also counts
// as 1. Nothing is decoded, so the count is right just for valid UTF-8.
std::size_t code_points_of(std::string_view s) {
  std::size_t n = 0;
  for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  return n;
}

TEST(BookmarkLabels, FitIntoSeventyTwoPointsWithAnEllipsis) {
  // The last member does two jobs: a number is the exact count kept before the ellipsis, while
  // SIZE_MAX says the label must come back untouched.
  struct Case {
    std::string label;
    float per_char;  // points per character, the ellipsis one character too
    std::size_t kept;  // characters before the ellipsis; SIZE_MAX: shown whole
  };
  const std::string eighty(80, 'x');
  const std::vector<Case> cases = {
      {eighty, 1.0f, 63},                 // too long: cut to 64, then one off for the ellipsis
      {eighty, 1.5f, 47},                 // 47 characters and the ellipsis make 72 points
      {std::string(64, 'x'), 1.0f, SIZE_MAX},  // 64 characters that fit stay whole
      {std::string(65, 'x'), 1.0f, 63},
      {"iv", 1.0f, SIZE_MAX},
      {"abc", 100.0f, 0},                 // nothing fits: the ellipsis alone
      {std::string(70, 'e') + "\xC3\xA9", 1.0f, 63},  // counted in characters, not bytes
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label + " at " + std::to_string(c.per_char));
    // Width grows evenly with the character count, with no font involved, so the expected cuts can
    // be worked out by hand. At 1.5 points, 47 characters plus the ellipsis measure exactly 72,
    // which shows that a label may fill the limit completely.
    const auto measure = [&](std::string_view s) { return c.per_char * static_cast<float>(code_points_of(s)); };
    const std::string fitted = folvex_ui::panels::fit_label(c.label, 72, measure);
    // The row that keeps nothing is left out because its lone ellipsis already measures 100, more
    // than the limit of 72.
    if (c.kept != 0) EXPECT_LE(measure(fitted), 72.0f);
    if (c.kept == SIZE_MAX) {
      EXPECT_EQ(fitted, c.label);
    } else {
      // Stops here on a shorter result, since size() - 3 below is unsigned and would wrap round.
      // The ellipsis takes three bytes in UTF-8.
      ASSERT_GE(fitted.size(), 3u);
      EXPECT_EQ(fitted.substr(fitted.size() - 3), "\xE2\x80\xA6");
      EXPECT_EQ(code_points_of(fitted) - 1, c.kept);
    }
  }
}

// Builds an outline entry with just a title and children. A test that needs a target sets the page
// on the entry afterwards.
ri::OutlineItem bookmark(std::string title, std::vector<ri::OutlineItem> children = {}) {
  ri::OutlineItem item;
  item.title = std::move(title);
  item.children = std::move(children);
  return item;
}

TEST(BookmarkFilter, ShowsMatchesWithTheirAncestorsByFoldedTitle) {
  ri::DocInfo info;
  // [0] Summer > [0,0] ÉTÉ, [0,1] Winter; [1] İstanbul; [2] Weather > [2,0] ılık
  info.outline = {bookmark("Summer", {bookmark("ÉTÉ"), bookmark("Winter")}), bookmark("İstanbul"),
                  bookmark("Weather", {bookmark("ılık")})};
  // Byte widths are good enough here, as the test looks at which rows are visible and not at their
  // labels.
  const auto measure = [](std::string_view s) { return static_cast<float>(s.size()); };
  struct Case {
    std::string filter;
    // Indexed like the rows in the facts, so position 4 is Weather whatever the nesting. A parent
    // that doesn't match is still true when a child does: "été" shows Summer because of ÉTÉ, but
    // not its sibling Winter.
    std::vector<bool> visible;  // depth first: Summer, ÉTÉ, Winter, İstanbul, Weather, ılık
  };
  const std::vector<Case> cases = {
      {"  été ", {true, true, false, false, false, false}},
      // Winter (under Summer), İstanbul and ılık (under Weather) match "i".
      {"i", {true, false, true, true, true, true}},
      {"ZZZ", {false, false, false, false, false, false}},
      {"   ", {false, false, false, false, false, false}},
  };
  // One memory serves all the cases and its other arguments stay the same, so a changed query
  // alone has to be enough to renew the visible set.
  folvex_ui::panels::BookmarkMemory memory;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.filter);
    // The typed text goes through filter_query before it reaches the facts. Together the two steps
    // ignore the spaces round "  été " and the difference in case to ÉTÉ. A blank filter leaves
    // all flags false, just as "ZZZ" does, so the flags alone don't tell "no filter" from "no
    // match".
    const std::string query = folvex_ui::panels::filter_query(c.filter);
    folvex_ui::panels::refresh_facts(memory, {1}, 0, info, query, measure);
    EXPECT_EQ(memory.facts->visible, c.visible);
  }
  // All six rows are there although the last filter marked none visible: filtering sets flags and
  // doesn't remove rows. A row's subtree counts the row itself, so Summer with two children has 3.
  ASSERT_EQ(memory.facts->rows.size(), 6u);
  EXPECT_EQ(memory.facts->rows[0].subtree, 3u);
  // The row being renamed stays in view with its ancestors.
  std::vector<bool> visible(6, false);
  // Path{2, 0} is ılık under Weather. Summer's three rows and İstanbul's one come first, which
  // puts Weather at index 4 and ılık at 5; show_path turns on those two and leaves the others as
  // they were.
  folvex_ui::panels::show_path(*memory.facts, info, Path{2, 0}, visible);
  EXPECT_EQ(visible, (std::vector<bool>{false, false, false, false, true, true}));
}

TEST(BookmarkRowMenu, DisablesMovesThatWouldGoNowhere) {
  // The siblings count includes the row itself, and the last number in the path is its place among
  // them. {2} of 3 is the last row, so it can't go down; {1, 0} of 1 is an only child, so outdent
  // is all that remains.
  struct Case {
    Path path;
    std::size_t siblings;
    bool up, down, indent, outdent;
  };
  const std::vector<Case> cases = {
      {{0}, 3, false, true, false, false},
      {{2}, 3, true, false, true, false},
      {{1, 0}, 1, false, false, false, true},
      {{1, 1}, 3, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.path));
    // The final argument is a page index counted from zero, which is why 4 appears as "(5)" in the
    // label below.
    const auto items = folvex_ui::panels::row_menu_items(c.path, c.siblings, 4);
    // The checks below read items by position up to index 8, so a menu of another length has to
    // end the test first. Adding or moving an entry means renumbering them.
    ASSERT_EQ(items.size(), 9u);
    EXPECT_EQ(items[1].label, "Set to current page (5)");
    EXPECT_TRUE(items[0].enabled && items[1].enabled && items[8].enabled);
    EXPECT_EQ(items[3].enabled, c.up);
    EXPECT_EQ(items[4].enabled, c.down);
    EXPECT_EQ(items[5].enabled, c.indent);
    EXPECT_EQ(items[6].enabled, c.outdent);
  }
}

TEST(BookmarkRename, SendsOnlyAChangedTitle) {
  // No value in sent means the rename sends no request. The escaped row types a title that would
  // otherwise be sent, so its empty result can come from nothing but the Escape.
  struct Case {
    std::string typed;
    bool escaped;
    std::optional<std::string> sent;
  };
  const std::vector<Case> cases = {
      {"Chapter", false, std::nullopt},   // the same title
      {"", false, std::nullopt},
      {"   ", false, std::nullopt},
      {"  Part two ", false, "Part two"},
      {"Part two", true, std::nullopt},   // Escape wins over the focus lost in the same frame
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    const auto sent = folvex_ui::panels::rename_result({0, 1}, c.typed, "Chapter", c.escaped);
    // Both sides must agree on whether something is sent. After that, the early continue makes it
    // valid to read both optionals below.
    ASSERT_EQ(sent.has_value(), c.sent.has_value());
    if (!sent) continue;
    EXPECT_EQ(sent->kind, BookmarkAction::Kind::Rename);
    EXPECT_EQ(sent->path, (Path{0, 1}));
    EXPECT_EQ(sent->title, *c.sent);
  }
}

// Both requests are set in the same frame's PanelRequests, so the order is up to carry_out. Pages
// count from zero: the file has pages 0 to 2, and index 3 is the blank page added after them.
TEST(RightPanelRequests, EditGoesInBeforeTheViewMoves) {
  folvex_testing::TempDir dir;
  auto app = folvex_ui_tests::opened_app(
      folvex_ui_tests::pages_file(dir, "three.pdf", {{612, 792}, {612, 792}, {612, 792}}));
  app.choose_right_panel(folvex_ui::RightPanel::Bookmarks);
  folvex_ui::panels::PanelRequests requests;
  // The fourth page exists only once the edit is in: moved first, the view would stop at the third.
  requests.edit = folvex_engine::Edit{folvex_engine::edits::InsertBlankPage{3, 612, 792}};
  requests.navigation = folvex_ui::panels::NavRequest{folvex_ui::panels::NavRequest::Kind::GoToPage, 3, {}, {}};
  folvex_ui::panels::carry_out(app, requests, std::nullopt);
  EXPECT_EQ(app.views[0].page_count, 4u) << folvex_ui_tests::toast_text(app);
  EXPECT_EQ(app.views[0].page, 3u);
}

TEST(RightPanelRequests, CloseRemembersOnlyCommentsAndForgetsReadModesTab) {
  folvex_testing::TempDir dir;
  auto app = folvex_ui_tests::opened_app(folvex_ui_tests::copy_of_minimal(dir, "one.pdf"));
  struct Case {
    folvex_ui::RightPanel tab;
    folvex_ui::Mode mode;
    bool comments_closed;
  };
  // The same app goes through all three rounds, so each round sets every field that the checks
  // read; otherwise a value left by the previous close could decide the result.
  for (const Case c : {Case{folvex_ui::RightPanel::Comments, folvex_ui::Mode::AllTools, true},
                       Case{folvex_ui::RightPanel::Bookmarks, folvex_ui::Mode::AllTools, false},
                       Case{folvex_ui::RightPanel::Bookmarks, folvex_ui::Mode::Read, false}}) {
    SCOPED_TRACE(static_cast<int>(c.tab));
    app.panels.comments_closed = false;
    app.panels.mode = c.mode;
    app.panels.right = c.tab;
    // Filled beforehand so that the close has something to forget. In Read mode it must come out
    // empty, and in the other mode it must survive.
    app.panels.saved_right = folvex_ui::RightPanel::Pages;
    folvex_ui::panels::PanelRequests requests;
    requests.close = true;
    folvex_ui::panels::carry_out(app, requests, std::nullopt);
    EXPECT_FALSE(app.panels.right);
    EXPECT_EQ(app.panels.comments_closed, c.comments_closed);
    EXPECT_EQ(app.panels.saved_right.has_value(), c.mode != folvex_ui::Mode::Read);
  }
}

}  // namespace

namespace {

TEST(BookmarkRenameState, BelongsToTheDocumentItBeganIn) {
  folvex_testing::TempDir dir;
  // These objects refer to each other by number: the outline root is 4, its one entry is 5 and the
  // page is 3. They must land on those numbers in the built file for the outline to be found.
  const std::vector<std::string> outline = {
      "<< /Type /Outlines /First 5 0 R /Last 5 0 R /Count 1 >>",
      "<< /Title (Only) /Parent 4 0 R /Dest [3 0 R /Fit] >>"};
  auto app = folvex_ui_tests::opened_app(
      folvex_ui_tests::pages_file(dir, "marked.pdf", {{612, 792}}, outline, "/Outlines 4 0 R"));
  // The summary's outline is read in the background.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // The deadline keeps a summary that never arrives from hanging the run; the checks further down
  // then fail instead.
  while (app.summaries_pending() && std::chrono::steady_clock::now() < deadline) {
    app.take_summaries();
    std::this_thread::yield();
  }
  // Takes once more because the loop body may not have run at all, or the last summary may have
  // come in after its final take.
  app.take_summaries();
  using Kind = folvex_ui::files::BookmarkAction::Kind;
  app.bookmark_action({Kind::StartRename, {0}, {}});
  ASSERT_TRUE(app.bookmark_rename);
  EXPECT_EQ(app.bookmark_rename->doc, app.views[0].doc);
  EXPECT_EQ(app.bookmark_rename->text, "Only");
  // Adding a bookmark starts a rename of its own, replacing the one in progress. The file's single
  // bookmark is {0}, so the new one is {1}, and the rename must still carry the document's id.
  app.bookmark_action({Kind::Add, {}, {}});
  ASSERT_TRUE(app.bookmark_rename);
  EXPECT_EQ(app.bookmark_rename->doc, app.views[0].doc);
  EXPECT_EQ(app.bookmark_rename->path, (Path{1}));
}

}  // namespace

namespace {

TEST(BookmarkPastTheEnd, ShowsNoLabelAndGoesToTheLastPage) {
  folvex_testing::TempDir dir;
  auto app = folvex_ui_tests::opened_app(
      folvex_ui_tests::pages_file(dir, "three.pdf", {{612, 792}, {612, 792}, {612, 792}}));
  // Made by hand and separate from the opened file: the labels come from this info, while the
  // navigation below runs against the app's real three-page view.
  ri::DocInfo info;
  info.pages.resize(3);
  for (std::size_t i = 0; i < 3; ++i) info.pages[i].label = std::to_string(i + 1);
  info.outline = {bookmark("Inside"), bookmark("Beyond")};
  // Bookmark pages count from zero, so page 1 takes the second label, "2". Page 40 has no entry
  // among the three labels and must give an empty one.
  info.outline[0].page = 1;
  info.outline[1].page = 40;
  folvex_ui::panels::BookmarkMemory memory;
  const auto measure = [](std::string_view s) { return static_cast<float>(s.size()); };
  folvex_ui::panels::refresh_facts(memory, {1}, 0, info, "", measure);
  EXPECT_EQ(memory.facts->rows[0].label, "2");
  EXPECT_EQ(memory.facts->rows[1].label, "");
  // The click still navigates; the view stops at its last page.
  folvex_ui::panels::PanelRequests requests;
  requests.navigation = folvex_ui::panels::NavRequest{
      folvex_ui::panels::NavRequest::Kind::GoToDest, 40, info.outline[1].view, {}};
  folvex_ui::panels::carry_out(app, requests, std::nullopt);
  // Asked for page 40, the view ends at index 2, the last of three pages.
  EXPECT_EQ(app.views[0].page, 2u);
}

}  // namespace
