// The right panel drawn in whole frames without a window: the Bookmarks rows on screen where the
// tree and its expand states put them, wherever the tab is scrolled to, a chevron's click shown in
// the frame that took it; and the Comments tab's search toggle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <optional>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "../support/frame_test_support.h"
#include "folvex/ui/canvas/doc_view.h"
#include "panels/panel_memory.h"

namespace right_panel_frames_test {

namespace w = folvex_platform::window;
using folvex_ui_tests::FrameHarness;

constexpr int tops = 30, kids = 99;  // 3,000 bookmarks, every chapter open in the file

std::string top_title(int t) { return "Chapter " + std::to_string(t); }
std::string kid_title(int t, int c) { return std::to_string(t) + "." + std::to_string(c); }

// One page; the outline from object 4 on: the root, then each chapter followed by its sections.
std::filesystem::path chapters_file(const folvex_testing::TempDir& dir) {
  const auto top_id = [](int t) { return 5 + t * (kids + 1); };
  std::vector<std::string> objects = {"<< /Type /Outlines /First 5 0 R /Last " +
                                      std::to_string(top_id(tops - 1)) + " 0 R /Count " +
                                      std::to_string(tops) + " >>"};
  for (int t = 0; t < tops; ++t) {
    std::string d = "<< /Title (" + top_title(t) + ") /Parent 4 0 R /Dest [3 0 R /Fit]";
    if (t > 0) d += " /Prev " + std::to_string(top_id(t - 1)) + " 0 R";
    if (t + 1 < tops) d += " /Next " + std::to_string(top_id(t + 1)) + " 0 R";
    d += " /First " + std::to_string(top_id(t) + 1) + " 0 R /Last " +
         std::to_string(top_id(t) + kids) + " 0 R /Count " + std::to_string(kids) + " >>";
    objects.push_back(d);
    for (int c = 0; c < kids; ++c) {
      const int id = top_id(t) + 1 + c;
      std::string k = "<< /Title (" + kid_title(t, c) + ") /Parent " + std::to_string(top_id(t)) +
                      " 0 R /Dest [3 0 R /Fit]";
      if (c > 0) k += " /Prev " + std::to_string(id - 1) + " 0 R";
      if (c + 1 < kids) k += " /Next " + std::to_string(id + 1) + " 0 R";
      objects.push_back(k + " >>");
    }
  }
  return folvex_ui_tests::pages_file(dir, "chapters.pdf", {{612, 792}}, objects, "/Outlines 4 0 R");
}

// The outlines come with the summaries, read in the background.
void take_outlines(folvex_ui::FolvexApp& app) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (app.summaries_pending() && std::chrono::steady_clock::now() < deadline) {
    app.take_summaries();
    std::this_thread::yield();
  }
  app.take_summaries();
}

struct Row {
  std::string title;
  w::Rect rect;
};

const w::WidgetNode* node_labelled(const w::Frame& f, std::string_view label, w::Role role) {
  for (const auto& n : const_cast<w::Frame&>(f).tree().nodes())
    if (n.role == role && n.label == label) return &n;
  return nullptr;
}

// The bookmark rows this frame drew, top to bottom: the buttons inside the panel's scroll area.
std::vector<Row> drawn_rows(w::Frame& f, const w::Rect& area) {
  std::vector<Row> rows;
  for (const auto& n : f.tree().nodes()) {
    if (n.role != w::Role::Button || n.rect.min.x < area.min.x - 1 || n.rect.max.x > area.max.x + 1)
      continue;
    const bool chapter = n.label.starts_with("Chapter ");
    const bool section = !n.label.empty() && std::isdigit(static_cast<unsigned char>(n.label[0]));
    if (chapter || section) rows.push_back({n.label, n.rect});
  }
  std::ranges::sort(rows, [](const Row& a, const Row& b) { return a.rect.min.y < b.rect.min.y; });
  return rows;
}

// The rows the tree shows, top to bottom, from the stored expand states: open unless stored
// closed (the file has every chapter open).
std::vector<std::string> expected_order(folvex_ui::FolvexApp& app) {
  const auto& expanded = app.panel_memory->bookmarks.expanded;
  std::vector<std::string> order;
  for (int t = 0; t < tops; ++t) {
    order.push_back(top_title(t));
    const auto it = expanded.find({app.active()->doc.value, {static_cast<std::uint64_t>(t)}});
    if (it != expanded.end() && !it->second) continue;
    for (int c = 0; c < kids; ++c) order.push_back(kid_title(t, c));
  }
  return order;
}

class BookmarkFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    h.start();
    h.open(chapters_file(dir));
    take_outlines(h.app);
    h.app.choose_right_panel(folvex_ui::RightPanel::Bookmarks);
    frame();
    frame();
    ASSERT_TRUE(h.app.panel_memory);
  }
  // One frame; the rows it drew and the scroll area's rectangle and value kept.
  void frame() {
    h.frame([&](w::Frame& f) {
      const auto* body = node_labelled(f, "right-panel-body", w::Role::ScrollArea);
      ASSERT_TRUE(body);
      area = body->rect;
      area_id = body->id;
      scroll = body->value ? body->value->value : 0;
      scroll_max = body->value ? body->value->maximum : 0;
      rows = drawn_rows(f, area);
      order = expected_order(h.app);
    });
  }
  // Each row drawn is the one the tree puts at its height, and together they cover the area with
  // at most one row beyond each edge.
  void expect_rows_in_place(float row_height, float first_top) {
    ASSERT_FALSE(rows.empty());
    const auto k0 = std::ranges::find(order, rows.front().title) - order.begin();
    ASSERT_LT(static_cast<std::size_t>(k0), order.size()) << rows.front().title;
    for (std::size_t i = 0; i < rows.size(); ++i) {
      const std::size_t k = static_cast<std::size_t>(k0) + i;
      ASSERT_LT(k, order.size());
      EXPECT_EQ(rows[i].title, order[k]) << "row " << i << " after " << rows.front().title;
      EXPECT_NEAR(rows[i].rect.min.y, first_top + row_height * static_cast<float>(k) - static_cast<float>(scroll), 0.5f)
          << rows[i].title;
    }
    EXPECT_LE(rows.front().rect.min.y, area.min.y + 0.5f);
    EXPECT_GT(rows.front().rect.max.y, area.min.y - row_height);
    EXPECT_GE(rows.back().rect.max.y, std::min(area.max.y, first_top + row_height * static_cast<float>(order.size()) - static_cast<float>(scroll)) - 0.5f);
    EXPECT_LT(rows.back().rect.min.y, area.max.y + row_height);
  }

  folvex_testing::TempDir dir;
  FrameHarness h;
  w::Rect area;
  w::WidgetId area_id = 0;
  double scroll = 0, scroll_max = 0;
  std::vector<Row> rows;
  std::vector<std::string> order;
};

TEST_F(BookmarkFrames, RowsOnScreenAreTheTreesAtEveryScrollPosition) {
  ASSERT_GE(rows.size(), 2u);
  const float row_height = rows[1].rect.min.y - rows[0].rect.min.y;
  ASSERT_GT(row_height, 10.0f);
  const float first_top = rows.front().rect.min.y;
  EXPECT_EQ(rows.front().title, top_title(0));
  expect_rows_in_place(row_height, first_top);
  // The content is as tall as every row: the scroll ends where the last row ends.
  const double content = row_height * static_cast<double>(order.size());
  EXPECT_NEAR(scroll_max, content - (area.max.y - first_top), row_height);
  for (const double at : {row_height * 1000.5, scroll_max / 2, scroll_max - 3, scroll_max, 5.0}) {
    SCOPED_TRACE(at);
    h.gui.inject(w::InputEvent::access(area_id, w::AccessAction::SetValue, at));
    frame();
    frame();  // a scroll set in a frame is drawn from the next
    EXPECT_NEAR(scroll, at, 1.0);
    expect_rows_in_place(row_height, first_top);
  }
}

TEST_F(BookmarkFrames, AChevronClickShowsTheNewStateInTheSameFrame) {
  ASSERT_GE(rows.size(), 3u);
  const float row_height = rows[1].rect.min.y - rows[0].rect.min.y;
  const float first_top = rows.front().rect.min.y;
  // Scrolled so that Chapter 2 is on screen with rows above and below it.
  const double at = row_height * (2 * (kids + 1) - 3);
  h.gui.inject(w::InputEvent::access(area_id, w::AccessAction::SetValue, at));
  frame();
  frame();
  const auto chapter = std::ranges::find(rows, top_title(2), &Row::title);
  ASSERT_NE(chapter, rows.end());
  const w::Vec2 chevron{chapter->rect.min.x + 8, chapter->rect.min.y + 14};
  h.gui.inject(w::InputEvent::pointer_moved(chevron));
  frame();
  h.gui.inject(w::InputEvent::pointer_button(chevron, w::PointerButton::Primary, true));
  frame();
  expect_rows_in_place(row_height, first_top);
  h.gui.inject(w::InputEvent::pointer_button(chevron, w::PointerButton::Primary, false));
  frame();
  // Whichever frame took the click drew what the stored states say at its end.
  expect_rows_in_place(row_height, first_top);
  const auto& expanded = h.app.panel_memory->bookmarks.expanded;
  const auto it = expanded.find({h.app.active()->doc.value, {2}});
  ASSERT_NE(it, expanded.end());
  EXPECT_FALSE(it->second);
  const auto after = std::ranges::find(rows, top_title(2), &Row::title);
  ASSERT_NE(after, rows.end());
  ASSERT_NE(after + 1, rows.end());
  EXPECT_EQ((after + 1)->title, top_title(3));
}

// Two files alike: one page, one bookmark "Only".
std::filesystem::path single_bookmark_file(const folvex_testing::TempDir& dir, const std::string& name) {
  const std::vector<std::string> outline = {
      "<< /Type /Outlines /First 5 0 R /Last 5 0 R /Count 1 >>",
      "<< /Title (Only) /Parent 4 0 R /Dest [3 0 R /Fit] >>"};
  return folvex_ui_tests::pages_file(dir, name, {{612, 792}}, outline, "/Outlines 4 0 R");
}

TEST(BookmarkRenameField, ShowsOnlyInItsDocumentAndGoesWithIt) {
  folvex_testing::TempDir dir;
  FrameHarness h;
  h.start();
  h.open(single_bookmark_file(dir, "first.pdf"));
  h.open(single_bookmark_file(dir, "second.pdf"));
  take_outlines(h.app);
  ASSERT_EQ(h.app.views.size(), 2u);
  const auto field_shown = [&] {
    bool shown = false;
    h.frame([&](w::Frame& f) { shown = node_labelled(f, "Bookmark title", w::Role::TextInput); });
    return shown;
  };
  h.app.active_view = 0;
  h.app.choose_right_panel(folvex_ui::RightPanel::Bookmarks);
  h.app.bookmark_action({folvex_ui::files::BookmarkAction::Kind::StartRename, {0}, {}});
  ASSERT_TRUE(h.app.bookmark_rename);
  EXPECT_TRUE(field_shown());
  // The same path in the other document: its row, no field; back in the first, the field again.
  h.app.active_view = 1;
  EXPECT_FALSE(field_shown());
  EXPECT_FALSE(field_shown());
  ASSERT_TRUE(h.app.bookmark_rename);
  EXPECT_EQ(h.app.bookmark_rename->doc, h.app.views[0].doc);
  h.app.active_view = 0;
  EXPECT_TRUE(field_shown());
  // Closed with its document.
  h.app.active_view = 1;
  h.app.close_tab(0);
  h.frame();
  h.frame();
  EXPECT_FALSE(h.app.bookmark_rename);
}

TEST(CommentSearchToggle, OpensEmptyClosesAgainAndAsksForTheFocus) {
  folvex_testing::TempDir dir;
  FrameHarness h;
  h.start();
  h.open(folvex_ui_tests::copy_of_minimal(dir, "one.pdf"));
  const auto toggle_on = [&](folvex_ui::RightPanel tab) {
    h.app.choose_right_panel(tab);
    const w::WidgetNode* found = nullptr;
    w::WidgetNode copy;
    h.frame([&](w::Frame& f) {
      found = node_labelled(f, "Search comments", w::Role::Button);
      if (found) copy = *found;
    });
    return found ? std::optional<w::WidgetNode>(copy) : std::nullopt;
  };
  EXPECT_FALSE(toggle_on(folvex_ui::RightPanel::Bookmarks));
  EXPECT_FALSE(toggle_on(folvex_ui::RightPanel::Search));
  auto toggle = toggle_on(folvex_ui::RightPanel::Comments);
  ASSERT_TRUE(toggle);
  EXPECT_FALSE(toggle->states.selected);
  auto& comments = h.app.active()->comments;
  EXPECT_FALSE(comments.search);

  h.gui.inject(w::InputEvent::access(toggle->id, w::AccessAction::Click));
  h.frame();
  ASSERT_TRUE(comments.search);
  EXPECT_EQ(*comments.search, "");
  toggle = toggle_on(folvex_ui::RightPanel::Comments);
  ASSERT_TRUE(toggle);
  EXPECT_TRUE(toggle->states.selected);

  // A second click closes the search and drops what was typed; the field is not drawn, so the
  // request for its focus stays.
  comments.search = "typed";
  comments.focus_search = false;
  h.gui.inject(w::InputEvent::access(toggle->id, w::AccessAction::Click));
  h.frame();
  EXPECT_FALSE(comments.search);
  EXPECT_TRUE(comments.focus_search);
  toggle = toggle_on(folvex_ui::RightPanel::Comments);
  ASSERT_TRUE(toggle);
  EXPECT_FALSE(toggle->states.selected);
}

}  // namespace right_panel_frames_test
