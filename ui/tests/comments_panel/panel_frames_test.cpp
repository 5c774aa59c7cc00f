// The Comments panel drawn in whole frames without a window, on a page of a few hundred notes:
// the cards on screen are the listed ones at every scroll position, the list reaches its last
// card, and what the panel keeps between frames (the listing, the cards' heights and offsets)
// gives way in the next frame to a search typed, an edited comment and a new selection.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "../support/frame_test_support.h"
#include "comments_panel/memory.h"
#include "folvex/testing/testing.h"
#include "folvex/ui/canvas/doc_view.h"

namespace comments_panel_frames_test {

namespace w = folvex_platform::window;
using folvex_ui_tests::FrameHarness;

constexpr int notes = 300;
constexpr int marked_every = 3;  // these carry a review state: a badge row their estimate lacks
constexpr int replies = notes / marked_every;

std::string note_text(int i) {
  std::string n = std::to_string(i);
  return "card " + std::string(3 - n.size(), '0') + n;
}

// One page holding the notes on a grid, each with its own text, every third one accepted (its
// card taller than the others).
std::filesystem::path notes_file(const folvex_testing::TempDir& dir) {
  std::vector<std::pair<std::uint32_t, std::string>> objects;
  std::string annots;
  for (int i = 0; i < notes + replies; ++i) annots += std::to_string(4 + i) + " 0 R ";
  objects.emplace_back(1, "<< /Type /Catalog /Pages 2 0 R >>");
  objects.emplace_back(2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>");
  objects.emplace_back(3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Annots [" +
                              annots + "] >>");
  for (int i = 0; i < notes; ++i) {
    const int x = i % 20 * 30, y = i / 20 * 50;
    objects.emplace_back(
        static_cast<std::uint32_t>(4 + i),
        "<< /Type /Annot /Subtype /Text /Rect [" + std::to_string(x) + " " + std::to_string(y) +
            " " + std::to_string(x + 20) + " " + std::to_string(y + 20) + "] /Contents (" +
            note_text(i) + ") /T (Tester) /NM (m" + std::to_string(i) + ") >>");
  }
  for (int r = 0; r < replies; ++r)
    objects.emplace_back(static_cast<std::uint32_t>(4 + notes + r),
                         "<< /Type /Annot /Subtype /Text /Rect [0 0 20 20] /IRT " +
                             std::to_string(4 + r * marked_every) +
                             " 0 R /State (Accepted) /StateModel (Review) /T (Tester) >>");
  const auto path = dir / "notes.pdf";
  folvex_testing::write_file(path, folvex_testing::pdf_with_objects(objects));
  return path;
}

struct Card {
  std::string text;
  w::Rect rect;
};

class CommentPanelFrames : public ::testing::Test {
 protected:
  void SetUp() override {
    h.start();
    h.open(notes_file(dir));
    ASSERT_EQ(record().info.annotations.size(), static_cast<std::size_t>(notes + replies));
    h.app.choose_right_panel(folvex_ui::RightPanel::Comments);
    frame();
    frame();
    ASSERT_TRUE(view().comments.panel_memory);
  }
  folvex_ui::canvas::DocView& view() { return *h.app.active(); }
  const folvex_engine::Document& record() { return *h.app.session.find(view().doc); }

  // One frame: the scroll area, and the cards' text labels drawn inside it, top to bottom.
  void frame() {
    h.frame([&](w::Frame& f) {
      cards.clear();
      bool found = false;
      for (const auto& n : f.tree().nodes()) {
        if (n.role == w::Role::ScrollArea && n.label == "right-panel-body") {
          area = n.rect;
          area_id = n.id;
          scroll_max = n.value ? n.value->maximum : 0;
          found = true;
        }
      }
      ASSERT_TRUE(found);
      for (const auto& n : f.tree().nodes())
        if (n.role == w::Role::Label && n.label.starts_with("card ") &&
            n.rect.min.x >= area.min.x - 1 && n.rect.max.x <= area.max.x + 1)
          cards.push_back({n.label, n.rect});
      std::ranges::sort(cards, {}, [](const Card& c) { return c.rect.min.y; });
    });
  }
  // The listed cards' texts in the panel's order.
  std::vector<std::string> listed() {
    const auto& m = *view().comments.panel_memory;
    std::vector<std::string> out;
    for (const auto& e : m.entries)
      out.push_back(record().info.annotations[e.record].contents.value_or(""));
    return out;
  }
  // The cards drawn follow each other in the list's order, and together they cover the visible
  // part: from above its top (or the list's first card) to below its bottom (or the last card).
  void expect_cards_cover_area() {
    const auto order = listed();
    ASSERT_FALSE(cards.empty());
    const auto k0 = static_cast<std::size_t>(std::ranges::find(order, cards.front().text) - order.begin());
    ASSERT_LT(k0, order.size()) << cards.front().text;
    for (std::size_t i = 0; i < cards.size(); ++i) {
      ASSERT_LT(k0 + i, order.size());
      EXPECT_EQ(cards[i].text, order[k0 + i]) << "card " << i;
      if (i > 0) EXPECT_GT(cards[i].rect.min.y, cards[i - 1].rect.max.y);
    }
    if (k0 > 0) EXPECT_LE(cards.front().rect.min.y, area.min.y);
    if (k0 + cards.size() < order.size()) EXPECT_GE(cards.back().rect.max.y, area.max.y);
  }
  void scroll_to(double at) {
    h.gui.inject(w::InputEvent::access(area_id, w::AccessAction::SetValue, at));
    frame();
    frame();  // a scroll set in a frame is drawn from the next
  }

  folvex_testing::TempDir dir;
  FrameHarness h;
  w::Rect area;
  w::WidgetId area_id = 0;
  double scroll_max = 0;
  std::vector<Card> cards;
};

TEST_F(CommentPanelFrames, CardsOnScreenAreTheListedOnesAtEveryScrollPosition) {
  ASSERT_EQ(listed().size(), static_cast<std::size_t>(notes));
  expect_cards_cover_area();
  EXPECT_EQ(cards.front().text, listed().front());
  ASSERT_GT(scroll_max, area.height() * 10) << "the extent covers the cards not drawn";
  for (const double share : {0.5, 0.33, 1.0, 0.25, 0.0}) {
    SCOPED_TRACE(share);
    scroll_to(scroll_max * share);
    expect_cards_cover_area();
  }
  // Scrolled to the end (the extent follows the heights drawn), the last card shows and nothing
  // is left below it.
  scroll_to(scroll_max);
  scroll_to(scroll_max);
  ASSERT_FALSE(cards.empty());
  EXPECT_EQ(cards.back().text, listed().back());
  EXPECT_LE(cards.back().rect.max.y, area.max.y + 1);
}

TEST_F(CommentPanelFrames, ASearchAnEditAndASelectionShowInTheNextFrame) {
  scroll_to(scroll_max / 2);
  // A search typed: the next frame draws only its matches, from the top.
  view().comments.search = "card 29";
  frame();
  frame();
  std::vector<std::string> drawn;
  for (const auto& c : cards) drawn.push_back(c.text);
  std::vector<std::string> expected;
  for (int i = 290; i < 300; ++i) expected.push_back(note_text(i));
  std::ranges::sort(drawn);
  EXPECT_EQ(drawn, expected);

  // An edited comment: its new text in the frame after the summary came.
  const auto& annotations = record().info.annotations;
  const auto it = std::ranges::find(annotations, std::optional<std::string>(note_text(295)),
                                    &folvex_render::inspect::Annotation::contents);
  ASSERT_NE(it, annotations.end());
  ASSERT_TRUE(h.app.apply_edit(folvex_engine::Edit{
      folvex_engine::edits::EditComment{"card 29 edited", it->page, it->index}}));
  h.app.settle_document(view().doc);
  frame();
  EXPECT_NE(std::ranges::find(cards, std::string("card 29 edited"), &Card::text), cards.end());
  EXPECT_EQ(std::ranges::find(cards, note_text(295), &Card::text), cards.end());

  // Back to every card, the one furthest down selected: the next frames bring it into view.
  view().comments.search.reset();
  frame();
  const auto& all = record().info.annotations;
  const auto last = std::ranges::find(all, std::optional<std::string>(note_text(notes - 1)),
                                      &folvex_render::inspect::Annotation::contents);
  ASSERT_NE(last, all.end());
  view().comments.selection = folvex_ui::comments::CommentRef{last->page, last->index};
  view().comments.scroll_to_selection = true;
  frame();
  frame();
  EXPECT_FALSE(view().comments.scroll_to_selection);
  const auto shown = std::ranges::find(cards, note_text(notes - 1), &Card::text);
  ASSERT_NE(shown, cards.end());
  EXPECT_GE(shown->rect.min.y, area.min.y);
  EXPECT_LE(shown->rect.max.y, area.max.y);
  expect_cards_cover_area();
}

}  // namespace comments_panel_frames_test
