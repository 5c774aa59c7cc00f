// The grid's pieces without a window: thumbnail lookups and reports, page lists, layout, the
// fitted name, which cards expand or show sheets, the drag labels, page-size steps and keys, and
// the anchoring step.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "folvex/testing/testing.h"
#include "folvex/ui/combine/combine_tab.h"
#include "folvex/ui/combine_grid/grid_model.h"
#include "folvex/ui/combine_grid/page_list.h"
#include "folvex/ui/combine_grid/thumbs.h"

namespace grid_model_test {

using namespace folvex_ui::combine_grid;
namespace cu = folvex_ui::combine_ui;
namespace raster = folvex_render::raster;

folvex_ui::canvas::TextureHandle sized_texture(std::uint32_t w, std::uint32_t h) {
  auto t = std::make_shared<folvex_ui::canvas::Texture>();
  t->width = w;
  t->height = h;
  t->gui_id = 7;
  return t;
}

raster::Bytes one_page_pdf() {
  const std::string text = folvex_testing::pdf_with_objects(
      {{1, "<< /Type /Catalog /Pages 2 0 R >>"},
       {2, "<< /Type /Pages /Kids [3 0 R] /Count 1 >>"},
       {3, "<< /Type /Page /Parent 2 0 R /MediaBox [0 0 200 300] >>"}});
  return std::make_shared<const std::vector<std::uint8_t>>(text.begin(), text.end());
}

TEST(CombineThumbs, LookAndStateAnswerByTheSourcePageAndSize) {
  const Source source{11, 1}, unlocked{11, 2};
  const SizeKey size{240, 320}, other{256, 336};
  Thumbs thumbs;
  thumbs.entries[{5, 0}] = Entry{sized_texture(240, 320), {}, source, 0, size, 0, 240 * 320 * 4};
  thumbs.entries[{5, 1}] = Entry{{}, std::string("no such page"), source, 1, size, 0, 0};
  thumbs.frame = 9;

  const Look fresh = thumbs.look(5, 0, source, 0, size);
  ASSERT_TRUE(std::holds_alternative<look::Fresh>(fresh));
  EXPECT_EQ(thumbs.entries.at((ThumbKey{5, 0})).last_used, 9u);
  const Look resized = thumbs.look(5, 0, source, 0, other);
  ASSERT_TRUE(std::holds_alternative<look::Stale>(resized));
  EXPECT_NE(std::get<look::Stale>(resized).texture, nullptr);  // shown scaled meanwhile
  // A new unlock stamp makes the old image unusable: nothing to paint until the new one comes.
  thumbs.frame = 10;
  const Look after_unlock = thumbs.look(5, 0, unlocked, 0, size);
  ASSERT_TRUE(std::holds_alternative<look::Stale>(after_unlock));
  EXPECT_EQ(std::get<look::Stale>(after_unlock).texture, nullptr);
  EXPECT_EQ(thumbs.entries.at((ThumbKey{5, 0})).last_used, 9u);
  // A failure stays one at every size.
  for (const SizeKey s : {size, other}) {
    const Look failed = thumbs.look(5, 1, source, 1, s);
    ASSERT_TRUE(std::holds_alternative<look::Failed>(failed));
    EXPECT_EQ(std::get<look::Failed>(failed).error, "no such page");
  }

  // A failure wins over a job queued again for the key; a job alone is pending.
  thumbs.jobs.push_back({raster::RenderPool::with_mode(one_page_pdf(), 1, {}, true), {5, 1}, source, 1, size, 1});
  thumbs.jobs.push_back({raster::RenderPool::with_mode(one_page_pdf(), 1, {}, true), {5, 2}, source, 2, size, 2});
  struct Case {
    std::size_t page;
    std::string text;
  };
  for (const Case& c : std::vector<Case>{{0, "Ready { page: 0, width: 240, height: 320 }"},
                                         {1, "Failed(\"no such page\")"},
                                         {2, "Pending"},
                                         {3, "None"}}) {
    SCOPED_TRACE(c.page);
    EXPECT_EQ(debug_text(thumbs.state(5, c.page)), c.text);
  }
  EXPECT_EQ(debug_text(ThumbState{thumb_state::Failed{"a \"quoted\"\\path\n"}}),
            "Failed(\"a \\\"quoted\\\"\\\\path\\n\")");
}

TEST(CombineThumbs, SizeKeysRoundUpToSixteenAndSaturate) {
  EXPECT_EQ(size_key(0.2, 16.0), (SizeKey{16, 16}));
  EXPECT_EQ(size_key(240.0, 320.5), (SizeKey{240, 336}));
  EXPECT_EQ(size_key(1e12, std::nan("")), (SizeKey{0xFFFFFFFFu, 0xFFFFFFFFu}));
}

cu::CombineFile paged_file(std::uint64_t id, std::size_t pages, std::string range = "") {
  cu::CombineFile f;
  f.id = f.origin = id;
  f.pages = pages;
  f.range = std::move(range);
  return f;
}

TEST(CombinePageLists, ShowOneToTwoThousandPagesAndAreKeptUntilTheRangeChanges) {
  struct Case {
    std::size_t pages;
    std::optional<std::size_t> shown;
  };
  for (const Case& c : std::vector<Case>{{2000, 2000}, {2001, std::nullopt}, {1, 1}}) {
    SCOPED_TRACE(c.pages);
    PageLists lists;
    const auto got = pages_shown(lists, paged_file(1, c.pages));
    ASSERT_EQ(got.has_value(), c.shown.has_value());
    if (got) EXPECT_EQ(got->pages->size(), *c.shown);
    EXPECT_EQ(lists.size(), 1u);  // a list too long is still kept
  }
  PageLists lists;
  auto file = paged_file(1, 10, "3-1, 3");
  const auto first = pages_shown(lists, file);
  ASSERT_TRUE(first);
  EXPECT_EQ(*first->pages, (std::vector<std::size_t>{2, 1, 0, 2}));
  EXPECT_EQ(*first->sorted, (std::vector<std::size_t>{0, 1, 2, 2}));
  EXPECT_EQ(pages_shown(lists, file)->pages, first->pages);  // the same shared list
  file.range = "9-10";
  EXPECT_EQ(*pages_shown(lists, file)->pages, (std::vector<std::size_t>{8, 9}));
  file.range = "12";
  EXPECT_FALSE(pages_shown(lists, file));
  auto locked = paged_file(2, 4);
  locked.access = cu::Access::Locked;
  EXPECT_FALSE(pages_shown(lists, locked));
}

TEST(CombineGridModel, LayoutCentresTheColumnsAndKeepsOneWhenTheCardOverhangs) {
  struct Case {
    float avail, card;
    std::size_t items, columns, rows;
    float left;
  };
  for (const Case& c : std::vector<Case>{{100, 200, 3, 1, 3, 50},
                                         {16 + 184 * 4 + 20, 184, 10, 4, 3, 50 + 18},
                                         {400, 184, 0, 2, 0, 50 + 16}}) {
    SCOPED_TRACE(c.avail);
    const Layout l = layout(c.items, {c.card, 262}, c.avail, 50);
    EXPECT_EQ(l.columns, c.columns);
    EXPECT_EQ(l.rows, c.rows);
    EXPECT_FLOAT_EQ(l.left, c.left);
    EXPECT_FLOAT_EQ(l.height, 262.0f * static_cast<float>(c.rows));
  }
  EXPECT_EQ(card_cell(1.0f), (Vec2{184, 262}));
  EXPECT_EQ(thumb_box(std::nanf("")), (Vec2{132, 172}));
  // One row above and one below the visible band.
  EXPECT_EQ(drawn_rows(10, 262, 0, 500), (std::pair<std::size_t, std::size_t>{0, 3}));
  EXPECT_EQ(drawn_rows(10, 262, 12 + 262 * 3 + 1, 12 + 262 * 4), (std::pair<std::size_t, std::size_t>{2, 5}));
  EXPECT_EQ(drawn_rows(10, 262, 12 + 262 * 9, 12 + 262 * 12), (std::pair<std::size_t, std::size_t>{8, 10}));
}

TEST(CombineGridModel, FitNameKeepsAShortExtensionAfterTheEllipsis) {
  // One point per character, so that the widths are counted characters.
  const auto chars = [](std::string_view s) {
    float n = 0;
    for (const char c : s) n += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
    return n;
  };
  struct Case {
    std::string name;
    float width;
    std::string fitted;
  };
  for (const Case& c : std::vector<Case>{
           {"short.pdf", 20, "short.pdf"},
           {"a-rather-long-report-name.pdf", 12, "a-rathe\u2026.pdf"},
           {"no-extension-at-all", 10, "no-extens\u2026"},
           {".hidden-settings-file", 10, ".hidden-s\u2026"},
           {"drawing.sixchr", 10, "drawing.s\u2026"},
           {"\u00e9t\u00e9-\u00e9t\u00e9-\u00e9t\u00e9.pdf", 8, "\u00e9t\u00e9\u2026.pdf"},
           {"x.pdf", 2, "\u2026.pdf"},
       }) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(fit_name(c.name, c.width, chars), c.fitted);
  }
}

TEST(CombineGridModel, ExpandSheetsAndDragLabels) {
  EXPECT_TRUE(expandable(2000));
  EXPECT_FALSE(expandable(2001));
  EXPECT_FALSE(expandable(1));
  EXPECT_FALSE(sheets_behind(1));
  EXPECT_TRUE(sheets_behind(2));
  // An unselected file dragged among three selected ones moves alone.
  EXPECT_EQ(file_drag_label(false, 3), "1 file");
  EXPECT_EQ(file_drag_label(true, 3), "3 files");
  EXPECT_EQ(file_drag_label(true, 0), "0 files");
  EXPECT_EQ(page_drag_label(true, 4), "4 pages");
  EXPECT_EQ(page_drag_label(false, 4), "1 page");
  EXPECT_EQ(page_drag_label(true, 1), "1 page");
}

TEST(CombineGridModel, PageSizeStepsAndKeys) {
  struct Case {
    float from, up, down;
  };
  for (const Case& c : std::vector<Case>{{0.65f, 0.8f, 0.6f}, {1.0f, 1.25f, 0.8f}, {1.1f, 1.25f, 1.0f},
                                         {2.0f, 2.0f, 1.75f}, {0.6f, 0.8f, 0.6f}}) {
    SCOPED_TRACE(c.from);
    EXPECT_FLOAT_EQ(zoom_up(c.from), c.up);
    EXPECT_FLOAT_EQ(zoom_down(c.from), c.down);
  }
  EXPECT_EQ(zoom_keys(1.0f, false, true, true), std::nullopt);  // plus and minus in one frame
  EXPECT_EQ(zoom_keys(1.5f, true, true, false), 1.0f);
  EXPECT_EQ(zoom_keys(1.0f, false, false, true), 0.8f);
  EXPECT_EQ(zoom_keys(1.0f, false, false, false), std::nullopt);
  EXPECT_FLOAT_EQ(clamp_zoom(5), 2.0f);
  EXPECT_FLOAT_EQ(clamp_zoom(INFINITY), 1.0f);
}

// Ten whole-file cards in two columns of 184-point cells.
struct AnchorGrid {
  std::vector<AnchorItem> items;
  std::vector<GridCell> drawn;
  AnchorGrid(float scroll) {
    for (std::uint64_t i = 0; i < 10; ++i) {
      items.push_back({100 + i, 0});
      const float x = static_cast<float>(i % 2) * 184, y = 12 + static_cast<float>(i / 2) * 262 - scroll;
      drawn.push_back({i, {x, y, x + 184, y + 262}});
    }
  }
  ZoomInput input(float zoom, float factor, Vec2 pointer, double now) const {
    ZoomInput in;
    in.zoom = zoom;
    in.factor = factor;
    in.pointer = pointer;
    in.area = {0, 0, 16 + 184 * 2, 500};
    in.now = now;
    in.avail = 16 + 184 * 2;
    in.items = items;
    in.drawn = drawn;
    return in;
  }
};

TEST(CombineGridModel, PageSizeChangesKeepTheCardUnderThePointer) {
  const AnchorGrid grid(100);
  ZoomAnchor anchor;
  // Within the tolerance nothing changes; outside the grid nothing changes.
  auto out = apply_zoom(grid.input(1.0f, 1.0005f, {200, 300}, 1.0), anchor);
  EXPECT_FLOAT_EQ(out.zoom, 1.0f);
  EXPECT_FALSE(out.scroll);
  EXPECT_FALSE(anchor.present);
  out = apply_zoom(grid.input(1.0f, 1.5f, {900, 300}, 1.0), anchor);
  EXPECT_FLOAT_EQ(out.zoom, 1.0f);
  // At the bound nothing scrolls; past it the size stops at the bound.
  out = apply_zoom(grid.input(2.0f, 1.5f, {200, 300}, 1.0), anchor);
  EXPECT_FLOAT_EQ(out.zoom, 2.0f);
  EXPECT_FALSE(out.scroll);
  out = apply_zoom(grid.input(0.7f, 0.5f, {200, 300}, 1.0), anchor);
  EXPECT_FLOAT_EQ(out.zoom, 0.6f);
  anchor = {};

  // The pointer at (200, 300) is over card 3 (row 1, column 1), whose top is 174 into the view.
  out = apply_zoom(grid.input(1.0f, 1.25f, {200, 300}, 5.0), anchor);
  EXPECT_FLOAT_EQ(out.zoom, 1.25f);
  ASSERT_TRUE(anchor.present);
  EXPECT_EQ(anchor.file, 103u);
  EXPECT_FLOAT_EQ(anchor.offset, 12 + 262 - 100);
  // At 1.25 one column fits (16 + 217 × 2 > 384): card 3 is in row 3 of 305-point rows.
  ASSERT_TRUE(out.scroll);
  EXPECT_FLOAT_EQ(*out.scroll, 3 * 305.0f + 12 - anchor.offset);
  // A frame within half a second keeps the same card and offset, wherever the pointer is now.
  const AnchorGrid moved(*out.scroll);
  const float offset = anchor.offset;
  out = apply_zoom(moved.input(1.25f, 1.2f, {20, 40}, 5.3), anchor);
  EXPECT_FLOAT_EQ(out.zoom, 1.5f);
  EXPECT_EQ(anchor.file, 103u);
  EXPECT_FLOAT_EQ(anchor.offset, offset);
  EXPECT_FLOAT_EQ(*out.scroll, 3 * 348.0f + 12 - offset);
  // Later than that the card under the pointer is taken again.
  out = apply_zoom(moved.input(1.5f, 1.1f, {20, 40}, 6.0), anchor);
  EXPECT_NE(anchor.file, 103u);
  // A dragged card holds the size.
  auto dragging = grid.input(1.0f, 1.5f, {200, 300}, 9.0);
  dragging.dragging = true;
  EXPECT_FLOAT_EQ(apply_zoom(dragging, anchor).zoom, 1.0f);
  // A request is applied like a gesture; one that is not a number changes nothing.
  auto asked = grid.input(1.0f, 1.0f, {900, 900}, 20.0);
  asked.request = 0.8f;
  EXPECT_FLOAT_EQ(apply_zoom(asked, anchor).zoom, 0.8f);
  asked.request = std::nanf("");
  EXPECT_FLOAT_EQ(apply_zoom(asked, anchor).zoom, 1.0f);
}

}  // namespace grid_model_test
