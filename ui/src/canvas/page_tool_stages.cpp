// Crop, redaction marks and stamps on a page: each gesture leaves at most one edit (or the
// page-boxes request) for the document area.
#include "page_tool_stages.h"

#include <imgui.h>

#include <algorithm>
#include <utility>

#include "colours.h"
#include "paint_basics.h"

namespace folvex_ui::canvas {

namespace {

namespace c = colours;
using Tool = PageToolsCx::Tool;

// Reads one frame's pointer report for one page and turns it into a change for the active tool.
// page_tool_stage picks the crop, redaction or stamp stage. A drag that spans frames is kept in
// the DocView with the page it began on, so the same stage run for another page leaves it alone.
// Crops and stamps leave through PageToolsOut, redactions wait in view.pending_redaction, and the
// rectangle to draw goes to paint_tool_overlay. redaction_text_step has to run after text
// selection, because it consumes the selection made there.
constexpr c::Rgba crop_shade{0, 0, 0, 70};
constexpr c::Rgba redaction_red{227, 34, 34, 255};
constexpr std::uint8_t redaction_fill_alpha = 31;
constexpr float redaction_outline = 1.5f;

// False for an absent point, so callers may dereference the optional once this has passed.
bool on(const PageXform &xf, const std::optional<Vec2> &at) { return at && xf.rect.contains(*at); }

// The frame of a double click's second release (or the toolkit's own double-click flag).
bool double_click(const PointerFrame &in) {
  // The third release of a triple click carries count 3 and does not match by count.
  return in.double_clicked || (in.clicked && in.release_count == 2);
}

// The user-space rectangle (x0, y0, x1, y1) under a screen rectangle of the page.
std::array<double, 4> user_rect(const PageXform &xf, const folvex_render::inspect::DocInfo &summary,
                                std::size_t p, const Rect &r) {
  // Two opposite corners are enough because pages turn by quarters, but the mapping flips y and
  // may swap the axes, hence the min and max. On an unturned 600 by 800 page shown 1:1 at the
  // screen's origin, the screen rectangle (100, 100, 200, 300) gives corners (100, 700) and (200,
  // 500), so the result is (100, 500, 200, 700).
  const auto a = crop::to_user(xf, summary.pages, p, {r.x0, r.y0});
  const auto b = crop::to_user(xf, summary.pages, p, {r.x1, r.y1});
  return {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
}

bool crop_stage(DocView &view, const PageToolsCx &cx,
                const folvex_render::inspect::DocInfo &summary, std::size_t p, const PageXform &xf,
                const PointerFrame &in, PageStageOut &stage, PageToolsOut &out,
                std::optional<ToolOverlay> &overlay) {
  // Set ahead of the gate, so that a page that may not be cropped still shows the refusing cursor.
  if (on(xf, in.pointer))
    stage.cursor = cx.allowed ? PageCursor::Crosshair : PageCursor::NotAllowed;
  if (!cx.allowed)
    return false;
  // The press point decides the page: the pointer may have left it by the time the movement counts
  // as a drag.
  if (in.drag_started && on(xf, in.press_origin))
    view.crop_drag = AreaDrag{p, *in.press_origin};
  if (double_click(in) && on(xf, in.pointer))
    out.page_boxes = p;
  // A drag that began on another page is handled when the stage runs for that page.
  if (!view.crop_drag || view.crop_drag->page != p)
    return false;
  // Without a pointer there is no overlay and no edit; a release in such a frame drops the crop.
  if (in.pointer) {
    // The far corner stays on the page where the drag began, wherever the pointer goes.
    const Rect r = spanned(view.crop_drag->start, clamped(*in.pointer, xf.rect));
    overlay = ToolOverlay{ToolOverlay::Kind::Crop, r};
    // Measured on the screen, so the limit does not scale with the zoom: 4 by 4 is taken, 40 by
    // 3.9 is not.
    if (in.drag_stopped && r.width() >= min_crop_side && r.height() >= min_crop_side) {
      folvex_engine::edits::SetPageBox crop;
      crop.pages = {p};
      crop.box = 1; // the crop box
      crop.change = folvex_engine::edits::BoxChange{1, user_rect(xf, summary, p, r)};
      out.edit = folvex_engine::Edit{std::move(crop)};
    }
  }
  // Runs for refused rectangles too, otherwise the old start would carry over into later frames.
  if (in.drag_stopped)
    view.crop_drag.reset();
  // Still true in the release frame, which keeps text selection away from the end of the gesture.
  return true;
}

// A page whose text is not cached, or is cached as null, counts as having none, so a redaction
// drag may start anywhere on it.
bool over_text(const DocView &view, std::size_t p, const PageXform &xf, Vec2 at) {
  const auto it = view.page_texts.find(p);
  return it != view.page_texts.end() && it->second &&
         inside_glyph(*it->second, xf.screen_to_view(at));
}

bool redaction_stage(DocView &view, const PageToolsCx &cx,
                     const folvex_render::inspect::DocInfo &summary, std::size_t p,
                     const PageXform &xf, const PointerFrame &in, PageStageOut &stage,
                     std::optional<ToolOverlay> &overlay) {
  if (!cx.allowed)
    return false;
  // Outside the window the press point stands in. The rectangle then shrinks to nothing at the
  // start of the drag, and a release there leaves no mark.
  const std::optional<Vec2> pointer = in.pointer ? in.pointer : in.press_origin;
  if (!view.redaction_drag || view.redaction_drag->page != p) {
    // Over a glyph the gesture is text selection's.
    if (!on(xf, pointer) || over_text(view, p, xf, *pointer))
      return false;
    stage.cursor = PageCursor::Crosshair;
    if (!in.drag_started)
      return false;
    const Vec2 start = in.press_origin ? *in.press_origin : *pointer;
    // The press point is tested as well as the pointer: a press on a glyph that has since slid
    // onto blank paper still belongs to text selection.
    if (!xf.rect.contains(start) || over_text(view, p, xf, start))
      return false;
    view.redaction_drag = AreaDrag{p, start};
  }
  const Vec2 start = view.redaction_drag->start;
  const Vec2 end = pointer ? *pointer : start;
  // A drag also ends when no button is held any more, even if its stop was not reported.
  if (!in.drag_stopped && in.any_down) {
    overlay = ToolOverlay{ToolOverlay::Kind::Redaction, spanned(start, end)};
    return true;
  }
  view.redaction_drag.reset();
  // The overlay may run past the page while dragging; the mark itself is cut to it here. The start
  // is clamped too, as it was checked against the page's rectangle in an earlier frame.
  const Rect r = spanned(clamped(start, xf.rect), clamped(end, xf.rect));
  if (r.width() >= min_redaction_side && r.height() >= min_redaction_side &&
      p < summary.pages.size()) {
    const auto u = user_rect(xf, summary, p, r);
    // Corner order is upper left, upper right, lower left, lower right in user space, where y
    // grows upwards: (100, 500, 200, 700) becomes 100,700, 200,700, 100,500, 200,500.
    view.pending_redaction = {p, {TextQuad{u[0], u[3], u[2], u[3], u[0], u[1], u[2], u[1]}}};
    // A drawn area has no selected text, and text left from an earlier mark must not go with it.
    view.pending_redaction_text.clear();
  }
  return true;
}

void stamp_stage(const PageToolsCx &cx, const folvex_render::inspect::DocInfo &summary,
                 std::size_t p, const PageXform &xf, const PointerFrame &in, PageStageOut &stage,
                 PageToolsOut &out) {
  if (!cx.allowed || !on(xf, in.pointer))
    return;
  stage.cursor = PageCursor::Crosshair;
  if (!in.clicked || p >= summary.pages.size())
    return;
  if (cx.tool == Tool::CustomStamp) {
    // With no stamp chosen the click does nothing, and stamp_placed stays false.
    if (!cx.custom)
      return;
    // Both corners on the click: the engine sizes the picture around it.
    const auto at = crop::to_user(xf, summary.pages, p, *in.pointer);
    folvex_engine::edits::AddStamp add{
        cx.custom->first, cx.custom->second, cx.author, p, {at.x, at.y, at.x, at.y}};
    out.edit = folvex_engine::Edit{std::move(add)};
    out.stamp_placed = true;
    return;
  }
  // Centred on the click in the page as shown, so that it stands upright on a turned page.
  const Vec2 centre = xf.screen_to_view(*in.pointer);
  // The half sizes are applied in view space. A 100 by 40 stamp on a page with its own quarter
  // turn therefore gets a user rectangle 40 wide and 100 high.
  const auto [w, h] = cx.stamp.size();
  const float hw = static_cast<float>(w / 2), hh = static_cast<float>(h / 2);
  const Vec2 a = xf.view_to_screen({centre.x - hw, centre.y - hh});
  const Vec2 b = xf.view_to_screen({centre.x + hw, centre.y + hh});
  folvex_annot::NewAnnotation request;
  request.page = p;
  request.shape = {folvex_annot::shapes::Stamp{cx.stamp, user_rect(xf, summary, p, spanned(a, b)),
                                               cx.stamp.is_dynamic() ? std::optional(cx.by_line)
                                                                     : std::nullopt}};
  request.color = stamp_colour(cx.stamp);
  request.opacity = 1.0;
  request.width = 2.0;
  request.author = cx.author;
  out.edit = folvex_engine::Edit{folvex_engine::edits::AddComment{std::move(request)}};
  out.stamp_placed = true;
}

} // namespace

std::array<double, 3> stamp_colour(folvex_annot::StampKind kind) {
  using K = folvex_annot::StampKind;
  constexpr std::array<double, 3> green{0.13, 0.55, 0.13}, red{0.8, 0.1, 0.1}, blue{0.1, 0.3, 0.7},
      orange{0.85, 0.35, 0.05};
  switch (kind) {
  case K::Approved:
  case K::QvCompleted:
  case K::Final:
  case K::QvAccepted:
  case K::QvDynApproved:
  case K::QvDynReceived:
  case K::QvDynReviewed:
    return green;
  case K::Confidential:
  case K::NotApproved:
  case K::NotForPublicRelease:
  case K::QvVoid:
  case K::QvRejected:
  case K::QvDynConfidential:
    return red;
  case K::QvInitialHere:
  case K::QvSignHere:
  case K::QvWitness:
    return orange;
  default:
    return blue; // the rest, and any kind added later
  }
}

bool page_tool_stage(DocView &view, const PageToolsCx &cx,
                     const folvex_render::inspect::DocInfo &summary, std::size_t p,
                     const PageXform &xf, const PointerFrame &in, PageStageOut &stage,
                     PageToolsOut &out, std::optional<ToolOverlay> &overlay) {
  switch (cx.tool) {
  case Tool::Crop:
    return crop_stage(view, cx, summary, p, xf, in, stage, out, overlay);
  case Tool::Redact:
    return redaction_stage(view, cx, summary, p, xf, in, stage, overlay);
  case Tool::Stamp:
  case Tool::CustomStamp:
    // Stamps act on clicks and claim no gesture, so the result is false even when one was placed.
    stamp_stage(cx, summary, p, xf, in, stage, out);
    return false;
  case Tool::None:
    return false;
  }
  return false;
}

void redaction_text_step(DocView &view, const PageToolsCx &cx,
                         const folvex_render::inspect::DocInfo &summary, std::size_t p,
                         const PointerFrame &in, bool taken) {
  // An area drag in progress on any page also holds this step back.
  if (cx.tool != Tool::Redact || !cx.allowed || taken || view.redaction_drag)
    return;
  // The word of a double click is selected in the frame of its second release.
  if (!in.drag_stopped && !double_click(in))
    return;
  if (!view.selection || view.selection->first != p)
    return;
  // If no quads come back for this page, the selection is left as it was.
  auto quads = view.redaction_quads(summary.pages);
  if (!quads || quads->first != p || quads->second.empty())
    return;
  view.pending_redaction = std::move(*quads);
  // Taken before the reset below, while the selection still exists.
  view.pending_redaction_text = view.selected_text().value_or("");
  view.selection.reset();
}

void paint_tool_overlay(ImDrawList *dl, const ToolOverlay &overlay, const PageXform &xf) {
  const Rect &r = overlay.rect;
  if (overlay.kind == ToolOverlay::Kind::Crop) {
    // The page outside the rectangle is shaded: above and below across the page, then the two
    // sides between them.
    const Rect &page = xf.rect;
    const ImU32 shade = packed(crop_shade);
    // The four pieces meet without overlapping, since overlaps would show darker. For a page 0 to
    // 100 and a crop of x 20 to 60, y 30 to 70, the sides cover just y 30 to 70. This relies on
    // the rectangle lying within the page, which crop_stage ensures by clamping.
    dl->AddRectFilled(im({page.x0, page.y0}), im({page.x1, r.y0}), shade);
    dl->AddRectFilled(im({page.x0, r.y1}), im({page.x1, page.y1}), shade);
    dl->AddRectFilled(im({page.x0, r.y0}), im({r.x0, r.y1}), shade);
    dl->AddRectFilled(im({r.x1, r.y0}), im({page.x1, r.y1}), shade);
    dl->AddRect(im({r.x0, r.y0}), im({r.x1, r.y1}), packed(c::accent), 0, 0, 1.0f);
    return;
  }
  const c::Rgba red = redaction_red;
  // The toolkit takes straight alpha, so the full red channels go in beside the low alpha without
  // passing through packed().
  dl->AddRectFilled(im({r.x0, r.y0}), im({r.x1, r.y1}),
                    IM_COL32(red.r, red.g, red.b, redaction_fill_alpha));
  // Inside the edge: the stroke's centre line lies half its width in.
  const float in = redaction_outline / 2;
  dl->AddRect(im({r.x0 + in, r.y0 + in}), im({r.x1 - in, r.y1 - in}), packed(red), 0, 0,
              redaction_outline);
}

} // namespace folvex_ui::canvas
