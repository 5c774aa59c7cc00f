// Zooming the view about a point or onto a rectangle, and flipping pages with the wheel in the
// single-page layout.
#include <algorithm>
#include <cmath>

#include "folvex/ui/canvas/doc_view.h"

namespace folvex_ui::canvas {

namespace {

constexpr float zoom_anchor_margin = 14.0f;  // a pointer just beside a page still anchors to it
constexpr float flip_travel = 40.0f;         // wheel points that flip one page
constexpr double notch_pause = 0.15;         // seconds between separate wheel notches
constexpr double momentum_gap = 0.1;         // a gesture starting this soon continues the last

Vec2 fractions_in(const Rect& r, Vec2 p) {
  return {std::clamp((p.x - r.x0) / r.width(), 0.0f, 1.0f),
          std::clamp((p.y - r.y0) / r.height(), 0.0f, 1.0f)};
}

}  // namespace

void DocView::zoom_at(float z, Vec2 point) {
  zoom = std::clamp(z, min_zoom, max_zoom);
  fit = Fit::None;
  for (const auto& [p, r] : page_rects) {
    if (!r.grown(zoom_anchor_margin).contains(point)) continue;
    zoom_anchor = ZoomAnchor{p, fractions_in(r, point),
                             {point.x - canvas_rect.x0, point.y - canvas_rect.y0}};
    return;
  }
  scroll_request = ScrollRequest{page, 0.0f};
}

void DocView::set_zoom(float z) { zoom_at(z, canvas_rect.centre()); }

void DocView::zoom_to_rect(Rect rect) {
  const Vec2 c = rect.centre();
  for (const auto& [p, r] : page_rects) {
    if (!r.contains(c)) continue;
    const float factor = std::min(canvas_rect.width() / std::max(rect.width(), 1.0f),
                                  canvas_rect.height() / std::max(rect.height(), 1.0f));
    zoom = std::clamp(zoom * factor, min_zoom, max_zoom);
    fit = Fit::None;
    zoom_anchor =
        ZoomAnchor{p, fractions_in(r, c), {canvas_rect.width() / 2, canvas_rect.height() / 2}};
    return;
  }
}

bool DocView::single_page_wheel(bool lines, WheelPhase phase, bool allowed, float delta,
                                double time) {
  if (layout != PageLayout::Single || !std::isfinite(time)) return false;
  const double gap = time - wheel_last;
  wheel_last = time;
  if (gap > 1.0) wheel_phase = WheelState::Idle;
  if (phase == WheelPhase::End || phase == WheelPhase::Cancel) {
    wheel_armed = wheel_phase == WheelState::Gesture;
    wheel_end = time;
    wheel_phase = WheelState::Idle;
    return false;
  }
  if (phase == WheelPhase::Start) {
    if (wheel_armed && time - wheel_end <= momentum_gap) {
      // The inertial tail of the last gesture may not flip again.
      wheel_phase = WheelState::Momentum;
      wheel_armed = false;
      return false;
    }
    wheel_armed = false;
    wheel_phase = WheelState::Gesture;
    wheel_sum = 0;
    wheel_dir = WheelDir::None;
    return false;
  }
  if (delta == 0.0f || !std::isfinite(delta)) return false;
  const WheelDir dir = delta < 0 ? WheelDir::Forward : WheelDir::Backward;
  bool flip_now = false;
  if (wheel_phase == WheelState::Idle) {
    if (time - wheel_last_delta > notch_pause &&
        (lines || (std::abs(delta) >= 8.0f && gap >= 0.02))) {
      if (!allowed) return false;
      // The flip counts as the last delta too: otherwise the next notch of the same burst
      // would flip again at once.
      wheel_last_delta = time;
      flip_now = true;
    } else if (gap > notch_pause) {
      wheel_sum = 0;
      wheel_dir = WheelDir::None;
    }
  }
  if (!flip_now) {
    wheel_last_delta = time;
    if (!allowed) {
      wheel_sum = 0;
      return false;
    }
    if (wheel_dir != WheelDir::None && wheel_dir == dir) return false;
    const float step = std::clamp(lines ? delta * flip_travel : delta, -flip_travel, flip_travel);
    wheel_sum += step;
    if (std::abs(wheel_sum) < flip_travel) return false;
  }
  wheel_sum = 0;
  wheel_dir = dir;
  const std::size_t before = page;
  if (delta < 0) {
    go_to_page(page + 1);
  } else {
    go_to_page(page == 0 ? 0 : page - 1);
  }
  return page != before;
}

}  // namespace folvex_ui::canvas
