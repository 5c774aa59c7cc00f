// The area tools on a page, given the gestures as the page area reports them: marquee and
// snapshot drags, the signature area in user space (also with the view turned), the corner
// handles of a photographed page, and the middle-button scroller's course.
#include <gtest/gtest.h>

#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/canvas/autoscroll.h"
#include "canvas/area_tools.h"

namespace folvex_ui_tests {
namespace {

using namespace folvex_ui::canvas;
namespace ri = folvex_render::inspect;

// A Letter page whose box does not start at the origin, shown at 100 % from (100, 50): the
// screen rectangle is the page's displayed size at 4/3 points per point.
constexpr float k = 4.0f / 3.0f;
const Rect page_screen{100, 50, 100 + 612 * k, 50 + 792 * k};
PageXform xf0() { return {page_screen, {612, 792}, 0}; }

ri::DocInfo summary() {
  ri::DocInfo info;
  ri::PageInfo page;
  page.bounds = {10, 20, 622, 812};
  page.view_width = 612;
  page.view_height = 792;
  info.pages.push_back(page);
  return info;
}

// A drag of three frames, as the page area reports it: start, move, stop at `to`.
template <typename Stage>
void drag(Stage&& stage, Vec2 from, Vec2 to) {
  PointerFrame f;
  f.pointer = to;
  f.press_origin = from;
  f.drag_started = f.dragged = true;
  stage(f);
  f.drag_started = false;
  stage(f);
  f.dragged = false;
  f.drag_stopped = true;
  stage(f);
}

Vec2 on_page(float x, float y) { return {page_screen.x0 + x * k, page_screen.y0 + y * k}; }

TEST(AreaTools, MarqueeDragsAndClicksLeaveTheirAreaOnThePage) {
  DocView view;
  std::optional<AreaOutline> outline;
  PageStageOut out;
  const auto stage = [&](const PointerFrame& f) { marquee_stage(view, 0, xf0(), f, out, outline); };

  // Ends beyond the right and bottom edges: kept on the page.
  drag(stage, on_page(300, 400), {page_screen.x1 + 80, page_screen.y1 + 80});
  ASSERT_TRUE(view.finished_area);
  EXPECT_FALSE(view.area_drag);
  EXPECT_EQ(view.finished_area->screen, (Rect{on_page(300, 400).x, on_page(300, 400).y,
                                              page_screen.x1, page_screen.y1}));
  EXPECT_EQ(view.finished_area->page, 0u);
  const Rect r = view.finished_area->rect;
  EXPECT_NEAR(r.x0, 300, 1e-3);
  EXPECT_NEAR(r.y0, 400, 1e-3);
  EXPECT_NEAR(r.x1, 612, 1e-3);
  EXPECT_NEAR(r.y1, 792, 1e-3);

  // Dragged up and left: normalised.
  view.finished_area.reset();
  drag(stage, on_page(200, 300), on_page(100, 100));
  ASSERT_TRUE(view.finished_area);
  EXPECT_NEAR(view.finished_area->rect.x0, 100, 1e-3);
  EXPECT_NEAR(view.finished_area->rect.y1, 300, 1e-3);

  // Starting off the page: nothing.
  view.finished_area.reset();
  drag(stage, {page_screen.x0 - 20, page_screen.y0 + 100}, on_page(200, 200));
  EXPECT_FALSE(view.finished_area);
  EXPECT_FALSE(view.area_drag);

  // A click: a zero-size area at the pointer.
  PointerFrame click;
  click.pointer = click.press_origin = on_page(50, 60);
  click.clicked = true;
  stage(click);
  ASSERT_TRUE(view.finished_area);
  EXPECT_EQ(view.finished_area->screen.width(), 0);
  EXPECT_NEAR(view.finished_area->rect.x0, 50, 1e-3);
  EXPECT_NEAR(view.finished_area->rect.y0, 60, 1e-3);
  EXPECT_EQ(out.cursor, PageCursor::Crosshair);
}

TEST(AreaTools, SignatureDragsBelowEightPointsAreDropped) {
  const ri::DocInfo info = summary();
  struct Case {
    float w, h;
    bool kept;
  };
  for (const Case c : {Case{7, 30, false}, Case{30, 7, false}, Case{8, 8, true}}) {
    SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
    DocView view;
    std::optional<AreaOutline> outline;
    PageStageOut out;
    const Vec2 from = on_page(100, 100);
    drag([&](const PointerFrame& f) { signature_stage(view, info, 0, xf0(), f, out, outline); },
         from, {from.x + c.w, from.y + c.h});
    EXPECT_FALSE(view.signature_drag);
    ASSERT_EQ(view.signature_area.has_value(), c.kept);
    if (!c.kept) continue;
    // Box origin (10, 20), top 812, y upwards; 8 screen points are 6 page points.
    const auto& a = view.signature_area->rect;
    EXPECT_NEAR(a[0], 110, 1e-3);
    EXPECT_NEAR(a[1], 812 - 106, 1e-3);
    EXPECT_NEAR(a[2], 116, 1e-3);
    EXPECT_NEAR(a[3], 812 - 100, 1e-3);
  }
}

TEST(AreaTools, TurnedViewGivesTheSameSignatureAndMarqueeAreas) {
  const ri::DocInfo info = summary();
  // The same part of the page, (100, 200) to (300, 260), drawn at rotation 0 and at 90.
  const PageXform turned{{100, 50, 100 + 792 * k, 50 + 612 * k}, {612, 792}, 90};
  const auto run = [&](const PageXform& xf) {
    DocView view;
    std::optional<AreaOutline> outline;
    PageStageOut out;
    const Vec2 a = xf.view_to_screen({100, 200}), b = xf.view_to_screen({300, 260});
    const auto both = [&](const PointerFrame& f) {
      signature_stage(view, info, 0, xf, f, out, outline);
      marquee_stage(view, 0, xf, f, out, outline);
    };
    drag(both, a, b);
    return std::pair{view.signature_area, view.finished_area};
  };
  const auto [sig0, area0] = run(xf0());
  const auto [sig90, area90] = run(turned);
  ASSERT_TRUE(sig0 && sig90 && area0 && area90);
  const std::array<double, 4> user{110, 812 - 260, 310, 812 - 200};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(sig0->rect[i], user[i], 1e-3) << i;
    EXPECT_NEAR(sig90->rect[i], user[i], 1e-3) << i;
  }
  for (const auto* area : {&*area0, &*area90}) {
    EXPECT_NEAR(area->rect.x0, 100, 1e-3);
    EXPECT_NEAR(area->rect.y0, 200, 1e-3);
    EXPECT_NEAR(area->rect.x1, 300, 1e-3);
    EXPECT_NEAR(area->rect.y1, 260, 1e-3);
  }
}

// The corner tool on a 512 x 1024 page drawn at one screen point per point from the origin, so
// that the distances below are exact.
PageXform xfc() { return {{0, 0, 512, 1024}, {512, 1024}, 0}; }

class Corners : public testing::Test {
 protected:
  DocView view;
  PageStageOut out;
  void run(const PointerFrame& f, bool may_change = true, std::size_t page = 0) {
    out = {};
    corner_stage(view, page, xfc(), f, may_change, out);
  }
  void press(Vec2 at) {
    PointerFrame f;
    f.pointer = f.press_origin = at;
    f.drag_started = f.dragged = true;
    run(f);
  }
};

TEST_F(Corners, TheDefaultOutlineIsInsetByFivePercent) {
  run(PointerFrame{});
  ASSERT_TRUE(view.camera);
  const std::array<Vec2, 4> want{Vec2{25.6f, 51.2f}, Vec2{486.4f, 51.2f}, Vec2{486.4f, 972.8f},
                                 Vec2{25.6f, 972.8f}};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(view.camera->handles[i].x, want[i].x, 1e-3) << i;
    EXPECT_NEAR(view.camera->handles[i].y, want[i].y, 1e-3) << i;
  }
  EXPECT_FALSE(view.camera->grabbed);
}

TEST_F(Corners, APressWithinTwelvePointsGrabsTheFirstHandleInReach) {
  struct Case {
    const char* name;
    std::array<Vec2, 4> handles;
    Vec2 at;  // view space
    std::optional<std::uint8_t> grabbed;
  };
  const std::array<Vec2, 4> apart{Vec2{100, 100}, Vec2{500, 100}, Vec2{500, 700}, Vec2{100, 700}};
  const std::array<Vec2, 4> close{Vec2{300, 300}, Vec2{306, 300}, Vec2{500, 700}, Vec2{100, 700}};
  const Case cases[] = {
      {"at 12", apart, {100 + 12, 100}, 0},
      {"at 12.5", apart, {100 + 12.5f, 100}, std::nullopt},
      {"bottom right", apart, {500, 700 - 12}, 2},
      {"two in reach", close, {304, 300}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    view.camera = CameraCorners{0, c.handles, std::nullopt};
    press(c.at);
    ASSERT_TRUE(view.camera);
    EXPECT_EQ(view.camera->grabbed, c.grabbed);
    // A grabbed handle follows the pointer; others stay.
    if (c.grabbed) {
      EXPECT_NEAR(view.camera->handles[*c.grabbed].x, c.at.x, 1e-3);
      EXPECT_EQ(out.cursor, PageCursor::Grabbing);
    } else {
      EXPECT_EQ(view.camera->handles, c.handles);
    }
  }
}

TEST_F(Corners, AGrabbedHandleStopsAtThePageEdgeAndIsLetGoOnRelease) {
  view.camera = default_corners(0, {512, 1024});
  const Vec2 handle = view.camera->handles[1];
  press(handle);
  ASSERT_EQ(view.camera->grabbed, 1);
  PointerFrame f;
  f.press_origin = handle;
  f.pointer = Vec2{512 + 200, -50};
  f.dragged = true;
  run(f);
  EXPECT_EQ(view.camera->handles[1], (Vec2{512, 0}));
  f.dragged = false;
  f.drag_stopped = true;
  run(f);
  EXPECT_FALSE(view.camera->grabbed);
  // Hovering a handle afterwards offers the open hand.
  PointerFrame hover;
  hover.pointer = Vec2{505, 5};
  run(hover);
  EXPECT_EQ(out.cursor, PageCursor::Grab);
}

TEST_F(Corners, APressOnAnotherPageMovesTheOutlineThere) {
  run(PointerFrame{});
  ASSERT_EQ(view.camera->page, 0u);
  PointerFrame f;
  f.pointer = f.press_origin = Vec2{300, 300};
  f.clicked = true;
  run(f, true, 1);
  EXPECT_EQ(view.camera->page, 1u);
}

TEST_F(Corners, LockedContentShowsNotAllowedAndMakesNoOutline) {
  PointerFrame f;
  f.pointer = f.press_origin = Vec2{25.6f, 51.2f};
  f.drag_started = f.dragged = true;
  run(f, false);
  EXPECT_EQ(out.cursor, PageCursor::NotAllowed);
  EXPECT_FALSE(view.camera);
  // A pending request freezes the handles too.
  view.pending_request = ViewRequest::of(ViewRequest::Kind::EnhanceCamera);
  run(f);
  EXPECT_FALSE(view.camera);
}

namespace as = folvex_ui::autoscroll;

as::MiddleInput held(Vec2 at) {
  as::MiddleInput in;
  in.pointer = at;
  in.down = true;
  return in;
}

TEST(AutoScroll, APressOnTheCanvasScrollsByTheMotionUntilRelease) {
  as::AutoScroll s;
  as::MiddleInput press = held({110, 220});
  press.pressed = Vec2{100, 200};
  press.on_canvas = true;
  // The first frame already reports the way from the press to the pointer.
  EXPECT_EQ(s.step(press), (Vec2{10, 20}));
  EXPECT_TRUE(s.active && s.running);
  EXPECT_EQ(s.step(held({105, 240})), (Vec2{-5, 20}));
  // The frame of the release still moves, then the drag is over.
  as::MiddleInput up;
  up.pointer = Vec2{106, 240};
  up.released = true;
  EXPECT_EQ(s.step(up), (Vec2{1, 0}));
  EXPECT_FALSE(s.active);
  EXPECT_TRUE(s.running);
  EXPECT_EQ(s.step(as::MiddleInput{.pointer = Vec2{0, 0}}), (Vec2{}));
  EXPECT_FALSE(s.running);
}

TEST(AutoScroll, PressesThatMayNotStartADragAndLosingFocus) {
  struct Case {
    const char* name;
    bool on_canvas, text_focus;
  };
  for (const Case c : {Case{"off the canvas layer", false, false}, Case{"text focus", true, true}}) {
    SCOPED_TRACE(c.name);
    as::AutoScroll s;
    as::MiddleInput press = held({120, 200});
    press.pressed = Vec2{100, 200};
    press.on_canvas = c.on_canvas;
    press.text_focus = c.text_focus;
    EXPECT_EQ(s.step(press), (Vec2{}));
    EXPECT_FALSE(s.active);
    EXPECT_TRUE(s.running);  // the middle button still keeps the tools off
    EXPECT_EQ(s.step(held({140, 200})), (Vec2{}));
  }
  as::AutoScroll s;
  as::MiddleInput press = held({100, 200});
  press.pressed = Vec2{100, 200};
  press.on_canvas = true;
  s.step(press);
  ASSERT_TRUE(s.active);
  as::MiddleInput away = held({150, 200});
  away.focused = false;
  EXPECT_EQ(s.step(away), (Vec2{}));
  EXPECT_FALSE(s.active);
  // Focus back with the button still held: no drag resumes.
  EXPECT_EQ(s.step(held({170, 200})), (Vec2{}));
  // No usable pointer: the drag waits for it.
  s.step(press);
  EXPECT_EQ(s.step(as::MiddleInput{.down = true}), (Vec2{}));
  EXPECT_TRUE(s.active);
  EXPECT_EQ(s.step(held({100, 230})), (Vec2{0, 30}));
}

}  // namespace
}  // namespace folvex_ui_tests
