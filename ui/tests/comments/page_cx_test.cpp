// The comment tools' page context: the mapping between screen and page for every pairing of page
// and view rotation, the hit test's reach, the handles, the resize rules and the Fill & Sign
// hand-over.
#include <gtest/gtest.h>

#include <cmath>

#include "folvex/ui/comments/drawing.h"
#include "folvex/ui/comments/page_cx.h"
#include "../support/comments_test_support.h"

namespace {

using namespace folvex_ui::comments;
using folvex_ui::canvas::Rect;
using folvex_ui::canvas::Vec2;
namespace fx = folvex_ui_tests::comments_fixture;

// All sixteen pairs of turns go through one scaled and shifted view, first with a known corner,
// then with round trips of points and of a rectangle. The corner check is needed because a round
// trip alone would also pass if both directions shared the same wrong turn.
TEST(CommentPageCx, ScreenToPageAndBackForEveryPageAndViewRotation) {
  // Where the screen's top-left corner of the page lands: the PDF meaning of a clockwise turn
  // of the page (and the view adds to it).
  const std::array<PagePoint, 4> top_left = {{{0, 792}, {0, 0}, {612, 0}, {612, 792}}};
  for (const std::uint16_t page_turn : {0, 90, 180, 270}) {
    for (const std::uint16_t view_turn : {0, 90, 180, 270}) {
      SCOPED_TRACE(testing::Message() << "page " << page_turn << ", view " << view_turn);
      fx::DocInfo info;
      info.pages = {fx::page_of(612, 792, page_turn)};
      // At 1.5 pixels per point and an offset of (30, 40), the unturned page ends at 30 + 918 =
      // 948 and 40 + 1188 = 1228, the last point of the round trip below. With a quarter turn that
      // point lies outside the page, so the mapping must hold there too.
      const PageCx cx = fx::context_for(info, 0, 1.5f, {30, 40}, view_turn);
      const auto corner = cx.to_user({cx.xform.rect.x0, cx.xform.rect.y0});
      // The turns add up and wrap at 360: page 270 with view 180 gives 450, then 90, so entry 1
      // and the corner (0, 0).
      const auto& want = top_left[((page_turn + view_turn) % 360) / 90];
      EXPECT_NEAR(corner[0], want[0], 1e-3);
      EXPECT_NEAR(corner[1], want[1], 1e-3);
      for (const Vec2 p : {Vec2{30, 40}, Vec2{31.5f, 700.25f}, Vec2{500, 300}, Vec2{123.4f, 987.6f},
                           Vec2{948, 1228}}) {
        const Vec2 back = cx.to_screen(cx.to_user(p));
        // Screen points hold floats, so the way back is compared with a small tolerance and not
        // exactly.
        EXPECT_NEAR(back.x, p.x, 2e-3) << p.x << ", " << p.y;
        EXPECT_NEAR(back.y, p.y, 2e-3) << p.x << ", " << p.y;
      }
      // A page rectangle comes back as itself through the screen.
      const PageRect r{100, 200, 300, 250};
      // At a quarter turn the screen's top left is a different corner of the page rectangle. The
      // result must still be in the order left, bottom, right, top, or the element by element
      // comparison would meet swapped edges.
      const PageRect again = cx.rect_to_user(cx.rect_to_screen(r));
      for (std::size_t k = 0; k < 4; ++k) EXPECT_NEAR(again[k], r[k], 1e-2);
    }
  }
}

// One page of 200 × 100 points shown at one pixel per point: a comment at (50, 20)–(80, 40)
// covers the screen from (50, 60) to (80, 80).
struct HitPage {
  fx::DocInfo info;
  HitPage() {
    // The second page starts empty and serves the test that comments of other pages are not hit.
    info.pages = {fx::page_of(200, 100), fx::page_of(200, 100)};
    info.annotations = {fx::comment("Square", {50, 20, 80, 40}, 0)};
  }
};

// The square covers (50, 60) to (80, 80), so x 83 still hits and 83.1 does not. The corner case
// (47, 57) hits although it is about 4.2 pixels from the corner: the rectangle is widened by three
// on each side, not surrounded by a round margin.
TEST(CommentPageCx, HitsReachThreePixelsOutAndNoFurther) {
  HitPage page;
  const PageCx cx = fx::context_for(page.info, 0);
  struct Case {
    Vec2 at;
    bool hit;
  };
  for (const Case c : {Case{{83, 70}, true}, {{83.1f, 70}, false}, {{47, 57}, true},
                       {{46.9f, 70}, false}, {{65, 56.9f}, false}, {{65, 83}, true},
                       {{65, 83.1f}, false}, {{65, 70}, true}}) {
    SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y);
    EXPECT_EQ(cx.hit(c.at) != nullptr, c.hit);
  }
}

TEST(CommentPageCx, TheLaterCommentWinsAndRepliesPopUpsHiddenAndOtherPagesAreNeverHit) {
  HitPage page;
  auto& list = page.info.annotations;
  // On screen the circle covers (60, 50) to (90, 70). It shares (70, 65) with the square, while
  // (55, 75) belongs to the square alone.
  list.push_back(fx::comment("Circle", {60, 30, 90, 50}, 2));
  // The reply and the pop-up cover the full page and come after the others, so they would win
  // every hit if the test did not pass them over.
  auto reply = fx::comment("Text", {0, 0, 200, 100}, 3);
  reply.in_reply_to = "parent";
  list.push_back(reply);
  list.push_back(fx::comment("Popup", {0, 0, 200, 100}, 4));
  list.push_back(fx::comment("Ink", {0, 0, 200, 100}, 0, 1));  // page 1
  PageCx cx = fx::context_for(page.info, 0);
  ASSERT_NE(cx.hit({70, 65}), nullptr);
  EXPECT_EQ(cx.hit({70, 65})->index, 2u) << "both cover the point: the later one is on top";
  EXPECT_EQ(cx.hit({55, 75})->index, 0u);
  EXPECT_EQ(cx.hit({150, 10}), nullptr) << "only the reply, the pop-up and page 1 are there";
  // The page's list still holds the reply and the pop-up, four with the square and the circle.
  // Leaving them out is the work of the hit test, so code that walks this list has to expect them.
  EXPECT_EQ(cx.page_annotations().size(), 4u);
  cx.hidden = true;
  EXPECT_EQ(cx.hit({55, 75}), nullptr);
  // The same spot that hits nothing on page 0 hits the drawing here, which shows that the page
  // number decides.
  const PageCx second = fx::context_for(page.info, 1);
  ASSERT_NE(second.hit({150, 10}), nullptr);
  EXPECT_EQ(second.hit({150, 10})->subtype, "Ink");
}

TEST(CommentPageCx, TextMarkupIsHitOnItsQuadrilateralsOnly) {
  fx::DocInfo info;
  info.pages = {fx::page_of(200, 100)};
  // The rectangle is made much larger than the two words, so that a hit test using it would be
  // caught between them.
  auto mark = fx::comment("Highlight", {10, 10, 190, 90}, 0);
  // Two words: (20, 80)–(40, 90) and (120, 20)–(150, 30) in page space.
  mark.quads = {{20, 90, 40, 90, 20, 80, 40, 80}, {120, 30, 150, 30, 120, 20, 150, 20}};
  info.annotations = {mark};
  const PageCx cx = fx::context_for(info, 0);
  EXPECT_EQ(cx.screen_rects(info.annotations[0]).size(), 2u);
  // Screen (30, 15) is page (30, 85) in the first word, and (135, 75) is page (135, 25) in the
  // second. Each quadrilateral lists its upper two corners before its lower two.
  EXPECT_NE(cx.hit({30, 15}), nullptr);
  EXPECT_NE(cx.hit({135, 75}), nullptr);
  EXPECT_EQ(cx.hit({100, 50}), nullptr) << "inside the rectangle, between the words";
}

TEST(CommentPageCx, HandlesAreGrabbedSevenPixelsFromTheirPoints) {
  HitPage page;
  PageCx cx = fx::context_for(page.info, 0);
  const Annotation& square = page.info.annotations[0];
  struct Case {
    Vec2 at;
    std::optional<Handle> handle;
  };
  // Handles sit on the corners and the middles of the edges, with -1 for left or top, 1 for right
  // or bottom and 0 for a middle. The left corner at x 50 is grabbed from 43 but not from 42.9.
  // The centre (65, 70) is 10 pixels from the nearest handle and grabs none.
  for (const Case& c : {Case{{43, 60}, Handle{-1, -1}}, {{42.9f, 60}, std::nullopt},
                        {{65, 53}, Handle{0, -1}}, {{87, 80}, Handle{1, 1}},
                        {{80, 70}, Handle{1, 0}}, {{65, 80}, Handle{0, 1}},
                        {{65, 70}, std::nullopt}}) {
    SCOPED_TRACE(testing::Message() << c.at.x << ", " << c.at.y);
    EXPECT_EQ(select_input(&square, cx, c.at), c.handle);
  }
  // With nothing selected there is no handle, even right on a corner of a comment.
  EXPECT_EQ(select_input(nullptr, cx, {50, 60}), std::nullopt);
  auto callout = fx::comment("FreeText", {50, 20, 80, 40}, 1);
  callout.intent = "FreeTextCallout";
  EXPECT_EQ(select_input(&callout, cx, {50, 60}), std::nullopt) << "callouts are not resized";
  const auto line = fx::comment("Line", {50, 20, 80, 40}, 1);
  EXPECT_EQ(select_input(&line, cx, {50, 60}), std::nullopt);
  // This comes last because the context is shared: the null results before it must come from the
  // comment, this one from the missing right to edit.
  cx.editable = false;
  EXPECT_EQ(select_input(&square, cx, {50, 60}), std::nullopt) << "nothing to change";
}

// The least width is the larger of 4 and 4 times the aspect, so that neither side falls below 4:
// aspect 2 gives 8 by 4, aspect 0.5 gives 4 by 8.
TEST(CommentPageCx, AnAspectLockedResizeNeverGoesUnderFourByFourOverAspect) {
  const Rect shown{50, 60, 80, 80};
  for (const float aspect : {2.0f, 0.5f, 1.0f, 1.5f}) {
    for (const Handle h : {Handle{1, 1}, Handle{-1, -1}, Handle{1, -1}, Handle{-1, 1}}) {
      SCOPED_TRACE(testing::Message() << "aspect " << aspect << ", handle " << h.hx << " " << h.hy);
      const Vec2 start{h.hx == 1 ? shown.x1 : shown.x0, h.hy == 1 ? shown.y1 : shown.y0};
      // Far inwards, past the opposite corner.
      const Vec2 pointer{start.x - h.hx * 300.0f, start.y - h.hy * 300.0f};
      const Gesture::Resize resize{h.hx, h.hy, 0, 0, start, true, aspect};
      const Rect r = resized_rect(shown, resize, pointer);
      EXPECT_FLOAT_EQ(r.width(), std::max(4.0f, 4.0f * aspect));
      EXPECT_FLOAT_EQ(r.height(), r.width() / aspect);
      EXPECT_GE(r.height(), 4.0f / aspect - 1e-4f);
      // The corner opposite the handle stays.
      EXPECT_FLOAT_EQ(h.hx == 1 ? r.x0 : r.x1, h.hx == 1 ? shown.x0 : shown.x1);
      // The least size has to grow from the fixed corner. Applied from the dragged side, it would
      // shift the comment as it shrinks.
      EXPECT_FLOAT_EQ(h.hy == 1 ? r.y0 : r.y1, h.hy == 1 ? shown.y0 : shown.y1);
    }
  }
  // Outwards the wider edge decides and the shape keeps its aspect.
  const Rect grown = resized_rect(shown, {1, 1, 0, 0, {80, 80}, true, 1.5f}, {110, 85});
  // The drag of (30, 5) asks for 60 by 25. A height of 25 would need a width of only 37.5, so the
  // 60 decides and the height follows as 60 / 1.5 = 40.
  EXPECT_FLOAT_EQ(grown.width(), 60.0f);
  EXPECT_FLOAT_EQ(grown.height(), 40.0f);
}

// Edges that cross are swapped, so that x0 stays at or below x1 and y0 at or below y1.
TEST(CommentPageCx, AFreeResizePastTheOppositeEdgeIsNormalised) {
  const Rect shown{50, 60, 80, 80};
  struct Case {
    Handle h;
    Vec2 start, pointer;
    Rect want;
  };
  // In the first row the left edge moves by 50 from 50 to 100, past the right edge at 80, and the
  // result runs from 80 to 100. The third row crosses on both axes at once.
  for (const Case& c : {Case{{-1, 0}, {50, 70}, {100, 70}, {80, 60, 100, 80}},
                        Case{{0, 1}, {65, 80}, {65, 40}, {50, 40, 80, 60}},
                        Case{{1, -1}, {80, 60}, {40, 90}, {40, 80, 50, 90}},
                        // An aspect lock needs a corner: an edge handle resizes freely.
                        Case{{1, 0}, {80, 70}, {90, 0}, {50, 60, 90, 80}}}) {
    // The lock is requested for the rows with a left or right handle. They must come out as if it
    // were off: in the last row the pointer also moves 70 up, yet only the right edge follows,
    // from 80 to 90.
    const Gesture::Resize resize{c.h.hx, c.h.hy, 0, 0, c.start, c.h.hy == 0, 2.0f};
    EXPECT_EQ(resized_rect(shown, resize, c.pointer), c.want);
  }
}

TEST(CommentPageCx, TheShownRectangleFollowsTheQueuedEditThenTheGesture) {
  HitPage page;
  const PageCx cx = fx::context_for(page.info, 0);
  const Annotation& square = page.info.annotations[0];
  const Rect plain{50, 60, 80, 80};
  // A pointer without a gesture changes nothing, so merely hovering does not shift a comment.
  EXPECT_EQ(cx.adjusted_rect(square, nullptr, Vec2{0, 0}, nullptr), plain);
  // A move stores the page, the index and the start point, and the shift is pointer minus start:
  // (70, 65) - (60, 70) = (10, -5). Without a pointer there is no shift.
  const Gesture move{Gesture::Move{0, 0, {60, 70}}};
  EXPECT_EQ(cx.adjusted_rect(square, &move, Vec2{70, 65}, nullptr), (Rect{60, 55, 90, 75}));
  EXPECT_EQ(cx.adjusted_rect(square, &move, std::nullopt, nullptr), plain);
  // Index 5 is another comment, so this one stays where it is while that one is dragged.
  const Gesture other{Gesture::Move{0, 5, {60, 70}}};
  EXPECT_EQ(cx.adjusted_rect(square, &other, Vec2{70, 65}, nullptr), plain);
  // Page units go up, the screen down.
  const folvex_engine::Edit moved = folvex_engine::edits::MoveComment{0, 0, 10, 5};
  // Both the queued move and the gesture are given, and only the queued one shows: with the
  // pointer at (0, 0) the gesture would have added (-60, -70).
  EXPECT_EQ(cx.adjusted_rect(square, &move, Vec2{0, 0}, &moved), (Rect{60, 55, 90, 75}));
  // A queued resize replaces the rectangle outright. Page (0, 0) to (20, 10) on a page 100 high
  // becomes screen y 90 to 100.
  const folvex_engine::Edit resized = folvex_engine::edits::ResizeComment{{0, 0, 20, 10}, 0, 0};
  EXPECT_EQ(cx.adjusted_rect(square, nullptr, std::nullopt, &resized), (Rect{0, 90, 20, 100}));
  const Gesture resize{Gesture::Resize{1, 1, 0, 0, {80, 80}, false, 1.0f}};
  EXPECT_EQ(cx.adjusted_rect(square, &resize, Vec2{90, 100}, nullptr), (Rect{50, 60, 90, 100}));
}

TEST(CommentPageCx, FillAndSignHandsThePointerOverOnlyForItsOwnItems) {
  fx::DocInfo info;
  info.pages = {fx::page_of(200, 100)};
  auto mark = fx::comment("Ink", {50, 20, 80, 40}, 0);
  mark.fill_sign = true;
  info.annotations = {mark, fx::comment("Square", {120, 20, 160, 40}, 1)};
  PageCx cx = fx::context_for(info, 0);
  cx.tool.kind = ActiveTool::Kind::FillSign;
  CommentView view;
  // The three values are the pointer's position, the point where the button went down, if any, and
  // whether it is down.
  const auto hovering = [](Vec2 p) { return Pointer{p, std::nullopt, false}; };
  EXPECT_TRUE(fill_grabs(hovering({65, 70}), cx, view));
  EXPECT_FALSE(fill_grabs(hovering({140, 70}), cx, view)) << "not a Fill & Sign item";
  EXPECT_FALSE(fill_grabs(hovering({10, 10}), cx, view));
  // While a button is down the press origin counts, not where the pointer went.
  EXPECT_TRUE(fill_grabs(Pointer{Vec2{10, 10}, Vec2{65, 70}, true}, cx, view));
  // Five pixels off the corner: no hit, but the selected item's handle.
  EXPECT_FALSE(fill_grabs(hovering({45, 60}), cx, view));
  // At 45 the pointer is five pixels off the edge at 50, beyond the three of the hit test but
  // within the seven of a handle. Handles count only for the selected comment, so the answer
  // changes with this line.
  view.selection = CommentRef{0, 0};
  EXPECT_TRUE(fill_grabs(hovering({45, 60}), cx, view));
  view.gesture = Gesture{Gesture::Move{0, 0, {65, 70}}};
  EXPECT_TRUE(fill_grabs(hovering({500, 500}), cx, view)) << "a move in progress keeps it";
  // Hiding the comments wins even over the selection and the running move, both of which are still
  // set.
  cx.hidden = true;
  EXPECT_FALSE(fill_grabs(hovering({65, 70}), cx, view));
  // Shown again, so that the tool is the only reason for the last answer.
  cx.hidden = false;
  cx.tool.kind = ActiveTool::Kind::Select;
  EXPECT_FALSE(fill_grabs(hovering({65, 70}), cx, view));
}

TEST(CommentPageCx, TheSelectToolLeavesTextMarkupToTextSelection) {
  fx::DocInfo info;
  info.pages = {fx::page_of(200, 100)};
  // On screen the highlight covers (10, 30) to (40, 40), so the point (25, 35) tested below lies
  // right on it and is left alone on purpose.
  auto mark = fx::comment("Highlight", {10, 60, 40, 70}, 0);
  mark.quads = {{10, 70, 40, 70, 10, 60, 40, 60}};
  info.annotations = {mark, fx::comment("Square", {120, 20, 160, 40}, 1)};
  PageCx cx = fx::context_for(info, 0);
  CommentView view;
  const auto hovering = [](Vec2 p) { return Pointer{p, std::nullopt, false}; };
  EXPECT_TRUE(select_grabs(hovering({140, 70}), cx, view));
  EXPECT_FALSE(select_grabs(hovering({25, 35}), cx, view)) << "the highlight's words";
  // The point (114, 60) is six pixels left of the square's corner at (120, 60): too far for a hit,
  // near enough for a handle.
  view.selection = CommentRef{0, 1};
  EXPECT_TRUE(select_grabs(hovering({114, 60}), cx, view)) << "a handle of the square";
  // Losing the right to edit removes the handles only. The square itself still takes the pointer.
  cx.editable = false;
  EXPECT_FALSE(select_grabs(hovering({114, 60}), cx, view)) << "no handles without changes";
  EXPECT_TRUE(select_grabs(hovering({140, 70}), cx, view)) << "still selected by a click";
  cx.tool.kind = ActiveTool::Kind::FillSign;
  EXPECT_FALSE(select_grabs(hovering({140, 70}), cx, view));
}

TEST(CommentPageCx, APolygonClosesOnItsFirstVertexOnlyFromThreeVertices) {
  fx::DocInfo info;
  info.pages = {fx::page_of(200, 100)};
  const PageCx cx = fx::context_for(info, 0);
  // Screen (20, 80) is page (20, 20).
  Gesture::Draw draw{CommentTool::Polygon, 0, {{20, 20}, {100, 20}}};
  EXPECT_FALSE(closes_polygon(cx, draw, {20, 80})) << "two vertices: the click adds a third";
  // Points are kept in page units while the click arrives in screen pixels, so the distance to the
  // first vertex is taken after conversion.
  draw.points.push_back({100, 80});
  EXPECT_TRUE(closes_polygon(cx, draw, {20, 80}));
  // Six pixels from the first vertex at x 20 still close the shape, and 26.1 is already too far.
  EXPECT_TRUE(closes_polygon(cx, draw, {26, 80}));
  EXPECT_FALSE(closes_polygon(cx, draw, {26.1f, 80}));
  draw.tool = CommentTool::Cloud;
  EXPECT_TRUE(closes_polygon(cx, draw, {20, 80}));
  draw.tool = CommentTool::PolyLine;
  EXPECT_FALSE(closes_polygon(cx, draw, {20, 80})) << "a polyline stays open";
  Gesture::Draw ink{CommentTool::Ink, 0, {{20, 20}}};
  // Ink drops points that lie too close to the last one: 1.4 pixels from x 20 is skipped, and 1.5
  // is kept.
  EXPECT_FALSE(keeps_point(cx, ink, {21.4f, 80}));
  EXPECT_TRUE(keeps_point(cx, ink, {21.5f, 80}));
}

}  // namespace
