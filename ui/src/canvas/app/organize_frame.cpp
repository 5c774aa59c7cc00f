// One organiser frame of the document area: the toolbar in its panel strip, the keys, the
// grid's scroll area, the file-drop gap under the pointer, the grid zoom that keeps a cell in
// place, the grid thumbnails within their budget, and leaving on a double click.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <bit>
#include <cmath>
#include <set>

#include "folvex/engine/commands.h"
#include "folvex/platform/window_frame.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/app/organize_frame.h"
#include "folvex/ui/canvas/organize.h"

namespace folvex_ui::canvas {

namespace {

namespace w = folvex_platform::window;

constexpr float grid_wheel_zoom_step = 1.1f;  // grid zoom factor per wheel line with Ctrl held

void queue(FolvexApp& app, const DocView& view, std::optional<folvex_engine::Edit> edit) {
  if (edit) app.queued_edits.insert_or_assign(view.doc.value, QueuedEdit{std::move(*edit)});
}

bool erase_key(w::Frame& frame) {
  return frame.consume_key(w::Key::Delete) || frame.consume_key(w::Key::Backspace);
}

// Keeps the wanted thumbnails the side panels' size cannot serve, and their requests; frees the
// grid textures no longer wanted.
void grid_thumbnails(DocView& view, const folvex_render::inspect::DocInfo& info, float ppp, GridOutput& out) {
  const std::size_t n = std::bit_ceil(std::max<std::size_t>(out.wanted.size(), 1));
  const double per = static_cast<double>(thumb_budget) / static_cast<double>(n);
  const float k = std::min(std::clamp(ppp, 0.25f, 4.0f), static_cast<float>(0.98 * std::sqrt(per / 307200.0)));
  std::erase_if(out.wanted, [&](const std::pair<std::size_t, float>& e) {
    if (e.first >= info.pages.size()) return false;
    const auto& page = info.pages[e.first];
    const float fit = std::min(240.0f / std::max(page.view_width, 1.0f), 320.0f / std::max(page.view_height, 1.0f));
    const float target = std::max(std::ceil(page.view_width * k * fit - 0.01f), 1.0f);
    return !(target < 0.9f * e.second);
  });
  std::set<std::size_t> wanted;
  for (const auto& e : out.wanted) wanted.insert(e.first);
  std::erase_if(out.requests, [&](const auto& r) { return !wanted.contains(r.page); });
  std::erase_if(view.grid_tex, [&](const auto& e) { return !wanted.contains(e.first); });
  view.frame_requests.insert(view.frame_requests.end(), out.requests.begin(), out.requests.end());
}

float zoom_factor(const w::Frame& frame) {
  float factor = 1.0f;
  for (const auto& e : frame.input().events) {
    if (e.kind == w::InputEvent::Kind::Wheel && (e.modifiers.ctrl || e.modifiers.command) &&
        e.unit == w::WheelUnit::Line) {
      factor *= std::pow(grid_wheel_zoom_step, e.delta.y);
    }
  }
  return factor;
}

}  // namespace

bool may_organise(const FolvexApp& app, folvex_engine::DocId doc) {
  const auto* record = app.session.find(doc);
  if (!record || !record->editor) return false;
  // The page-organising rule: the permissions allow modifying or assembling the document.
  static const auto* rule = folvex_engine::commands::find("page.paste");
  return rule && folvex_engine::commands::is_enabled(*rule, app.session, doc);
}

void organize_frame(FolvexApp& app, DocView& view, w::Frame& frame, bool interactive) {
  const auto* doc = app.session.find(view.doc);
  if (!doc) return;
  const auto& info = doc->info;
  const theme::Tokens tokens = theme::Tokens::get();
  const bool may = may_organise(app, view.doc);
  const ImGuiIO& io = ImGui::GetIO();
  const float ppp = io.DisplayFramebufferScale.x > 0 ? io.DisplayFramebufferScale.x : 1.0f;
  const Vec2 cell = grid_cell_size(view.grid_zoom);

  // 1. The toolbar in its strip.
  ToolbarInput bar{&info, may, doc->unsaved,
                   organize_targets(view.page, view.selected_pages)};
  ImGui::PushStyleColor(ImGuiCol_ChildBg, quarn_ui::packed_straight(tokens.panel));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(16, 8));
  if (ImGui::BeginChild("##organize-bar", ImVec2(ImGui::GetContentRegionAvail().x, 30 + 16), false,
                        ImGuiWindowFlags_NoScrollbar | ImGuiWindowFlags_NoScrollWithMouse |
                            ImGuiWindowFlags_AlwaysUseWindowPadding)) {
    queue(app, view, organize_toolbar(frame, view, bar));
  }
  ImGui::EndChild();
  ImGui::PopStyleVar();
  ImGui::PopStyleColor();

  // 2. Keys.
  if (interactive && may && !io.WantTextInput) {
    OrganizeKeys keys;
    keys.erase = erase_key(frame);
    keys.escape = frame.consume_key(w::Key::Escape);
    queue(app, view, organize_keys(view, keys));
  }

  // 3, 4. The grid's scroll area.
  const bool released = view.grid_drag && ImGui::IsMouseReleased(ImGuiMouseButton_Left);
  GridInput in{&info, cell, may};
  in.reveal = std::exchange(view.grid_reveal, std::nullopt);
  in.drag_released = released;
  in.tokens = tokens;
  in.pixels_per_point = ppp;
  GridOutput out;
  const ImVec2 avail = ImGui::GetContentRegionAvail();
  const std::string id = "organize-" + view.doc.debug_text();
  // The middle button scrolls the grid as it scrolls the pages.
  if (interactive) {
    const ImVec2 at = ImGui::GetCursorScreenPos();
    const Vec2 d = view.autoscroll.update(
        frame, {at.x, at.y, at.x + std::max(avail.x, 64.0f), at.y + std::max(avail.y, 64.0f)}, id);
    in.autoscroll_delta = {-d.x, -d.y};
  } else {
    view.autoscroll.reset();
  }
  in.autoscroll = view.autoscroll.running;
  ImGui::SetNextWindowContentSize(ImVec2(0, 0));
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(0, 0));
  ImGui::PushStyleColor(ImGuiCol_ChildBg, quarn_ui::packed_straight(tokens.canvas));
  if (ImGui::BeginChild(id.c_str(), ImVec2(std::max(avail.x, 64.0f), std::max(avail.y, 64.0f)), false,
                        interactive ? 0 : ImGuiWindowFlags_NoInputs)) {
    organize_grid(frame, view, in, out);
  }
  ImGui::EndChild();
  ImGui::PopStyleColor();
  ImGui::PopStyleVar();
  view.autoscroll.paint();
  if (out.edit) queue(app, view, std::move(out.edit));

  // 5. The file-drop gap, from this frame's pointer (the binding moves it to a drop's point
  // before the files arrive, so the drop is placed by the frame after it).
  const bool has_pointer = ImGui::IsMousePosValid();
  const Vec2 pointer{io.MousePos.x, io.MousePos.y};
  const bool in_grid = has_pointer && out.visible.contains(pointer);
  view.drop_at = in_grid && may && !view.grid_drag ? drop_gap(out.cells, pointer) : std::nullopt;

  // 8. Grid zoom: a Ctrl-wheel over the grid, else the change the keys or the toolbar asked for.
  const float factor = zoom_factor(frame);
  std::optional<float> scale;
  if (in_grid && std::abs(factor - 1.0f) > 0.001f) {
    scale = view.grid_zoom * factor;
    view.pending_grid_zoom.reset();
  } else if (view.pending_grid_zoom) {
    scale = *std::exchange(view.pending_grid_zoom, std::nullopt);
  }
  if (const auto stored = scale ? clamp_grid_zoom(*scale) : std::nullopt; stored && *stored != view.grid_zoom) {
    view.grid_zoom = *stored;
    const GridCell* anchor = nullptr;
    for (const GridCell& c : out.cells) {
      if (in_grid && c.rect.contains(pointer)) anchor = &c;
    }
    if (!anchor) {
      const auto below = std::ranges::find_if(out.cells, [&](const GridCell& c) { return c.rect.y1 > out.visible.y0; });
      if (below != out.cells.end()) anchor = &*below;
    }
    if (anchor) view.grid_reveal = std::pair{anchor->page, anchor->rect.y0 - out.visible.y0};
    frame.request_redraw();
  }

  // 9. Grid thumbnails.
  grid_thumbnails(view, info, ppp, out);

  // 10. A double click opens the page.
  if (out.open_page) {
    view.organize = false;
    view.go_to_page(*out.open_page);
  }
}

}  // namespace folvex_ui::canvas
