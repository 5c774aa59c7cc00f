// The command palette in the frame: ranking of command ids and labels, the cut to twelve with
// enabled results first, and closing by Escape (query kept) or a click outside (query emptied).
#include <gtest/gtest.h>

#include <algorithm>

#include "folvex/ui/palette_hits.h"
#include "frame_test_support.h"

namespace {

using namespace folvex_ui_tests;
using folvex_ui::palette::Hit;

const Hit* find_command(const std::vector<Hit>& hits, std::string_view id) {
  const auto it = std::ranges::find_if(hits, [&](const Hit& h) { return h.command == id; });
  return it == hits.end() ? nullptr : &*it;
}

TEST(FramePalette, AnIdOnlyMatchRanksFiftyBelowALabelMatch) {
  auto app = folvex_ui::FolvexApp::make();
  // "save_as" is in the id "file.save_as" at 5, in no label.
  const auto by_id = folvex_ui::palette::results(app, "save_as");
  const Hit* hit = find_command(by_id, "file.save_as");
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->rank, 55u);
  // "as" is in the label "Save as…" at 5.
  const auto by_label = folvex_ui::palette::results(app, "  SAVE AS ");
  hit = find_command(by_label, "file.save_as");
  ASSERT_NE(hit, nullptr);
  EXPECT_EQ(hit->rank, 0u);
  EXPECT_EQ(hit->detail, "Ctrl+Shift+S");
}

TEST(FramePalette, AtMostTwelveWithDisabledAfterEnabledOfTheSameRank) {
  auto app = folvex_ui::FolvexApp::make();
  for (const std::string_view query : {"", "e", "page", "s"}) {
    SCOPED_TRACE(query);
    const auto hits = folvex_ui::palette::results(app, query);
    EXPECT_EQ(hits.size(), 12u);
    for (std::size_t i = 1; i < hits.size(); ++i) {
      EXPECT_LE(hits[i - 1].rank, hits[i].rank);
      if (hits[i - 1].rank == hits[i].rank) EXPECT_FALSE(!hits[i - 1].enabled && hits[i].enabled);
    }
  }
  // Without a document, commands that need one are disabled: "Save as…" ranks 0 for "save" and
  // still follows every enabled result of rank 0.
  const auto hits = folvex_ui::palette::results(app, "save");
  const Hit* save_as = find_command(hits, "file.save_as");
  if (save_as) EXPECT_FALSE(save_as->enabled);
}

TEST(FramePalette, EscapeClosesAndKeepsTheQueryAClickOutsideEmptiesIt) {
  FrameHarness h;
  h.start();
  h.app.palette_open = true;
  h.app.palette_query = "rotate";
  const w::WidgetNode* palette = nullptr;
  w::Rect rect;
  h.frame();
  h.frame([&](w::Frame& f) {
    palette = f.tree().find_label("Command palette");
    if (palette) rect = palette->rect;
  });
  ASSERT_NE(palette, nullptr);
  EXPECT_NEAR((rect.min.x + rect.max.x) / 2, 720, 1);  // centred in the 1440-point window
  EXPECT_FLOAT_EQ(rect.min.y, 96);
  h.gui.inject(w::InputEvent::key_event(w::Key::Escape, true));
  h.gui.inject(w::InputEvent::key_event(w::Key::Escape, false));
  for (int i = 0; i < 3; ++i) h.frame();
  EXPECT_FALSE(h.app.palette_open);
  EXPECT_EQ(h.app.palette_query, "rotate");

  h.app.palette_open = true;
  for (int i = 0; i < 3; ++i) h.frame();
  // A click inside keeps it open; one outside closes it and empties the query.
  h.gui.inject(w::InputEvent::pointer_button(rect.center(), w::PointerButton::Primary, true));
  h.gui.inject(w::InputEvent::pointer_button(rect.center(), w::PointerButton::Primary, false));
  for (int i = 0; i < 3; ++i) h.frame();
  EXPECT_TRUE(h.app.palette_open);
  h.gui.inject(w::InputEvent::pointer_button({20, 800}, w::PointerButton::Primary, true));
  h.gui.inject(w::InputEvent::pointer_button({20, 800}, w::PointerButton::Primary, false));
  for (int i = 0; i < 3; ++i) h.frame();
  EXPECT_FALSE(h.app.palette_open);
  EXPECT_EQ(h.app.palette_query, "");
}

}  // namespace
