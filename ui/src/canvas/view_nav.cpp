// Moving through the document: pages, pairs of pages, the history, typed page numbers and
// destinations.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>

#include <fmt/format.h>

#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/canvas/doc_view.h"
#include "base/text_util.h"

namespace folvex_ui::canvas {

namespace {

std::size_t clamp_page(std::size_t p, std::size_t count) {
  // An empty document gives 0, because count - 1 would wrap around to the largest value.
  return count == 0 ? 0 : std::min(p, count - 1);
}

}  // namespace

// Accepts any target and clamps it, which step_page relies on at the end of the document. The
// scroll request is set even when the page stays the same, so the call also returns to that page's
// top.
void DocView::go_to_page(std::size_t target) {
  const std::size_t p = clamp_page(target, page_count);
  if (p != page) {
    // The page being left goes on the history unless it is already the last entry. Past
    // max_back_entries the oldest entry is dropped, and a fresh jump discards the forward list.
    if (back.empty() || back.back() != page) back.push_back(page);
    if (back.size() > max_back_entries) back.erase(back.begin());
    forward.clear();
  }
  wheel_sum = 0;
  scroll_request = ScrollRequest{p, 0.0f};
  set_current_page(p);
  page_field = fmt::format("{}", p + 1);
}

void DocView::step_page(bool fwd) {
  if (layout != PageLayout::TwoUp) {
    if (fwd) {
      go_to_page(page + 1);
    } else {
      go_to_page(page == 0 ? 0 : page - 1);
    }
    return;
  }
  std::size_t start = 0;
  if (!cover_page) {
    // Clearing the lowest bit gives the left page of the pair when pairs are 0-1, 2-3 and so on.
    // From page 3 the start is 2: forward goes to 4, back to 0.
    start = page & ~std::size_t{1};
    if (fwd) {
      // Adding 2 could wrap round to the first pages, so the largest value is passed instead and
      // go_to_page clamps it to the last page.
      go_to_page(start > SIZE_MAX - 2 ? SIZE_MAX : start + 2);
    } else {
      go_to_page(page < 2 ? 0 : start - 2);
    }
    return;
  }
  if (page == 0) {
    start = 0;
  } else {
    // With a cover, page 0 stands alone and pairs are 1-2, 3-4, so the left page is odd. From page
    // 4 the start is 3: forward goes to 5, back to 1. From the pair 1-2, back leads to the cover.
    start = page % 2 == 0 ? page - 1 : page;
  }
  if (fwd) {
    go_to_page(page == 0 ? 1 : (start > SIZE_MAX - 2 ? SIZE_MAX : start + 2));
  } else {
    go_to_page(start < 2 ? 0 : start - 2);
  }
}

// Moves one entry between the two lists and bypasses go_to_page, which would record the step as a
// new jump and clear the forward list.
bool DocView::view_history(bool fwd) {
  auto& source = fwd ? forward : back;
  auto& target = fwd ? back : forward;
  if (source.empty()) return false;
  const std::size_t q = source.back();
  source.pop_back();
  target.push_back(page);
  // Clamped because a remembered page may lie beyond the current page count. It must come before
  // the next two lines, which read page.
  set_current_page(clamp_page(q, page_count));
  scroll_request = ScrollRequest{page, 0.0f};
  page_field = fmt::format("{}", page + 1);
  return true;
}

// Labels win over plain numbers: with labels i, ii, 1, typing 1 opens the third page. Among equal
// labels the first is taken, and a label whose index is past the page count fails without trying
// the number.
bool DocView::go_to_typed(std::string_view typed, std::span<const std::string> labels) {
  const auto t = text::trim(typed);
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const auto& label = labels[i];
    if (label.empty() || label.size() != t.size()) continue;
    if (!text::equals_ascii_nocase(label, t)) continue;
    if (i >= page_count) return false;
    go_to_page(i);
    return true;
  }
  if (t.empty() || t == "+" || t == "-") return false;
  auto digits = t;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  // One leading plus is accepted, so +5 means page 5, while -5 is refused here. A number too large
  // for 64 bits passes this test and is caught by the error code of from_chars.
  if (digits.empty() || !std::ranges::all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  std::uint64_t n = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
  if (ec != std::errc{} || end != digits.data() + digits.size()) return false;
  // Typed numbers count from 1. Out of range ones are refused, since go_to_page would quietly
  // clamp them to an existing page.
  if (n < 1 || n > page_count) return false;
  go_to_page(static_cast<std::size_t>(n - 1));
  return true;
}

namespace {

std::optional<float> fraction(std::optional<float> value, float lo, float hi, bool from_top) {
  if (!value) return std::nullopt;
  // Page space has y growing upwards and the display downwards, so from_top measures from the high
  // end: y 594 in a box from 0 to 792 gives 0.25. The 0.001 floor avoids dividing by zero on an
  // empty box.
  const float f = from_top ? (hi - *value) / std::max(hi - lo, 0.001f)
                           : (*value - lo) / std::max(hi - lo, 0.001f);
  if (!std::isfinite(f)) return std::nullopt;
  return std::clamp(f, 0.0f, 1.0f);
}

// Turns a page-space pair, either part possibly absent, into the displayed pair.
std::pair<std::optional<float>, std::optional<float>> turn_pair(std::optional<float> u,
                                                                std::optional<float> v, int r) {
  // At 90 degrees the point (0.1, 0.2) is displayed at (0.8, 0.1). An absent part moves along with
  // its axis: a known v alone becomes a known x alone.
  switch (r) {
    case 90: return {v ? std::optional(1.0f - *v) : std::nullopt, u};
    case 180:
      return {u ? std::optional(1.0f - *u) : std::nullopt,
              v ? std::optional(1.0f - *v) : std::nullopt};
    case 270: return {v, u ? std::optional(1.0f - *u) : std::nullopt};
    default: return {u, v};
  }
}

}  // namespace

void DocView::go_to_dest(std::size_t p, const folvex_render::inspect::DestView& dest,
                         const std::vector<folvex_render::inspect::PageInfo>& pages) {
  using folvex_render::inspect::DestView;
  go_to_page(p);
  dest_target.reset();
  // Read back after go_to_page, which may have clamped p, so the geometry and the target belong to
  // the page really shown.
  const std::size_t at = page;
  if (at >= pages.size()) return;
  const auto& info = pages[at];
  const auto& box = info.bounds;
  const int r = (info.rotation + rotation) % 360;
  const auto u_of = [&](std::optional<float> x) { return fraction(x, box[0], box[2], false); };
  const auto v_of = [&](std::optional<float> y) { return fraction(y, box[1], box[3], true); };
  std::optional<float> u, v;
  if (std::holds_alternative<DestView::Fit>(dest.value)) {
    fit = Fit::Page;
    return;
  }
  if (const auto* xyz = std::get_if<DestView::Xyz>(&dest.value)) {
    // A destination without a zoom leaves both the zoom and the fit mode as they are and only sets
    // the position.
    if (xyz->zoom) {
      zoom = std::clamp(*xyz->zoom, min_zoom, max_zoom);
      fit = Fit::None;
      zoom_anchor.reset();
    }
    u = u_of(xyz->left);
    v = v_of(xyz->top);
  } else if (const auto* fh = std::get_if<DestView::FitH>(&dest.value)) {
    fit = Fit::Width;
    v = v_of(fh->top);
  } else if (const auto* fv = std::get_if<DestView::FitV>(&dest.value)) {
    fit = Fit::Height;
    u = u_of(fv->left);
  } else if (const auto* fr = std::get_if<DestView::FitR>(&dest.value)) {
    // Two opposite corners are turned separately. Rotation can exchange which is left or upper,
    // hence the absolute differences below.
    const auto [fx1, fy1] = turn_pair(u_of(fr->x0), v_of(fr->y1), r);
    const auto [fx2, fy2] = turn_pair(u_of(fr->x1), v_of(fr->y0), r);
    if (!fx1 || !fy1 || !fx2 || !fy2) return;
    float W = info.view_width, H = info.view_height;
    // Only the view's rotation swaps the sides here, whereas r, used for the corners, also
    // includes the page's own.
    if (rotation == 90 || rotation == 270) std::swap(W, H);
    const float w = std::abs(*fx1 - *fx2) * W;
    const float h = std::abs(*fy1 - *fy2) * H;
    // A rectangle without extent cannot be zoomed to: only the page change remains.
    if (w < 1.0f || h < 1.0f || canvas_size.x < 1.0f || canvas_size.y < 1.0f) return;
    // The tighter side decides, so the whole rectangle fits: leaving points_per_pdf_point aside,
    // 200 by 100 on an 800 by 600 canvas allows 4 and 6, and 4 is used.
    zoom = std::clamp(std::min(canvas_size.x / (w * points_per_pdf_point),
                               canvas_size.y / (h * points_per_pdf_point)),
                      min_zoom, max_zoom);
    fit = Fit::None;
    zoom_anchor.reset();
    dest_target = DestTarget{(*fx1 + *fx2) / 2, (*fy1 + *fy2) / 2, at,
                             {canvas_size.x / 2, canvas_size.y / 2}};
    return;
  } else {
    return;  // a page alone
  }
  const auto [fx, fy] = turn_pair(u, v, r);
  if (fx || fy) dest_target = DestTarget{fx, fy, at, {70.0f, 0.0f}};
}

}  // namespace folvex_ui::canvas

namespace folvex_ui::canvas {

void DocView::serve_canvas_request(const folvex_render::inspect::DocInfo& summary) {
  // Taking the request out first means it is served at most once, even when its page does not
  // exist.
  const auto request = std::exchange(canvas_request, std::nullopt);
  if (!request || request->page >= summary.pages.size()) return;
  const std::size_t p = request->page;
  // Already in sight on the screen: only the current page follows.
  for (const auto& [drawn, xform] : page_xforms) {
    if (drawn != p) continue;
    const Rect r = xform.user_rect(summary, p, request->rect);
    // The whole rectangle must lie inside the canvas. Then nothing scrolls and no history entry is
    // made, as go_to_page is not called; a partly visible one is brought to the middle below.
    if (r.x0 >= canvas_rect.x0 && r.y0 >= canvas_rect.y0 && r.x1 <= canvas_rect.x1 &&
        r.y1 <= canvas_rect.y1) {
      set_current_page(p);
      page_field = fmt::format("{}", p + 1);
      return;
    }
  }
  go_to_page(p);
  const auto& info = summary.pages[p];
  const auto& box = info.bounds;
  const int r = (info.rotation + rotation) % 360;
  const auto& q = request->rect;
  const auto [fx, fy] = turn_pair(fraction((q[0] + q[2]) / 2, box[0], box[2], false),
                                  fraction((q[1] + q[3]) / 2, box[1], box[3], true), r);
  // The rectangle's middle comes to the canvas's middle.
  if (fx || fy) dest_target = DestTarget{fx, fy, page, {canvas_size.x / 2, canvas_size.y / 2}};
}

}  // namespace folvex_ui::canvas
