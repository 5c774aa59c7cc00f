// Added text boxes without a window: opening and finishing boxes, the drawability check, the
// selection's upkeep, the drag geometry and the conversion to the library's shown space.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/canvas/page_xform.h"
#include "folvex/ui/content_ui/content_view.h"
#include "folvex/ui/content_ui/editor.h"
#include "folvex/ui/content_ui/item_geometry.h"
#include "folvex/ui/content_ui/shown_space.h"

namespace content_ui_tests {

namespace cu = folvex_ui::content_ui;
namespace ed = folvex_engine::edits;
using folvex_edit::added::Added;
using folvex_edit::added::Family;
using folvex_edit::added::Image;
using folvex_edit::added::Text;
using folvex_ui::canvas::Rect;
using folvex_ui::canvas::Vec2;

Added content_text_item(std::size_t page, std::string text, cu::Box rect = {50, 50, 250, 80}) {
  Text t;
  t.text = std::move(text);
  t.rect = rect;
  t.size = 18;
  t.family = Family::Times;
  t.bold = true;
  t.color = {0.2, 0.4, 0.6};
  t.align = 2;
  return Added{folvex_edit::added::Content{t}, page, {}};
}

Added content_picture_item(std::size_t page) {
  Image i;
  i.rect = {10, 10, 110, 110};
  return Added{folvex_edit::added::Content{i}, page, {}};
}

folvex_render::inspect::PageInfo content_page(std::array<float, 4> bounds, std::uint16_t rotation,
                                              float unit = 1) {
  folvex_render::inspect::PageInfo page;
  page.bounds = bounds;
  page.rotation = rotation;
  const float w = (bounds[2] - bounds[0]) * unit, h = (bounds[3] - bounds[1]) * unit;
  const bool turned = rotation == 90 || rotation == 270;
  page.view_width = turned ? h : w;
  page.view_height = turned ? w : h;
  return page;
}

TEST(AddedBoxes, ANewBoxIsOneLineOfItsSizeHighAndTwoHundredWide) {
  const struct {
    std::array<double, 2> at;
    double size;
    cu::Box rect;
  } cases[] = {
      {{100, 700}, 12, {100, 685.6, 300, 700}},
      {{0, 20}, 20, {0, -4, 200, 20}},
      {{-5.5, 0}, 8, {-5.5, -9.6, 194.5, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.size);
    cu::TextStyle style;
    style.size = c.size;
    const cu::TextDraft d = cu::new_draft(3, c.at, style);
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(d.rect[i], c.rect[i], 1e-9);
    EXPECT_EQ(d.page, 3u);
    EXPECT_TRUE(d.focus);
    EXPECT_TRUE(d.text.empty());
    EXPECT_FALSE(d.existing);
  }
}

TEST(AddedBoxes, ANewBoxOnATurnedPageRunsAcrossThePageAsShown) {
  for (const std::uint16_t rotation : {90, 180, 270}) {
    SCOPED_TRACE(rotation);
    const cu::ShownSpace space = cu::ShownSpace::of(content_page({36, 72, 576, 720}, rotation));
    const std::array<double, 2> click{300, 400};
    const cu::TextDraft d = cu::new_draft(0, click, {}, space);
    const cu::Box shown = space.shown_box(d.rect);
    const auto at = space.to_shown(click[0], click[1]);
    // The click is the shown box's top-left corner; 200 across and 14.4 down from it.
    EXPECT_NEAR(shown[0], at[0], 1e-9);
    EXPECT_NEAR(shown[3], at[1], 1e-9);
    EXPECT_NEAR(shown[2] - shown[0], 200, 1e-9);
    EXPECT_NEAR(shown[3] - shown[1], 14.4, 1e-9);
  }
}

TEST(AddedBoxes, FinishingMakesAtMostOneEditByTheBoxAndItsItem) {
  // Page 1 holds a text box (index 0) and a picture (index 1); page 0 a text box.
  const std::vector<Added> items{content_text_item(0, "other"), content_text_item(1, "Hello"),
                                 content_picture_item(1)};
  enum class Want { None, Add, Edit, Delete };
  const struct {
    const char* name;
    std::optional<std::size_t> existing;
    std::string text;
    Want want;
    std::string stored;  // the text the edit carries
  } cases[] = {
      {"new, trailing blanks dropped", std::nullopt, "Hello  ", Want::Add, "Hello"},
      {"new, leading blanks kept", std::nullopt, "  Hi\n", Want::Add, "  Hi"},
      {"new, only blanks", std::nullopt, "  \n \t", Want::None, ""},
      {"new, empty", std::nullopt, "", Want::None, ""},
      {"existing, emptied", 0, " \n ", Want::Delete, ""},
      {"existing, unchanged", 0, "Hello", Want::None, ""},
      {"existing, unchanged but trailing blank", 0, "Hello ", Want::None, ""},
      {"existing, changed", 0, "Hello there", Want::Edit, "Hello there"},
      {"existing, now a picture", 1, "Text", Want::None, ""},
      {"existing, gone", 2, "Text", Want::None, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cu::ContentView view;
    cu::TextDraft draft = cu::new_draft(1, {100, 700}, {});
    draft.existing = c.existing;
    draft.text = c.text;
    draft.style.size = 9;  // the box's copy; an existing item keeps its stored style
    const auto edit = cu::finish(view, draft, items, cu::ShownSpace{});
    switch (c.want) {
      case Want::None: EXPECT_FALSE(edit); break;
      case Want::Add: {
        ASSERT_TRUE(edit);
        const auto* add = std::get_if<ed::AddText>(&edit->value);
        ASSERT_TRUE(add);
        EXPECT_EQ(add->page, 1u);
        const auto& t = std::get<Text>(add->content.value);
        EXPECT_EQ(t.text, c.stored);
        EXPECT_EQ(t.size, 9);
        EXPECT_EQ(edit->label(), "Add text");
        // The page has two items: the new one will be the third.
        EXPECT_EQ(view.pending, (cu::ItemRef{1, 2}));
        break;
      }
      case Want::Edit: {
        ASSERT_TRUE(edit);
        const auto* change = std::get_if<ed::EditContent>(&edit->value);
        ASSERT_TRUE(change);
        EXPECT_EQ(change->page, 1u);
        EXPECT_EQ(change->index, 0u);
        Text want = std::get<Text>(items[1].content.value);
        want.text = c.stored;
        EXPECT_EQ(std::get<Text>(change->content.value), want);
        EXPECT_EQ(edit->label(), "Edit content");
        break;
      }
      case Want::Delete: {
        ASSERT_TRUE(edit);
        const auto* gone = std::get_if<ed::DeleteContent>(&edit->value);
        ASSERT_TRUE(gone);
        EXPECT_EQ(gone->page, 1u);
        EXPECT_EQ(gone->index, 0u);
        EXPECT_EQ(edit->label(), "Delete content");
        break;
      }
    }
    if (c.want != Want::Add) EXPECT_FALSE(view.pending);
  }
}

TEST(AddedBoxes, AnExistingBoxOpensWithItsStoredTextStyleAndPlace) {
  const Added item = content_text_item(2, "Stored", {10, 20, 110, 40});
  const auto page = content_page({0, 0, 600, 800}, 90);
  const cu::ShownSpace space = cu::ShownSpace::of(page);
  const auto d = cu::draft_of(item, 4, space);
  ASSERT_TRUE(d);
  EXPECT_EQ(d->existing, 4u);
  EXPECT_EQ(d->text, "Stored");
  EXPECT_EQ(d->style, cu::style_of(std::get<Text>(item.content.value)));
  EXPECT_EQ(d->rect, space.user_box({10, 20, 110, 40}));
  EXPECT_TRUE(d->focus);
  EXPECT_FALSE(cu::draft_of(content_picture_item(2), 0, space));
}

TEST(AddedBoxes, OnlyWesternEuropeanCharactersCanBeFinished) {
  const struct {
    std::string text;
    std::optional<char32_t> bad;
  } cases[] = {
      {"Caf\u00e9 \u20ac5 \u2014 \u201cquoted\u201d\tand\nmore", std::nullopt},
      {"\u0101", U'\u0101'},
      {"ok \u0101 then \u4e2d", U'\u0101'},
      {"ok \u4e2d", U'\u4e2d'},
      {"emoji \U0001F600", U'\U0001F600'},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    cu::ContentView view;
    view.draft = cu::new_draft(0, {0, 0}, {});
    view.draft->text = c.text;
    view.draft->focus = false;
    EXPECT_EQ(cu::undrawable(*view.draft, view.memo), c.bad);
    EXPECT_EQ(view.hold_blocked(), c.bad.has_value());
    EXPECT_EQ(view.draft->focus, c.bad.has_value());
  }
  EXPECT_EQ(cu::undrawable_message(U'\u0101'),
            "The standard fonts can't draw \u201c\u0101\u201d (U+0101). Only Western European "
            "characters can be added as text for now.");
  EXPECT_EQ(cu::undrawable_message(U'\U0001F600'),
            "The standard fonts can't draw \u201c\U0001F600\u201d (U+1F600). Only Western "
            "European characters can be added as text for now.");
  cu::ContentView none;
  EXPECT_FALSE(none.hold_blocked());
}

TEST(AddedBoxes, TheDrawabilityAnswerIsRememberedForUnchangedContent) {
  cu::ContentView view;
  cu::TextDraft d = cu::new_draft(0, {0, 0}, {});
  d.text = "\u0101";
  EXPECT_EQ(cu::undrawable(d, view.memo), U'\u0101');
  ASSERT_TRUE(view.memo.last);
  // A planted answer for the same content comes back: the check did not run again.
  view.memo.last->second = U'x';
  EXPECT_EQ(cu::undrawable(d, view.memo), U'x');
  // Trailing blanks are no change; other text is.
  d.text += "  ";
  EXPECT_EQ(cu::undrawable(d, view.memo), U'x');
  d.text = "plain";
  EXPECT_EQ(cu::undrawable(d, view.memo), std::nullopt);
}

TEST(AddedBoxes, TheSelectionFollowsThePageItems) {
  const std::vector<Added> items{content_text_item(0, "a"), content_text_item(0, "b"),
                                 content_text_item(1, "c")};
  const struct {
    const char* name;
    std::optional<cu::ItemRef> selected, pending;
    bool editing;
    std::optional<cu::ItemRef> after;
  } cases[] = {
      {"pending that exists is selected", cu::ItemRef{0, 0}, cu::ItemRef{0, 1}, true,
       cu::ItemRef{0, 1}},
      {"pending not there yet is dropped", cu::ItemRef{0, 0}, cu::ItemRef{1, 1}, true,
       cu::ItemRef{0, 0}},
      {"selection past the page's items goes", cu::ItemRef{1, 1}, std::nullopt, true,
       std::nullopt},
      {"selection on a page without items goes", cu::ItemRef{5, 0}, std::nullopt, true,
       std::nullopt},
      {"kept", cu::ItemRef{1, 0}, std::nullopt, true, cu::ItemRef{1, 0}},
      {"editing off", cu::ItemRef{1, 0}, cu::ItemRef{0, 0}, false, std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    cu::ContentView view;
    view.selected = c.selected;
    view.pending = c.pending;
    cu::keep_selection(view, items, c.editing);
    EXPECT_EQ(view.selected, c.after);
    EXPECT_FALSE(view.pending);
  }
}

TEST(AddedBoxes, SizeListAndSizeLabels) {
  EXPECT_EQ(std::vector<double>(cu::text_sizes.begin(), cu::text_sizes.end()),
            (std::vector<double>{8, 9, 10, 11, 12, 14, 16, 18, 20, 24, 28, 36, 48, 72}));
  EXPECT_EQ(cu::size_label(12), "12 pt");
  EXPECT_EQ(cu::size_label(72), "72 pt");
  EXPECT_EQ(cu::size_label(13.5), "13.5 pt");
}

TEST(AddedBoxes, TheEditorColourIsClampedAndTruncated) {
  const struct {
    std::array<double, 3> in;
    std::array<std::uint8_t, 3> out;
  } cases[] = {
      {{0, 0, 0}, {0, 0, 0}},
      {{1, 1, 1}, {255, 255, 255}},
      {{0.5, 0.999, 0.0039}, {127, 254, 0}},
      {{-0.5, 1.5, NAN}, {0, 255, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(cu::editor_colour(c.in), c.out);
}

TEST(AddedGeometry, HandlesItemsAndDrags) {
  const Rect r{100, 100, 200, 200};
  // Corner reach: exactly 6 points counts, a hair more does not.
  EXPECT_EQ(cu::hovered_corner(r, {106, 100}), (cu::Corner{true, true}));
  EXPECT_EQ(cu::hovered_corner(r, {106.01f, 100}), std::nullopt);
  EXPECT_EQ(cu::hovered_corner(r, {200, 106}), (cu::Corner{false, true}));
  EXPECT_EQ(cu::hovered_corner(r, {96, 204}), (cu::Corner{true, false}));
  EXPECT_EQ(cu::hovered_corner(r, {203, 203}), (cu::Corner{false, false}));
  EXPECT_EQ(cu::hovered_corner(r, {150, 150}), std::nullopt);
  // The later of two overlapping items is on top; the margin is 2 points.
  const std::vector<Rect> items{{0, 0, 50, 50}, {40, 40, 90, 90}};
  EXPECT_EQ(cu::hovered_item(items, {45, 45}), 1u);
  EXPECT_EQ(cu::hovered_item(items, {10, 10}), 0u);
  EXPECT_EQ(cu::hovered_item(items, {92, 92}), 1u);
  EXPECT_EQ(cu::hovered_item(items, {92.5f, 92}), std::nullopt);

  const struct {
    const char* name;
    cu::Corner corner;
    Vec2 d;
    bool picture;
    Rect want;
  } cases[] = {
      {"picture top-left by (50, 10): the larger factor 0.9", {true, true}, {50, 10}, true,
       {110, 110, 200, 200}},
      {"picture past the opposite corner keeps 5 %", {true, true}, {300, 300}, true,
       {195, 195, 200, 200}},
      {"picture bottom-right grows by the larger factor", {false, false}, {50, 10}, true,
       {100, 100, 250, 250}},
      {"text box resizes freely", {true, true}, {50, 10}, false, {150, 110, 200, 200}},
      {"text box dragged past its edge is normalised", {false, false}, {-150, 0}, false,
       {50, 100, 100, 200}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Rect got = cu::resized(r, c.corner, c.d, c.picture);
    EXPECT_NEAR(got.x0, c.want.x0, 1e-3);
    EXPECT_NEAR(got.y0, c.want.y0, 1e-3);
    EXPECT_NEAR(got.x1, c.want.x1, 1e-3);
    EXPECT_NEAR(got.y1, c.want.y1, 1e-3);
  }
  EXPECT_EQ(cu::moved(r, {5, -7}), (Rect{105, 93, 205, 193}));
}

// The conversion agrees with the screen mapping every page tool uses: a shown-space point is
// the displayed page's point (y flipped), and crop::to_user takes that to user space.
TEST(AddedShownSpace, AgreesWithTheScreenMappingOnTurnedAndCroppedPages) {
  const struct {
    const char* name;
    std::array<float, 4> bounds;
    std::uint16_t rotation;
    float unit;
  } cases[] = {
      {"plain", {0, 0, 612, 792}, 0, 1},
      {"crop box off the origin", {36, 72, 576, 720}, 0, 1},
      {"turned 90", {0, 0, 612, 792}, 90, 1},
      {"turned 90, cropped", {36, 72, 576, 720}, 90, 1},
      {"turned 180, cropped", {36, 72, 576, 720}, 180, 1},
      {"turned 270, cropped", {36, 72, 576, 720}, 270, 1},
      {"user unit 2, turned 90", {10, 20, 310, 420}, 90, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto page = content_page(c.bounds, c.rotation, c.unit);
    const cu::ShownSpace space = cu::ShownSpace::of(page);
    // The displayed page laid one point to one screen pixel at the origin, unturned by the view.
    folvex_ui::canvas::PageXform xf;
    xf.rect = {0, 0, page.view_width, page.view_height};
    xf.size = {page.view_width, page.view_height};
    for (const auto& [vx, vy] : {std::pair{0.0f, 0.0f}, std::pair{100.0f, 30.0f},
                                 std::pair{page.view_width, page.view_height}}) {
      const auto want = folvex_ui::crop::to_user(xf, {page}, 0, {vx, page.view_height - vy});
      const auto got = space.to_user(vx, vy);
      EXPECT_NEAR(got[0], want.x, 1e-3);
      EXPECT_NEAR(got[1], want.y, 1e-3);
      const auto back = space.to_shown(got[0], got[1]);
      EXPECT_NEAR(back[0], vx, 1e-9);
      EXPECT_NEAR(back[1], vy, 1e-9);
    }
    const cu::Box user{100, 200, 300, 250};
    const cu::Box round = space.user_box(space.shown_box(user));
    for (std::size_t i = 0; i < 4; ++i) EXPECT_NEAR(round[i], user[i], 1e-9);
  }
}

}  // namespace content_ui_tests
