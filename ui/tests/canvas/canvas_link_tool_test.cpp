// The link tool's stage on a page, given gestures as the page area reports them and the input
// clock as the frame reads it: drawing a rectangle, selecting and opening links by clicks, and
// what the view forgets when the document changes.
#include <gtest/gtest.h>

#include <vector>

#include "../support/comments_test_support.h"
#include "canvas/link_tool_stage.h"

namespace folvex_ui_tests {
namespace {

using namespace folvex_ui::canvas;
namespace fx = comments_fixture;
using folvex_annot::links::LinkItem;

LinkItem link_at(std::size_t index, std::array<double, 4> rect, std::size_t page = 0) {
  LinkItem l;
  l.page = page;
  l.index = index;
  l.rect = rect;
  return l;
}

// A 612 × 792 page drawn at one point per point from (100, 50); links 3 and 5 of page 0 overlap,
// link 1 of page 1 is elsewhere.
struct LinkFixture {
  fx::DocInfo info;
  std::vector<LinkItem> links{link_at(3, {100, 600, 300, 700}), link_at(5, {200, 650, 400, 750}),
                              link_at(1, {100, 600, 300, 700}, 1)};
  DocView view;
  LinkFixture() {
    info.pages.push_back(fx::page_of(612, 792));
    info.pages.push_back(fx::page_of(612, 792));
  }
  LinkStageCx cx(double now = 0) const {
    LinkStageCx c;
    c.links = links;
    c.summary = &info;
    c.page = 0;
    c.xform.rect = {100, 50, 712, 842};
    c.xform.size = {612, 792};
    c.now = now;
    return c;
  }
  // Screen points of page points (y up).
  static Vec2 at(float x, float y) { return {100 + x, 50 + 792 - y}; }

  bool click(Vec2 p, double now, std::uint32_t count = 1) {
    PointerFrame f;
    f.hovered = f.clicked = true;
    f.release_count = count;
    f.pointer = f.press_origin = p;
    PageStageOut out;
    return link_tool_stage(view, cx(now), f, out);
  }
  // A drag as the page area reports it: the start, one frame on the way, the release (at
  // `to`, or with the pointer gone when `released_outside`).
  void drag(Vec2 from, Vec2 to, bool released_outside = false) {
    PageStageOut out;
    PointerFrame f;
    f.hovered = f.any_down = f.drag_started = f.dragged = true;
    f.press_origin = from;
    f.pointer = Vec2{from.x + 2, from.y + 2};
    EXPECT_TRUE(link_tool_stage(view, cx(), f, out));
    f.drag_started = false;
    f.pointer = to;
    EXPECT_TRUE(link_tool_stage(view, cx(), f, out));
    EXPECT_TRUE(view.link_drag);
    f.dragged = f.any_down = false;
    f.drag_stopped = true;
    if (released_outside) f.pointer.reset();
    EXPECT_TRUE(link_tool_stage(view, cx(), f, out));
    EXPECT_FALSE(view.link_drag);
  }
};

TEST(LinkToolStage, ClicksSelectAndASecondOneInHalfASecondOpensTheProperties) {
  struct Case {
    const char* name;
    double second_at;
    std::uint32_t count;  // the toolkit's click count of the second click
    bool opens;
  };
  const Case cases[] = {
      {"0.4 s apart", 10.4, 1, true},
      {"0.5 s apart", 10.5, 1, false},
      {"the toolkit's double click", 10.5, 2, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkFixture f;
    EXPECT_TRUE(f.click(LinkFixture::at(150, 620), 10.0));
    EXPECT_EQ(f.view.selected_link, (LinkRef{0, 3}));
    EXPECT_FALSE(f.view.link_props_request);
    EXPECT_TRUE(f.click(LinkFixture::at(160, 630), c.second_at, c.count));
    EXPECT_EQ(f.view.selected_link, (LinkRef{0, 3}));
    EXPECT_EQ(f.view.link_props_request.has_value(), c.opens);
    if (c.opens) {
      EXPECT_EQ(*f.view.link_props_request, (LinkRef{0, 3}));
      EXPECT_FALSE(f.view.last_link_click);
    }
  }
}

TEST(LinkToolStage, QuickClicksOnTwoLinksOnlySelectTheSecond) {
  LinkFixture f;
  f.click(LinkFixture::at(150, 620), 1.0);
  f.click(LinkFixture::at(350, 740), 1.2);
  EXPECT_EQ(f.view.selected_link, (LinkRef{0, 5}));
  EXPECT_FALSE(f.view.link_props_request);
}

TEST(LinkToolStage, TheLinkUnderThePointerReachesTwoPointsOutAndTheFirstOfOverlappingOnesWins) {
  struct Case {
    const char* name;
    Vec2 point;
    std::optional<std::size_t> under;  // position in the list
  };
  const Case cases[] = {
      {"2 points left of the first link", LinkFixture::at(98, 620), 0},
      {"2.5 points left of it", LinkFixture::at(97.5f, 620), std::nullopt},
      {"2 points above the second", LinkFixture::at(390, 752), 1},
      {"where both overlap", LinkFixture::at(250, 680), 0},
      {"only the second", LinkFixture::at(350, 740), 1},
      {"empty page space", LinkFixture::at(500, 100), std::nullopt},
  };
  const LinkFixture f;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(link_under(f.cx(), c.point), c.under);
  }
}

TEST(LinkToolStage, AClickOnEmptySpaceClearsTheSelectionAndCursorsTellLinksApart) {
  LinkFixture f;
  f.click(LinkFixture::at(150, 620), 1.0);
  ASSERT_TRUE(f.view.selected_link);
  f.click(LinkFixture::at(500, 100), 1.1);
  EXPECT_FALSE(f.view.selected_link);
  EXPECT_FALSE(f.view.last_link_click);

  PointerFrame hover;
  hover.hovered = true;
  hover.pointer = LinkFixture::at(150, 620);
  PageStageOut out;
  EXPECT_FALSE(link_tool_stage(f.view, f.cx(), hover, out));
  EXPECT_EQ(out.cursor, PageCursor::PointingHand);
  hover.pointer = LinkFixture::at(500, 100);
  EXPECT_FALSE(link_tool_stage(f.view, f.cx(), hover, out));
  EXPECT_EQ(out.cursor, PageCursor::Crosshair);
  // Off the page the gesture is passed on untouched.
  hover.pointer = Vec2{20, 20};
  hover.clicked = true;
  PageStageOut off;
  EXPECT_FALSE(link_tool_stage(f.view, f.cx(), hover, off));
  EXPECT_EQ(off.cursor, PageCursor::Unset);
}

TEST(LinkToolStage, ADrawnRectangleIsCutToThePageAndATinyOneIsDropped) {
  struct Case {
    const char* name;
    Vec2 from, to;
    bool outside = false;
    std::optional<DrawnLinkRect> want;
  };
  const Case cases[] = {
      {"100 × 50 on the page", LinkFixture::at(50, 500), LinkFixture::at(150, 450), false,
       DrawnLinkRect{0, {50, 450}, {150, 500}}},
      {"drawn upwards and leftwards", LinkFixture::at(150, 450), LinkFixture::at(50, 500), false,
       DrawnLinkRect{0, {50, 450}, {150, 500}}},
      {"off the page's right and bottom edges", LinkFixture::at(500, 60),
       LinkFixture::at(700, -40), false, DrawnLinkRect{0, {500, 0}, {612, 60}}},
      {"released outside the window", LinkFixture::at(50, 500), LinkFixture::at(150, 450), true,
       DrawnLinkRect{0, {50, 450}, {150, 500}}},
      {"3 × 3", LinkFixture::at(50, 500), LinkFixture::at(53, 497), false, std::nullopt},
      {"100 wide but cut to 3 high", LinkFixture::at(50, 3), LinkFixture::at(150, -20), false,
       std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    LinkFixture f;
    f.drag(c.from, c.to, c.outside);
    ASSERT_EQ(f.view.pending_link_rect.has_value(), c.want.has_value());
    if (!c.want) continue;
    const DrawnLinkRect& got = *f.view.pending_link_rect;
    EXPECT_EQ(got.page, c.want->page);
    for (int i = 0; i < 2; ++i) {
      EXPECT_NEAR(got.low[i], c.want->low[i], 1e-3);
      EXPECT_NEAR(got.high[i], c.want->high[i], 1e-3);
    }
  }
}

TEST(LinkToolStage, ADrawnRectangleOnATurnedViewIsInPageSpace) {
  // The view turned 90° clockwise: the page's left edge is at the screen's top.
  LinkFixture f;
  LinkStageCx cx = f.cx();
  cx.xform.rect = {0, 0, 792, 612};
  cx.xform.rotation = 90;
  PageStageOut out;
  PointerFrame p;
  p.hovered = p.any_down = p.drag_started = p.dragged = true;
  p.press_origin = Vec2{100, 10};
  p.pointer = Vec2{200, 60};
  link_tool_stage(f.view, cx, p, out);
  p.drag_started = p.dragged = p.any_down = false;
  p.drag_stopped = true;
  link_tool_stage(f.view, cx, p, out);
  ASSERT_TRUE(f.view.pending_link_rect);
  // Screen x runs up the page from its bottom edge, screen y rightwards from its left edge.
  EXPECT_NEAR(f.view.pending_link_rect->low[0], 10, 1e-3);
  EXPECT_NEAR(f.view.pending_link_rect->high[0], 60, 1e-3);
  EXPECT_NEAR(f.view.pending_link_rect->low[1], 100, 1e-3);
  EXPECT_NEAR(f.view.pending_link_rect->high[1], 200, 1e-3);
}

TEST(LinkToolStage, AChangedDocumentForgetsTheLinkSelectionAndGesture) {
  LinkFixture f;
  f.click(LinkFixture::at(150, 620), 1.0);
  f.view.link_drag = LinkDrag{0, {1, 1}, {2, 2}};
  ASSERT_TRUE(f.view.selected_link && f.view.last_link_click);
  f.view.document_changed(f.info);
  EXPECT_FALSE(f.view.selected_link);
  EXPECT_FALSE(f.view.last_link_click);
  EXPECT_FALSE(f.view.link_drag);
  // A change of one page's comments forgets that page's link, whose index may have moved.
  f.click(LinkFixture::at(150, 620), 2.0);
  f.view.page_changed(1);
  EXPECT_TRUE(f.view.selected_link);
  f.view.page_changed(0);
  EXPECT_FALSE(f.view.selected_link);
}

}  // namespace
}  // namespace folvex_ui_tests
