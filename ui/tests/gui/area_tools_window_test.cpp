// The area tools and the photographed-page bar in a real window under a private X display, input
// injected through the binding: the zoom marquee's drags and clicks, a snapshot too small to
// take, the corner handles with their shading and the bar in its two states, on a document that
// may be changed and on one whose content is locked. Screenshots are kept (light and dark).
#include <gtest/gtest.h>

#include <imgui.h>

#include "../support/canvas_text_support.h"
#include "canvas_host.h"
#include "window_checks.h"

namespace folvex_ui_tests {
namespace area_tools_window_test {

using namespace folvex_ui::canvas;
using folvex_ui::PageTool;

class AreaToolsWindow : public XvfbSuite {};

// At 100 % a 612-point page is therefore 816 screen points wide, and a 200-point span covers about
// 266.7.
constexpr float k = 4.0f / 3.0f;  // screen points per page point at 100 %

// Looks a laid-out page up by its zero-based index. A page with no rectangle records a failure
// that does not stop the caller, which then goes on with an empty rectangle.
Rect page_rect(const DocView& v, std::size_t page) {
  for (const auto& [p, r] : v.page_rects)
    if (p == page) return r;
  ADD_FAILURE() << "page " << page + 1 << " is not on screen";
  return {};
}

// Screen point of a page point (points from the top-left corner) of the first page.
Vec2 at_page(const DocView& v, float x, float y) {
  // The point is taken as a fraction of the page's drawn rectangle, so the mapping holds at
  // whatever zoom and scroll the view has. It assumes a 612 by 792 page: x = 306 gives the middle
  // of the rectangle.
  const Rect r = page_rect(v, 0);
  return {r.x0 + x * r.width() / 612.0f, r.y0 + y * r.height() / 792.0f};
}

void primary(w::Frame& f, Vec2 at, bool pressed) {
  f.waker().inject(w::InputEvent::pointer_button({at.x, at.y}, w::PointerButton::Primary, pressed));
}

// A primary drag through the points that `path` gives when it starts, one move a frame.
Step drag_along(std::function<std::vector<Vec2>(CanvasHost&)> path) {
  // The counter and the points live on the heap because run_host copies the steps and the lambda's
  // own captures are constant. Every copy shares this progress, so a drag step can be played only
  // once.
  auto at = std::make_shared<std::size_t>(0);
  auto points = std::make_shared<std::vector<Vec2>>();
  return [=](CanvasHost& h, w::Frame& f) {
    // The frame count picks the action: 0 presses at the first point, 1 to size - 1 move, and size
    // releases. Nine points thus take ten frames, with the release in a frame after the last move.
    const std::size_t i = (*at)++;
    if (i == 0) {
      *points = path(h);
      // The path is worked out here and not when the script is built, since page rectangles exist
      // only after the view has been laid out.
      const Vec2 from = points->front();
      f.waker().inject(w::InputEvent::pointer_moved({from.x, from.y}));
      primary(f, from, true);
      return false;
    }
    if (i < points->size()) {
      f.waker().inject(w::InputEvent::pointer_moved({(*points)[i].x, (*points)[i].y}));
      return false;
    }
    // Releasing at the last point, not at a new one, keeps the tested area equal to the path's two
    // ends.
    primary(f, points->back(), false);
    return true;
  };
}

// A straight drag from one point to another in eight moves.
Step drag(std::function<std::pair<Vec2, Vec2>(CanvasHost&)> ends) {
  // Nine points at t = 0, 0.125 and so on up to 1, so both ends are hit exactly: the first is the
  // press and the other eight are the moves.
  return drag_along([ends](CanvasHost& h) {
    const auto [a, b] = ends(h);
    std::vector<Vec2> path;
    for (int i = 0; i <= 8; ++i) {
      const float t = static_cast<float>(i) / 8;
      path.push_back({a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t});
    }
    return path;
  });
}

// The position is asked for when the step runs, so it follows any zoom or scroll made by earlier
// steps. Move, press and release are all injected in one frame.
Step click(std::function<Vec2(CanvasHost&)> where) {
  return act([where](CanvasHost& h, w::Frame& f) {
    const Vec2 at = where(h);
    f.waker().inject(w::InputEvent::pointer_moved({at.x, at.y}));
    primary(f, at, true);
    primary(f, at, false);
  });
}

// Finds the widget by its label in the frame's widget tree. If it is missing, the assertion leaves
// only the inner function: the test is marked failed, but the step still counts as done and the
// script goes on without a click.
Step click_label(std::string label) {
  return act([label](CanvasHost&, w::Frame& f) {
    const auto* node = f.tree().find_label(label);
    ASSERT_NE(node, nullptr) << label;
    const auto c = node->rect.center();
    f.waker().inject(w::InputEvent::pointer_moved(c));
    primary(f, {c.x, c.y}, true);
    primary(f, {c.x, c.y}, false);
  });
}

std::filesystem::path write_pdf(const folvex_testing::TempDir& dir) {
  const auto path = dir / "area.pdf";
  folvex_testing::write_file(path, text_pdf({{"The quick brown fox", "jumps over the lazy dog"},
                                             {"Second page"}}));
  return path;
}

// Builds the setup that the host runs once, in its first logic step. Fit is turned off and the
// zoom set to 1 so that sizes computed with k hold, and any toast from opening is dropped so that
// a later one must come from the tool. The view_keys flag makes the host pass keys to the
// application's shortcuts.
std::function<void(CanvasHost&)> open_with(const std::filesystem::path& path, PageTool::Kind tool,
                                           bool dark = false) {
  return [=](CanvasHost& h) {
    h.app.open_path(path);
    ASSERT_EQ(h.app.views.size(), 1u) << toast_text(h.app);
    h.app.active_view = 0;
    h.view().fit = Fit::None;
    h.view().zoom = 1.0f;
    h.app.page_tool = PageTool::plain(tool);
    h.app.toast.reset();
    h.view_keys = true;
    h.dark = dark;
  };
}

// The steps only record values in the locals below; the expectations run after the window has
// closed. Each part sets the zoom it starts from, so the order of the steps matters.
TEST_F(AreaToolsWindow, TheZoomMarqueeZoomsToItsAreaAndAClickStepsIn) {
  folvex_testing::TempDir dir;
  const auto pdf = write_pdf(dir);
  float dragged_zoom = 0, dragged_want = 0, clamped_zoom = 0, clamped_want = 0;
  Vec2 centre_after{}, canvas_centre{};
  float off_page_zoom = 0;
  float from_half = 0, from_sixty = 0;
  Vec2 click_at{}, click_after{};
  const auto failure = run_host(
      {1000, 900}, open_with(pdf, PageTool::Kind::MarqueeZoom),
      {settled(),
       // (100, 100) to (300, 250) of page 1: 200 x 150 page points on the screen at 100 %.
       drag([](CanvasHost& h) { return std::pair{at_page(h.view(), 100, 100), at_page(h.view(), 300, 250)}; }),
       act([&](CanvasHost& h, w::Frame&) {
         const Rect c = h.view().canvas_rect;
         // The whole area must fit, so the smaller ratio wins. For a canvas of 900 by 800, 900 /
         // 266.7 = 3.375 and 800 / 200 = 4, which gives 3.375.
         dragged_want = std::min(c.width() / (200 * k), c.height() / (150 * k));
       }),
       frames(4), act([&](CanvasHost& h, w::Frame&) {
         dragged_zoom = h.view().zoom;
         // (200, 175) is the middle of the dragged area, from (100 + 300) / 2 and (100 + 250) / 2,
         // and should now lie at the middle of the canvas.
         centre_after = at_page(h.view(), 200, 175);
         canvas_centre = h.view().canvas_rect.centre();
         // Back to 100 % at the origin, because the next drag's expected zoom is again computed
         // from that scale. The frames that follow let the new layout take effect before the
         // page's position is read.
         h.view().zoom = 1;
         h.view().scroll_request = ScrollRequest{0, 0};
       }),
       frames(4),
       // Beyond the page's right edge: the area ends at the edge.
       drag([](CanvasHost& h) {
         const Rect r = page_rect(h.view(), 0);
         return std::pair{at_page(h.view(), 400, 200), Vec2{r.x1 + 50, at_page(h.view(), 0, 300).y}};
       }),
       act([&](CanvasHost& h, w::Frame&) {
         const Rect c = h.view().canvas_rect;
         // The area cut at the edge is 612 - 400 = 212 by 300 - 200 = 100 page points. Uncut, the
         // extra 50 screen points would add 37.5 page points to the width, and the zoom would come
         // out lower where the width decides.
         clamped_want = std::min(c.width() / (212 * k), c.height() / (100 * k));
       }),
       frames(4), act([&](CanvasHost& h, w::Frame&) {
         clamped_zoom = h.view().zoom;
         h.view().zoom = 1;
         h.view().scroll_request = ScrollRequest{0, 0};
       }),
       frames(4),
       // Starting in the grey beside the page: nothing.
       drag([](CanvasHost& h) {
         // At 100 % the page takes 816 of the window's 1000 points, which leaves room beside it
         // for a press 40 points to its left.
         const Rect r = page_rect(h.view(), 0);
         return std::pair{Vec2{r.x0 - 40, r.y0 + 100}, at_page(h.view(), 300, 300)};
       }),
       frames(4), act([&](CanvasHost& h, w::Frame&) {
         // The zoom was put back to 1 before this drag, so reading 1 here shows that the drag
         // changed nothing. Then 0.5 is set as the start for the first click.
         off_page_zoom = h.view().zoom;
         h.view().zoom = 0.5f;
       }),
       frames(4), click([&](CanvasHost& h) { return click_at = at_page(h.view(), 200, 200); }),
       frames(4), act([&](CanvasHost& h, w::Frame&) {
         from_half = h.view().zoom;
         // The same page point is measured again after the click; comparing it with click_at shows
         // how far the zoom moved it on the screen.
         click_after = at_page(h.view(), 200, 200);
         h.view().zoom_at(60, click_after);
       }),
       frames(4), click([](CanvasHost& h) { return at_page(h.view(), 200, 200); }),
       frames(4), act([&](CanvasHost& h, w::Frame&) { from_sixty = h.view().zoom; })});
  ASSERT_EQ(failure, "");
  EXPECT_NEAR(dragged_zoom, dragged_want, 0.01f);
  // A fixed lower bound, independent of the measured canvas: the expected zoom comes from
  // canvas_rect, so a wrong rectangle could otherwise agree with a wrong zoom.
  EXPECT_GT(dragged_zoom, 3);
  EXPECT_NEAR(centre_after.x, canvas_centre.x, 2);
  EXPECT_NEAR(centre_after.y, canvas_centre.y, 2);
  EXPECT_NEAR(clamped_zoom, clamped_want, 0.01f);
  EXPECT_FLOAT_EQ(off_page_zoom, 1);
  EXPECT_FLOAT_EQ(from_half, 0.75f);
  // The page stays centred across; down the page the click's point stays under the pointer.
  EXPECT_NEAR(click_after.y, click_at.y, 1.5f);
  EXPECT_FLOAT_EQ(from_sixty, 64);
}

TEST_F(AreaToolsWindow, ASnapshotOnePointAcrossTakesNothing) {
  folvex_testing::TempDir dir;
  const auto pdf = write_pdf(dir);
  // Both start as true, so a script that never reached its last step could not pass for one that
  // took nothing.
  bool toast = true, area = true;
  const auto failure = run_host(
      {1000, 900}, open_with(pdf, PageTool::Kind::Snapshot),
      {settled(),
       // Out far enough to count as a drag, then back to one point from the press.
       drag_along([](CanvasHost& h) {
         // The release is one screen point from the press both ways, or 0.75 page points at 100 %.
         // The points between go 40 away, so this is judged by its final size and not taken for a
         // click.
         const Vec2 a = at_page(h.view(), 200, 200);
         return std::vector<Vec2>{a, {a.x + 20, a.y + 20}, {a.x + 40, a.y + 40},
                                  {a.x + 20, a.y + 20}, {a.x + 1, a.y + 1}};
       }),
       frames(4), act([&](CanvasHost& h, w::Frame&) {
         toast = h.app.toast.has_value();
         // Neither a finished area waiting to be handled nor a drag still in progress may be left
         // over.
         area = h.view().finished_area.has_value() || h.view().area_drag.has_value();
       })});
  ASSERT_EQ(failure, "");
  EXPECT_FALSE(toast);
  EXPECT_FALSE(area);
}

TEST_F(AreaToolsWindow, CornersAndTheBarOnAChangeableDocument) {
  folvex_testing::TempDir dir;
  const auto pdf = write_pdf(dir);
  // Each theme gets its own window and freshly opened document, and the results are declared
  // inside the loop so that nothing carries over from the light run.
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const std::string theme = dark ? "dark" : "light";
    std::optional<CameraCorners> first, dragged;
    bool enhance_enabled = false, rotate_enabled = false;
    std::optional<ViewRequest> done_request;
    PageTool after_done;
    const auto failure = run_host(
        {1000, 900}, open_with(pdf, PageTool::Kind::EnhanceCamera, dark),
        {settled(), frames(2), act([&](CanvasHost& h, w::Frame& f) {
           // A copy of the corners before any drag, kept to show later which handles moved.
           first = h.view().camera;
           const auto* b = f.tree().find_label("Enhance page");
           // A missing button gives false as well, so the expectation fails instead of a null node
           // being read.
           enhance_enabled = b && !b->states.disabled;
         }),
         screenshot(), act([&](CanvasHost& h, w::Frame&) { keep_shot(*h.shot, "corners-" + theme); }),
         // The top-left handle dragged out beyond the page's corner stops at it.
         drag_along([&](CanvasHost& h) {
           // The handles start 5 % in from the page's edges: 0.05 x 612 = 30.6 and 0.05 x 792 =
           // 39.6. The press must land on the top-left one.
           const Vec2 a = at_page(h.view(), 30.6f, 39.6f);
           const Rect r = page_rect(h.view(), 0);
           // The last point lies left of the page and is kept at least 2 points down, so that it
           // stays inside the window when the page begins near the top.
           return std::vector<Vec2>{a, {a.x - 20, a.y}, {a.x - 40, a.y - 10},
                                    {r.x0 - 60, std::max(r.y0 - 10, 2.0f)}};
         }),
         act([&](CanvasHost& h, w::Frame&) {
           dragged = h.view().camera;
         }),
         screenshot(),
         act([&](CanvasHost& h, w::Frame&) {
           keep_shot(*h.shot, "corners-dragged-" + theme);
           // The bar is switched to its second state by hand, so the enhancement itself is not run
           // here.
           h.view().camera_review = 0;
         }),
         frames(3), act([&](CanvasHost&, w::Frame& f) {
           const auto* b = f.tree().find_label("Rotate clockwise");
           rotate_enabled = b && !b->states.disabled;
         }),
         screenshot(),
         act([&](CanvasHost& h, w::Frame&) { keep_shot(*h.shot, "camera-review-" + theme); }),
         click_label("Done"), frames(3), act([&](CanvasHost& h, w::Frame&) {
           // The host's own frame code does not call process_pending_edits, so the request is
           // still waiting. It must be copied before the next line handles it, which is also what
           // changes the tool.
           done_request = h.view().pending_request;
           h.app.process_pending_edits();
           after_done = h.app.page_tool;
         })});
    ASSERT_EQ(failure, "");
    ASSERT_TRUE(first);
    EXPECT_EQ(first->page, 0u);
    EXPECT_NEAR(first->handles[0].x, 30.6f, 1e-3);
    // 792 - 39.6 = 752.4, the same 5 % inset measured from the bottom edge.
    EXPECT_NEAR(first->handles[2].y, 752.4f, 1e-3);
    EXPECT_TRUE(enhance_enabled);
    ASSERT_TRUE(dragged);
    // Compared exactly, as a handle stopped at the page's corner takes the corner's own
    // coordinates. The next handle must not have moved with it.
    EXPECT_EQ(dragged->handles[0], (Vec2{0, 0}));
    EXPECT_FALSE(dragged->grabbed);
    EXPECT_EQ(dragged->handles[1], first->handles[1]);
    EXPECT_TRUE(rotate_enabled);
    ASSERT_TRUE(done_request);
    EXPECT_EQ(done_request->kind, ViewRequest::Kind::EndCamera);
    EXPECT_EQ(after_done.kind, PageTool::Kind::Select);
  }
}

TEST_F(AreaToolsWindow, EscapeFinishesTheCornerTool) {
  folvex_testing::TempDir dir;
  const auto pdf = write_pdf(dir);
  std::optional<ViewRequest> request;
  PageTool after;
  bool corners_gone = false;
  const auto failure = run_host(
      {1000, 900}, open_with(pdf, PageTool::Kind::EnhanceCamera),
      {settled(), act([](CanvasHost&, w::Frame& f) {
         f.waker().inject(w::InputEvent::key_event(w::Key::Escape, true));
         f.waker().inject(w::InputEvent::key_event(w::Key::Escape, false));
       }),
       [&](CanvasHost& h, w::Frame&) {
         // Returning false runs this step again in the next frame, until the key has raised its
         // request. If it never does, the host's time limit ends the script and names the step.
         if (!h.view().pending_request) return false;
         request = h.view().pending_request;
         h.app.process_pending_edits();
         after = h.app.page_tool;
         corners_gone = !h.view().camera;
         return true;
       }});
  ASSERT_EQ(failure, "");
  ASSERT_TRUE(request);
  EXPECT_EQ(request->kind, ViewRequest::Kind::EndCamera);
  EXPECT_EQ(after.kind, PageTool::Kind::Select);
  EXPECT_TRUE(corners_gone);
}

TEST_F(AreaToolsWindow, LockedContentRefusesTheCornersAndTheEditingButtons) {
  ASSERT_TRUE(folvex_testing::require_tool("qpdf"));
  folvex_testing::TempDir dir;
  const auto plain = write_pdf(dir);
  const auto locked = dir / "locked.pdf";
  // The --modify=none option withdraws the permission to change the document, and the bare -- ends
  // the encryption options before the two file names.
  const auto made = folvex_testing::run_tool({"qpdf", "--encrypt", "", "owner", "256",
                                              "--modify=none", "--", plain.string(), locked.string()});
  // qpdf also exits with a nonzero status when it only has warnings, so those stop the test too.
  ASSERT_EQ(made.exit_code, 0);
  for (const bool dark : {false, true}) {
    SCOPED_TRACE(dark ? "dark" : "light");
    const std::string theme = dark ? "dark" : "light";
    bool enhance_disabled = false, cancel_enabled = false, not_allowed = false, no_corners = false;
    bool rotate_disabled = false, done_enabled = false, crop_enabled = false;
    std::optional<ViewRequest> crop_request;
    const auto failure = run_host(
        {1000, 900}, open_with(locked, PageTool::Kind::EnhanceCamera, dark),
        {settled(), act([](CanvasHost& h, w::Frame& f) {
           // The pointer has to rest over the page, since the cursor checked below depends on what
           // lies under it.
           const Vec2 a = at_page(h.view(), 300, 300);
           f.waker().inject(w::InputEvent::pointer_moved({a.x, a.y}));
         }),
         frames(3), act([&](CanvasHost& h, w::Frame& f) {
           const auto* e = f.tree().find_label("Enhance page");
           const auto* c = f.tree().find_label("Cancel");
           enhance_disabled = e && e->states.disabled;
           cancel_enabled = c && !c->states.disabled;
           // Steps run after the document area has been drawn in the same frame, so this reads the
           // cursor that the area has just chosen.
           not_allowed = ImGui::GetMouseCursor() == ImGuiMouseCursor_NotAllowed;
           no_corners = !h.view().camera;
         }),
         screenshot(),
         act([&](CanvasHost& h, w::Frame&) {
           keep_shot(*h.shot, "camera-bar-locked-" + theme);
           h.view().camera_review = 0;
         }),
         frames(3), act([&](CanvasHost&, w::Frame& f) {
           const auto* r = f.tree().find_label("Rotate counterclockwise");
           const auto* d = f.tree().find_label("Done");
           const auto* c = f.tree().find_label("Crop pages");
           rotate_disabled = r && r->states.disabled;
           // Leaving the bar and asking for a crop stay possible on the locked document; only the
           // rotation is expected to be disabled here.
           done_enabled = d && !d->states.disabled;
           crop_enabled = c && !c->states.disabled;
         }),
         screenshot(),
         act([&](CanvasHost& h, w::Frame&) { keep_shot(*h.shot, "camera-review-locked-" + theme); }),
         click_label("Crop pages"), frames(3),
         act([&](CanvasHost& h, w::Frame&) { crop_request = h.view().pending_request; })});
    ASSERT_EQ(failure, "");
    EXPECT_TRUE(enhance_disabled);
    EXPECT_TRUE(cancel_enabled);
    EXPECT_TRUE(not_allowed);
    EXPECT_TRUE(no_corners);
    EXPECT_TRUE(rotate_disabled);
    EXPECT_TRUE(done_enabled);
    EXPECT_TRUE(crop_enabled);
    ASSERT_TRUE(crop_request);
    EXPECT_EQ(crop_request->kind, ViewRequest::Kind::CameraCommand);
    // The button only leaves a request with the command's id. The script ends without processing
    // it, so the crop command is not run.
    EXPECT_EQ(crop_request->command, "page.crop");
  }
}

}  // namespace area_tools_window_test
}  // namespace folvex_ui_tests
