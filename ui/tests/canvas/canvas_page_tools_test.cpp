// Crop, redaction marks and stamps on a page, given the gestures as the page area reports
// them: the crop box in user space (clamped, too small, on another page, forbidden), the
// redaction rectangle and the text it leaves to selection, and stamps centred on the click and
// upright on a turned page.
#include <gtest/gtest.h>

#include "canvas/page_tool_stages.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/render/text/text.h"

namespace folvex_ui_tests {
namespace {

using namespace folvex_ui::canvas;
namespace ri = folvex_render::inspect;
namespace ed = folvex_engine::edits;
using Tool = PageToolsCx::Tool;

// A Letter page whose box does not start at the origin, shown at 100 % from (100, 50).
constexpr float k = 4.0f / 3.0f;
const Rect page_screen{100, 50, 100 + 612 * k, 50 + 792 * k};
PageXform xf0() { return {page_screen, {612, 792}, 0}; }
Vec2 on_page(float x, float y) { return {page_screen.x0 + x * k, page_screen.y0 + y * k}; }

ri::DocInfo summary(int rotation = 0) {
  ri::DocInfo info;
  ri::PageInfo page;
  page.bounds = {10, 20, 622, 812};
  page.rotation = static_cast<std::uint16_t>(rotation);
  page.view_width = rotation % 180 ? 792 : 612;
  page.view_height = rotation % 180 ? 612 : 792;
  info.pages.push_back(page);
  info.pages.push_back(page);
  return info;
}

struct ToolRun {
  DocView view;
  PageToolsCx cx;
  ri::DocInfo info = summary();
  PageToolsOut out;
  PageStageOut stage;
  std::optional<ToolOverlay> overlay;
  bool took = false;

  explicit ToolRun(Tool tool) {
    cx.tool = tool;
    cx.allowed = true;
    cx.author = "Ann";
  }
  void frame(const PointerFrame &f, std::size_t p = 0, PageXform xf = xf0()) {
    overlay.reset();
    took = page_tool_stage(view, cx, info, p, xf, f, stage, out, overlay);
    redaction_text_step(view, cx, info, p, f, took);
  }
  // A drag of three frames: start, move, stop at `to`.
  void drag(Vec2 from, Vec2 to) {
    PointerFrame f;
    f.pointer = to;
    f.press_origin = from;
    f.drag_started = f.dragged = f.any_down = true;
    frame(f);
    f.drag_started = false;
    frame(f);
    f.dragged = f.any_down = false;
    f.drag_stopped = true;
    frame(f);
  }
  void click(Vec2 at, PageXform xf = xf0()) {
    PointerFrame f;
    f.pointer = f.press_origin = at;
    f.clicked = true;
    frame(f, 0, xf);
  }
};

TEST(PageTools, CropDragsBecomeTheCropBoxOfTheirPage) {
  ToolRun run(Tool::Crop);
  // Ending beyond the bottom-right corner: the box stops at the page's edge.
  run.drag(on_page(100, 200), {page_screen.x1 + 60, page_screen.y1 + 60});
  ASSERT_TRUE(run.out.edit);
  const auto &crop = std::get<ed::SetPageBox>(run.out.edit->value);
  EXPECT_EQ(crop.box, 1);
  EXPECT_EQ(crop.pages, (folvex_engine::PageList{0}));
  EXPECT_EQ(crop.change.tag, 1);
  const std::array<double, 4> want{110, 20, 622, 612};
  for (int i = 0; i < 4; ++i)
    EXPECT_NEAR(crop.change.values[i], want[i], 1e-3) << i;
  EXPECT_EQ(run.out.edit->label(), "Crop page");
  EXPECT_FALSE(run.view.crop_drag);
  PointerFrame hover;
  hover.pointer = on_page(10, 10);
  run.frame(hover);
  EXPECT_EQ(run.stage.cursor, PageCursor::Crosshair);

  // Under 4 × 4 screen points: nothing.
  run.out = {};
  run.drag(on_page(100, 100), {on_page(100, 100).x + 3.5f, on_page(100, 100).y + 40});
  EXPECT_FALSE(run.out.edit);

  // The shading and outline follow the pointer while the drag runs.
  PointerFrame f;
  f.press_origin = on_page(50, 50);
  f.pointer = on_page(150, 120);
  f.drag_started = f.dragged = f.any_down = true;
  run.frame(f);
  ASSERT_TRUE(run.overlay);
  EXPECT_EQ(run.overlay->kind, ToolOverlay::Kind::Crop);
  EXPECT_EQ(run.overlay->rect,
            (Rect{on_page(50, 50).x, on_page(50, 50).y, on_page(150, 120).x, on_page(150, 120).y}));
  // Another page leaves the drag alone.
  f.drag_started = false;
  run.overlay.reset();
  run.frame(f, 1);
  EXPECT_FALSE(run.overlay);
  EXPECT_EQ(run.view.crop_drag->page, 0u);

  // A double click (its second release) asks for the page boxes of the page under it.
  PointerFrame dbl;
  dbl.pointer = dbl.press_origin = on_page(300, 300);
  dbl.clicked = true;
  dbl.release_count = 1;
  run.frame(dbl, 1);
  EXPECT_FALSE(run.out.page_boxes);
  dbl.release_count = 2;
  run.frame(dbl, 1);
  EXPECT_EQ(run.out.page_boxes, 1u);
}

TEST(PageTools, ForbiddenPagesShowTheNotAllowedCursorAndTakeNothing) {
  for (const Tool tool : {Tool::Crop, Tool::Redact, Tool::Stamp, Tool::CustomStamp}) {
    ToolRun run(tool);
    run.cx.allowed = false;
    run.drag(on_page(100, 100), on_page(300, 300));
    run.click(on_page(200, 200));
    EXPECT_FALSE(run.out.edit);
    EXPECT_FALSE(run.out.stamp_placed);
    EXPECT_FALSE(run.view.pending_redaction);
    EXPECT_EQ(run.stage.cursor, tool == Tool::Crop ? PageCursor::NotAllowed : PageCursor::Unset);
  }
}

TEST(PageTools, RedactionRectanglesBecomeOneQuadrilateral) {
  ToolRun run(Tool::Redact);
  run.drag(on_page(300, 400), on_page(100, 300));
  EXPECT_TRUE(run.took);
  ASSERT_TRUE(run.view.pending_redaction);
  EXPECT_EQ(run.view.pending_redaction->first, 0u);
  ASSERT_EQ(run.view.pending_redaction->second.size(), 1u);
  const TextQuad want{110, 512, 310, 512, 110, 412, 310, 412};
  for (int i = 0; i < 8; ++i)
    EXPECT_NEAR(run.view.pending_redaction->second[0][i], want[i], 1e-3) << i;
  // 2 points wide (under 3 on the screen): dropped.
  run.view.pending_redaction.reset();
  run.drag(on_page(100, 100), {on_page(100, 100).x + 2, on_page(100, 100).y + 50});
  EXPECT_FALSE(run.view.pending_redaction);
  EXPECT_FALSE(run.view.redaction_drag);
}

TEST(PageTools, RedactionLeavesTextToSelectionAndMarksWhatItSelected) {
  ToolRun run(Tool::Redact);
  // One glyph on the page; a drag that starts on it is text selection's.
  auto text = std::make_shared<folvex_render::text::PageText>();
  folvex_render::text::TextGlyph g;
  g.rect = {100, 100, 110, 112};
  text->glyphs.push_back(g);
  run.view.page_texts[0] = text;
  run.drag(on_page(105, 105), on_page(300, 300));
  EXPECT_FALSE(run.took);
  EXPECT_FALSE(run.view.pending_redaction);
  // The selection that drag made (here put by hand) is taken as the marks at its end.
  run.view.selection = {{0, Selection::text_range(0, 0)}};
  PointerFrame stop;
  stop.pointer = on_page(300, 300);
  stop.drag_stopped = true;
  run.frame(stop);
  ASSERT_TRUE(run.view.pending_redaction);
  EXPECT_EQ(run.view.pending_redaction->first, 0u);
  EXPECT_FALSE(run.view.selection);
  // The second release of a double click, after which the word is selected; a single click
  // takes nothing.
  for (const std::uint32_t count : {1u, 2u}) {
    run.view.pending_redaction.reset();
    run.view.selection = {{0, Selection::text_range(0, 0)}};
    PointerFrame click;
    click.pointer = click.press_origin = on_page(105, 105);
    click.clicked = true;
    click.release_count = count;
    run.frame(click);
    EXPECT_EQ(run.view.pending_redaction.has_value(), count == 2) << count;
  }
}

TEST(PageTools, StampColours) {
  using K = folvex_annot::StampKind;
  const std::array<double, 3> green{0.13, 0.55, 0.13}, red{0.8, 0.1, 0.1}, blue{0.1, 0.3, 0.7},
      orange{0.85, 0.35, 0.05};
  const std::array<std::array<double, 3>, K::count> want = {
      green, green, red,    blue, green,  blue,   blue,  blue, red,   red,   blue,
      red,   green, orange, red,  orange, orange, green, red,  green, green, blue};
  for (std::size_t i = 0; i < K::count; ++i)
    EXPECT_EQ(stamp_colour(static_cast<K::Value>(i)), want[i])
        << K(static_cast<K::Value>(i)).name();
}

TEST(PageTools, StandardStampsAreCentredOnTheClickAndStandUpright) {
  struct Case {
    int page_rotation;
    std::uint16_t view_rotation;
  };
  for (const Case c : {Case{0, 0}, Case{90, 0}, Case{0, 90}, Case{270, 0}}) {
    ToolRun run(Tool::Stamp);
    run.info = summary(c.page_rotation);
    run.cx.stamp = folvex_annot::StampKind::QvDynReceived;
    run.cx.by_line = "By Ann at 10:00, 1 Jan 2027";
    const auto &page = run.info.pages[0];
    // Upright on the page as it is shown with its own turn; the view's turn turns it along.
    const bool across = c.page_rotation % 180 != 0;
    const Vec2 size{page.view_width, page.view_height};
    const Rect screen{100, 50, 100 + (c.view_rotation % 180 ? size.y : size.x) * k,
                      50 + (c.view_rotation % 180 ? size.x : size.y) * k};
    const PageXform xf{screen, size, c.view_rotation};
    run.click(screen.centre(), xf);
    ASSERT_TRUE(run.out.edit) << c.page_rotation << " " << c.view_rotation;
    EXPECT_TRUE(run.out.stamp_placed);
    const auto &r = std::get<ed::AddComment>(run.out.edit->value).request;
    const auto &s = std::get<folvex_annot::shapes::Stamp>(r.shape.value);
    EXPECT_EQ(s.kind, folvex_annot::StampKind::QvDynReceived);
    EXPECT_EQ(s.by_line, run.cx.by_line);
    EXPECT_EQ(r.color, (std::array<double, 3>{0.13, 0.55, 0.13}));
    EXPECT_EQ(r.width, 2.0);
    EXPECT_EQ(r.author, "Ann");
    // Centred on the page's middle; in user space its sides are swapped when the page turns a
    // quarter, so that it reads upright there.
    const auto [w, h] = s.kind.size();
    EXPECT_NEAR((s.rect[0] + s.rect[2]) / 2, 316, 1e-2);
    EXPECT_NEAR((s.rect[1] + s.rect[3]) / 2, 416, 1e-2);
    EXPECT_NEAR(s.rect[2] - s.rect[0], across ? h : w, 1e-2);
    EXPECT_NEAR(s.rect[3] - s.rect[1], across ? w : h, 1e-2);
  }
  // A standard stamp without a by-line; a click off the page places nothing.
  ToolRun run(Tool::Stamp);
  run.cx.stamp = folvex_annot::StampKind::Approved;
  run.cx.by_line = "unused";
  run.click({page_screen.x0 - 5, page_screen.y0 + 5});
  EXPECT_FALSE(run.out.edit);
  run.click(on_page(5, 5));
  const auto &near_edge = std::get<ed::AddComment>(run.out.edit->value).request;
  const auto &s = std::get<folvex_annot::shapes::Stamp>(near_edge.shape.value);
  EXPECT_FALSE(s.by_line);
  EXPECT_LT(s.rect[0], 10); // not clamped to the page
}

TEST(PageTools, TheCustomStampGoesWithItsPointAndBytes) {
  ToolRun run(Tool::CustomStamp);
  run.click(on_page(100, 100));
  EXPECT_FALSE(run.out.edit); // no stamp prepared
  const auto bytes = std::make_shared<const folvex_cos::bytes::Buffer>(3, 1);
  run.cx.custom.emplace("Seal", folvex_engine::MarkFile{"seal.pdf", bytes, 2});
  run.click(on_page(100, 100));
  ASSERT_TRUE(run.out.edit);
  const auto &add = std::get<ed::AddStamp>(run.out.edit->value);
  EXPECT_EQ(add.name, "Seal");
  EXPECT_EQ(add.source.name, "seal.pdf");
  EXPECT_EQ(add.source.bytes, bytes);
  EXPECT_EQ(add.source.page, 2u);
  EXPECT_EQ(add.author, "Ann");
  EXPECT_NEAR(add.rect[0], 110, 1e-3);
  EXPECT_NEAR(add.rect[1], 712, 1e-3);
  EXPECT_EQ(add.rect[0], add.rect[2]);
  EXPECT_EQ(add.rect[1], add.rect[3]);
  EXPECT_TRUE(run.out.stamp_placed);
  EXPECT_EQ(run.out.edit->label(), "Add stamp");
}

} // namespace
} // namespace folvex_ui_tests
