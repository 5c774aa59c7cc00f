// Marquee, snapshot and signature drags on a page, and the corner handles of a photographed
// page with their shading.
#include "area_tools.h"

#include <imgui.h>

#include <algorithm>
#include <cmath>

#include "colours.h"
#include "paint_basics.h"
#include "folvex/quarn-ui/color.h"

namespace folvex_ui::canvas {

namespace {

namespace c = colours;

// The accent colour 20, 115, 230 premultiplied at alpha 28: 115 × 28 ÷ 255 rounds to 13. A change
// of accent needs these bytes worked out again.
constexpr c::Rgba area_fill{2, 13, 25, 28};
constexpr c::Rgba corner_shade{0, 0, 0, 70};

// Squared, so callers compare without a square root; a limit has to be squared too, as handle_near
// does with 12 becoming 144.
float distance2(Vec2 a, Vec2 b) {
  const float dx = a.x - b.x, dy = a.y - b.y;
  return dx * dx + dy * dy;
}

// The rectangle between a drag's start and the pointer, kept on the page.
std::optional<Rect> drag_rect(const std::optional<AreaDrag>& drag, std::size_t p,
                              const PageXform& xf, const PointerFrame& in) {
  // Only the page the drag began on gets a rectangle. The pointer alone is clamped, since
  // start_drag accepts no start off the page.
  if (!drag || drag->page != p || !in.pointer) return std::nullopt;
  return spanned(drag->start, clamped(*in.pointer, xf.rect));
}

void start_drag(std::optional<AreaDrag>& drag, std::size_t p, const PageXform& xf,
                const PointerFrame& in) {
  // The press position decides, not the present pointer, which may already have moved off the page
  // by the time the drag is recognised.
  if (in.drag_started && in.press_origin && xf.rect.contains(*in.press_origin))
    drag = AreaDrag{p, *in.press_origin};
}

// The first handle, in order, within reach of a screen point.
std::optional<std::uint8_t> handle_near(const CameraCorners& corners, const PageXform& xf,
                                        Vec2 at) {
  for (std::uint8_t i = 0; i < corners.handles.size(); ++i) {
    // Measured on the screen, so the reach stays the same at every zoom. Where two handles are
    // both within reach, the lower index wins.
    if (distance2(xf.view_to_screen(corners.handles[i]), at) <= corner_reach * corner_reach)
      return i;
  }
  return std::nullopt;
}

}  // namespace

void marquee_stage(DocView& view, std::size_t p, const PageXform& xf, const PointerFrame& in,
                   PageStageOut& out, std::optional<AreaOutline>& outline) {
  const bool on_page = in.pointer && xf.rect.contains(*in.pointer);
  if (on_page) out.cursor = PageCursor::Crosshair;
  // Runs before drag_rect so that the outline already shows in the drag's first frame.
  start_drag(view.area_drag, p, xf, in);
  if (const auto r = drag_rect(view.area_drag, p, xf, in)) {
    outline = AreaOutline{*r, false};
    if (in.drag_stopped) {
      view.area_drag.reset();
      // The result carries the rectangle twice, in screen and in view coordinates; `r` is a copy,
      // so it outlives the reset above.
      view.finished_area = FinishedArea{
          *r, p, spanned(xf.screen_to_view({r->x0, r->y0}), xf.screen_to_view({r->x1, r->y1}))};
    }
  }
  // A plain click leaves an area of no size, with both corners at the pointer, so whoever reads
  // finished_area must accept zero width and height.
  if ((in.clicked || in.generated_click) && on_page) {
    const Vec2 at = *in.pointer, v = xf.screen_to_view(at);
    view.finished_area = FinishedArea{{at.x, at.y, at.x, at.y}, p, {v.x, v.y, v.x, v.y}};
  }
}

void signature_stage(DocView& view, const folvex_render::inspect::DocInfo& summary,
                     std::size_t p, const PageXform& xf, const PointerFrame& in,
                     PageStageOut& out, std::optional<AreaOutline>& outline) {
  if (in.pointer && xf.rect.contains(*in.pointer)) out.cursor = PageCursor::Crosshair;
  start_drag(view.signature_drag, p, xf, in);
  const auto r = drag_rect(view.signature_drag, p, xf, in);
  if (!r) return;
  outline = AreaOutline{*r, true};
  if (!in.drag_stopped) return;
  // Cleared before the size test, so a drag too small to keep ends as well and leaves any earlier
  // signature_area untouched.
  view.signature_drag.reset();
  // These sides are screen lengths: the same 8 covers less of the page when zoomed in.
  if (r->width() < min_signature_side || r->height() < min_signature_side) return;
  if (p >= summary.pages.size()) return;
  const auto a = crop::to_user(xf, summary.pages, p, {r->x0, r->y0});
  const auto b = crop::to_user(xf, summary.pages, p, {r->x1, r->y1});
  // Sorted again because user space may run the other way: the screen's top edge can have the
  // larger y.
  view.signature_area = SignatureRect{
      p, {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)}};
}

// Handles run clockwise from the top left, an order paint_corners relies on. A 600 by 800 page
// gives x of 30 and 570, y of 40 and 760.
CameraCorners default_corners(std::size_t page, Vec2 size) {
  const float l = corner_inset * size.x, r = (1 - corner_inset) * size.x;
  const float t = corner_inset * size.y, b = (1 - corner_inset) * size.y;
  return CameraCorners{page, {Vec2{l, t}, Vec2{r, t}, Vec2{r, b}, Vec2{l, b}}, std::nullopt};
}

void corner_stage(DocView& view, std::size_t p, const PageXform& xf, const PointerFrame& in,
                  bool content_may_change, PageStageOut& out) {
  if (!content_may_change) {
    if (in.pointer && xf.rect.contains(*in.pointer)) out.cursor = PageCursor::NotAllowed;
    return;
  }
  // The corners hold still while a request waits, so the handles cannot move under it.
  if (view.pending_request) return;
  // The current page shows its default outline without waiting for a press.
  if (!view.camera && p == view.page) view.camera = default_corners(p, xf.size);
  const bool press = in.drag_started || in.clicked || in.generated_click;
  if (press && in.press_origin && xf.rect.contains(*in.press_origin)) {
    // A press on another page moves the tool there, and the outline set on the former page is
    // dropped.
    if (!view.camera || view.camera->page != p) view.camera = default_corners(p, xf.size);
    // Only a drag takes hold of a handle; a click can merely change the page. A drag begun away
    // from every handle stores no index, so nothing moves.
    if (in.drag_started) view.camera->grabbed = handle_near(*view.camera, xf, *in.press_origin);
  }
  if (!view.camera || view.camera->page != p) return;
  CameraCorners& corners = *view.camera;
  if (in.pointer) {
    if (corners.grabbed && *corners.grabbed < corners.handles.size()) {
      out.cursor = PageCursor::Grabbing;
      const Vec2 v = xf.screen_to_view(*in.pointer);
      // The handle centres on the pointer and is kept within 0 to the page size, so dragging past
      // an edge leaves it on that edge.
      corners.handles[*corners.grabbed] = {std::clamp(v.x, 0.0f, xf.size.x),
                                           std::clamp(v.y, 0.0f, xf.size.y)};
    } else if (handle_near(corners, xf, *in.pointer)) {
      out.cursor = PageCursor::Grab;
    }
  } else if (corners.grabbed) {
    out.cursor = PageCursor::Grabbing;
  }
  // Released last, so the pointer position of the final frame still reaches the handle.
  if (in.drag_stopped) corners.grabbed.reset();
}

void paint_area_outline(ImDrawList* dl, const AreaOutline& outline) {
  const Rect& r = outline.rect;
  if (outline.filled) dl->AddRectFilled(im({r.x0, r.y0}), im({r.x1, r.y1}), packed(area_fill));
  dl->AddRect(im({r.x0, r.y0}), im({r.x1, r.y1}), packed(c::accent), 0, 0, 1);
}

void paint_corners(ImDrawList* dl, const CameraCorners& corners, const PageXform& xf) {
  std::array<Vec2, 4> q;
  for (std::size_t i = 0; i < q.size(); ++i) q[i] = xf.view_to_screen(corners.handles[i]);
  const Rect& r = xf.rect;
  const std::array<Vec2, 4> page{Vec2{r.x0, r.y0}, Vec2{r.x1, r.y0}, Vec2{r.x1, r.y1},
                                 Vec2{r.x0, r.y1}};
  // Finds the page corner nearest handle 0, so each band joins a side to the page edge facing it.
  // With handle 0 near the bottom right, k is 2 and handles 0 to 3 pair with corners 2, 3, 0 and
  // 1.
  std::size_t k = 0;
  for (std::size_t i = 1; i < page.size(); ++i) {
    if (distance2(page[i], q[0]) < distance2(page[k], q[0])) k = i;
  }
  // Each side of the quadrilateral and the page edge facing it bound one band of shade.
  // Without the toolkit's edge fringes: where two triangles meet they would overlap in a
  // darker seam.
  const ImDrawListFlags flags = dl->Flags;
  dl->Flags &= ~ImDrawListFlags_AntiAliasedFill;
  const ImU32 shade = packed(corner_shade);
  for (std::size_t i = 0; i < 4; ++i) {
    const Vec2 a = q[i], b = q[(i + 1) % 4];
    const Vec2 pa = page[(k + i) % 4], pb = page[(k + i + 1) % 4];
    // The band a, b, pb, pa is cut along its diagonal from a to pb; both triangles must share that
    // diagonal to leave no gap.
    dl->AddTriangleFilled(im(a), im(b), im(pb), shade);
    dl->AddTriangleFilled(im(a), im(pb), im(pa), shade);
  }
  // The draw list is shared with whatever is painted next, so its flags go back as they were.
  dl->Flags = flags;
  std::array<ImVec2, 4> path;
  for (std::size_t i = 0; i < q.size(); ++i) path[i] = im(q[i]);
  const ImU32 blue = packed(c::accent);
  dl->AddPolyline(path.data(), static_cast<int>(path.size()), blue, ImDrawFlags_Closed, 1.5f);
  // Painted last, so the discs cover the outline's ends. Their radius of 6 is half the distance at
  // which a handle can be grabbed.
  for (const Vec2 h : q) {
    dl->AddCircleFilled(im(h), 6, IM_COL32_WHITE);
    dl->AddCircle(im(h), 6, blue, 0, 2);
  }
}

}  // namespace folvex_ui::canvas
