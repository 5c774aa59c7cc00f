// The frame's neighbours. The docking workspace is drawn by its dock frame; until their own work
// lands, the chrome, the side panels, the bodies and the dialogs draw nothing (their panels keep
// their fill), zoom and wheel speed go straight to the window shell, and the palette shows a
// plain query field and list.
#include "frame_seams.h"

#include <imgui.h>

#include <algorithm>
#include <string>

#include "folvex/platform/window_widgets.h"
#include "folvex/render/text.h"
#include "folvex/ui/docking/show.h"

namespace folvex_ui::seams {

namespace w = folvex_platform::window;

void tab_strip(FolvexApp&, Frame&, Rect, float, float) {}
void mode_bar(FolvexApp&, Frame&, Rect) {}
void right_rail(FolvexApp&, Frame&, Rect) {}
void right_panel(FolvexApp&, Frame&, Rect) {}
void workspace(FolvexApp& app, Frame& frame) { docking::show(app, frame); }
void document_area(FolvexApp&, Frame&, std::size_t, Rect) {}
void combine_page(FolvexApp&, Frame&, Rect) {}
void home(FolvexApp&, Frame&, Rect) {}
void dialogs(FolvexApp&, Frame&) {}
bool show_progress(FolvexApp&, Frame&) { return false; }
void canvas_shortcuts(FolvexApp&, Frame&) {}

void ui_scale_sync(Frame& frame, std::optional<float>& applied, float zoom) {
  if (applied == zoom) return;
  if (frame.input().zoom != zoom) {
    frame.set_zoom(zoom);
    frame.request_redraw();
  }
  applied = zoom;
}

void set_line_speed(Frame& frame, ScrollSpeed speed) {
  const float points = speed == ScrollSpeed::Slow ? 20.0f : speed == ScrollSpeed::Fast ? 80.0f : 40.0f;
  if (frame.input().points_per_wheel_line != points) frame.set_points_per_wheel_line(points);
}

std::optional<std::size_t> palette_contents(FolvexApp& app, Frame& frame,
                                            std::span<const palette::Hit> hits) {
  ImGui::SetNextItemWidth(520);
  if (ImGui::IsWindowAppearing()) ImGui::SetKeyboardFocusHere();
  w::widgets::text_input(frame, "##palette-query", app.palette_query);
  std::optional<std::size_t> chosen;
  for (std::size_t i = 0; i < hits.size(); ++i) {
    const palette::Hit& hit = hits[i];
    const std::string label = hit.label + "##palette-" + std::to_string(i);
    if (w::widgets::menu_item(frame, label.c_str(), hit.detail.c_str(), false, hit.enabled))
      chosen = i;
  }
  return chosen;
}

std::optional<unsigned> palette_score(std::string_view text, std::string_view query) {
  if (query.empty()) return 0u;
  const std::string folded = folvex_render::text::fold_case(text);
  const std::string_view hay = folded;
  if (const auto at = hay.find(query); at != std::string_view::npos)
    return static_cast<unsigned>(at);
  // Several words: the smallest first position when each occurs.
  std::optional<unsigned> best;
  bool words = false, all = true;
  std::size_t i = 0;
  while (i < query.size()) {
    while (i < query.size() && (query[i] == ' ' || query[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < query.size() && query[j] != ' ' && query[j] != '\t') ++j;
    if (j > i) {
      if (i > 0 || j < query.size()) words = true;
      const auto at = hay.find(query.substr(i, j - i));
      if (at == std::string_view::npos) all = false;
      else best = std::min(best.value_or(static_cast<unsigned>(at)), static_cast<unsigned>(at));
    }
    i = j;
  }
  if (words && all && best) return best;
  // The query's characters in their order.
  std::size_t k = 0;
  for (const char c : hay) {
    if (k < query.size() && c == query[k]) ++k;
  }
  if (k == query.size()) return 100u;
  return std::nullopt;
}

}  // namespace folvex_ui::seams
