// The second half of every frame: the window title, then the full-screen or the normal layout
// (top bar, mode bar, right rail, Read-mode right panel, main area, palette), then the prompts
// and dialogs, the progress notice, the toast and the render bookkeeping.
#include <imgui.h>
#include <imgui_internal.h>
#include <fmt/format.h>

#include <algorithm>
#include <cstdio>

#include "folvex/platform/window_frame.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/quarn-ui/color.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/docking/fit_sides.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/notices.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/palette/palette.h"
#include "app/frame_seams.h"
#include "app/frame_steps.h"

namespace folvex_ui {

namespace w = folvex_platform::window;

namespace {

constexpr ImGuiWindowFlags panel_flags =
    ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_NoMove | ImGuiWindowFlags_NoSavedSettings |
    ImGuiWindowFlags_NoBringToFrontOnFocus | ImGuiWindowFlags_NoFocusOnAppearing |
    ImGuiWindowFlags_NoScrollWithMouse | ImGuiWindowFlags_NoNav;

struct Margins {
  float left = 0, right = 0, top = 0, bottom = 0;
};

// The edges of a panel that face another panel carry its border.
enum Edge : unsigned { none = 0, left_edge = 1, bottom_edge = 2 };

ImU32 packed(theme::Color c) { return quarn_ui::packed_straight(c); }

// A panel: a toolkit window over `rect`, filled (unless `fill` is empty: something drawn
// earlier already has its colour), with a 1-point border inside the edges that face other
// panels; the cursor starts at the content corner. Recorded in the widget tree. End it with
// ImGui::End.
w::Rect begin_panel(w::Frame& frame, const char* name, w::Rect rect, std::optional<theme::Color> fill,
                    std::optional<theme::Color> border, Margins m, unsigned edges = none) {
  ImGui::SetNextWindowPos({rect.min.x, rect.min.y});
  ImGui::SetNextWindowSize({std::max(rect.width(), 1.0f), std::max(rect.height(), 1.0f)});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, {0, 0});
  ImGui::PushStyleVar(ImGuiStyleVar_WindowBorderSize, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowRounding, 0);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowMinSize, {1, 1});
  ImGui::PushStyleColor(ImGuiCol_WindowBg, fill ? packed(*fill) : 0);
  ImGui::Begin(name, nullptr, panel_flags | (fill ? 0 : ImGuiWindowFlags_NoBackground));
  ImGui::PopStyleColor();
  ImGui::PopStyleVar(4);
  if (border) {
    ImDrawList* draw = ImGui::GetWindowDrawList();
    if (edges & left_edge)
      draw->AddRectFilled({rect.min.x, rect.min.y}, {rect.min.x + 1, rect.max.y}, packed(*border));
    if (edges & bottom_edge)
      draw->AddRectFilled({rect.min.x, rect.max.y - 1}, {rect.max.x, rect.max.y}, packed(*border));
  }
  const w::Rect content{{rect.min.x + m.left, rect.min.y + m.top},
                        {rect.max.x - m.right, rect.max.y - m.bottom}};
  ImGui::SetCursorScreenPos({content.min.x, content.min.y});
  w::WidgetNode node;
  node.id = ImGui::GetID("##panel");
  node.role = w::Role::Group;
  node.label = name;
  node.rect = rect;
  frame.tree().add(std::move(node));
  return content;
}

void window_title(FolvexApp& app, w::Frame& frame) {
  std::string title = "Folvex";
  if (const canvas::DocView* view = app.active()) {
    if (const auto* record = app.session.find(view->doc); record && !record->name.empty())
      title = fmt::format("{} \u2014 Folvex", record->name);
  } else if (app.combine.open && app.combine.current) {
    title = fmt::format("{} \u2014 Folvex", i18n::t("Combine files"));
  }
  if (title == app.last_title) return;
  app.last_title = title;
  frame.send(w::ViewportCommand::title(std::move(title)));
}

void full_screen_layout(FolvexApp& app, w::Frame& frame, w::Rect window) {
  const theme::Tokens tokens = theme::Tokens::get();
  const theme::Color fill =
      tokens.kind == theme::ThemeKind::Dark ? tokens.canvas : theme::Color{32, 32, 32, 255};
  const w::Rect body = begin_panel(frame, "Full screen", window, fill, std::nullopt, {});
  seams::document_area(app, frame, *app.active_view, body);
  ImGui::End();
}

// The Read-mode right panel's edge, dragged to resize it between 260 and 520 points.
void read_panel_edge(FolvexApp& app, w::Frame& frame, w::Rect panel) {
  constexpr float grip = 6;
  ImGui::SetCursorScreenPos({panel.min.x - grip / 2, panel.min.y});
  // Dragging starts from the width shown, which a narrow window may have cut.
  float width = panel.width();
  // Dragging to the left widens the panel: the splitter measures the negated width.
  float negated = -width;
  if (w::widgets::splitter(frame, "Right panel width", w::Orientation::Horizontal, negated, -520,
                           -260, 10, {grip, panel.height()}))
    app.read_panel_width = -negated;
  app.read_panel_width = std::clamp(app.read_panel_width, 260.0f, 520.0f);
}

// The Read-mode panel's width: narrower in a narrow window, so that the page keeps its width.
float read_panel_shown_width(float width, float room) {
  const docking::SideWant want[] = {{width, 260}};
  return docking::fit_sides(room, 0, docking::page_min_width, want, {}).front().width;
}

void main_body(FolvexApp& app, w::Frame& frame, w::Rect region) {
  if (app.panels.mode != Mode::Read) {
    seams::workspace(app, frame);
    return;
  }
  if (app.active()) seams::document_area(app, frame, *app.active_view, region);
  else if (app.combine.open && app.combine.current) seams::combine_page(app, frame, region);
  else seams::home(app, frame, region);
}

void normal_layout(FolvexApp& app, w::Frame& frame, w::Rect window) {
  const theme::Tokens tokens = theme::Tokens::get();
  // The main area's colour goes under the whole window as the first thing drawn, which the
  // renderer turns into the clear: a software driver pays for every pixel of a fill, and the
  // bars drawn over it are opaque.
  ImGui::GetBackgroundDrawList()->AddRectFilled({window.min.x, window.min.y},
                                                {window.max.x, window.max.y}, packed(tokens.canvas));
  const float top_height = app.unified_titlebar ? 28.0f : 38.0f;
  const Margins top_margins{app.unified_titlebar ? 70.0f : 8.0f, 10, 0, 0};
  const w::Rect top{window.min, {window.max.x, window.min.y + top_height}};
  const w::Rect strip = begin_panel(frame, "Top bar", top, tokens.chrome, std::nullopt, top_margins);
  if (app.unified_titlebar) seams::tab_strip(app, frame, strip, 26, 24);
  else seams::tab_strip(app, frame, strip, 30, 28);
  ImGui::End();

  const w::Rect modes{{window.min.x, top.max.y}, {window.max.x, top.max.y + 48}};
  seams::mode_bar(app, frame,
                  begin_panel(frame, "Mode bar", modes, tokens.panel, tokens.divider, {10, 10, 0, 0},
                              bottom_edge));
  ImGui::End();

  float right = window.max.x;
  const float below = modes.max.y;
  const canvas::DocView* view = app.active();
  const bool document = view && app.session.find(view->doc);
  if (document) {
    const w::Rect rail{{right - 48, below}, {right, window.max.y}};
    seams::right_rail(app, frame,
                      begin_panel(frame, "Right rail", rail, tokens.panel, tokens.divider, {6, 6, 8, 8},
                                  left_edge));
    ImGui::End();
    right = rail.min.x;
  }
  if (view && app.panels.mode == Mode::Read && app.panels.right) {
    const float width = read_panel_shown_width(app.read_panel_width, right - window.min.x);
    const w::Rect panel{{right - width, below}, {right, window.max.y}};
    seams::right_panel(app, frame,
                       begin_panel(frame, "Right panel", panel, tokens.panel, tokens.border, {},
                                   left_edge));
    read_panel_edge(app, frame, panel);
    ImGui::End();
    right = panel.min.x;
  }
  const w::Rect main{{window.min.x, below}, {std::max(right, window.min.x + 1), window.max.y}};
  main_body(app, frame, begin_panel(frame, "Main area", main, std::nullopt, std::nullopt, {}));
  ImGui::End();

  app.process_pending_edits();
  if (app.palette_open) palette::show(app, frame);
}


}  // namespace

std::array<float, 4> FolvexApp::clear_color() {
  return {8 / 255.0f, 8 / 255.0f, 8 / 255.0f, 180 / 255.0f};
}

void FolvexApp::ui(w::Frame& frame) {
  frame_steps::set_language(*this);
  if (!first_frame_done) {
    frame.request_redraw();
    return;
  }
  for (canvas::DocView& view : views) {
    view.frame_requests.clear();
    view.visible_pages.clear();
    view.thumb_demand.clear();
  }
  window_title(*this, frame);
  const ImVec2 display = ImGui::GetIO().DisplaySize;
  const w::Rect window{{0, 0}, {display.x, display.y}};
  if (full_screen && active()) full_screen_layout(*this, frame, window);
  else normal_layout(*this, frame, window);
  seams::dialogs(*this, frame);
  const bool progress = seams::show_progress(*this, frame);
  std::optional<widgets::ToastSlot> slot;
  if (toast) slot = widgets::ToastSlot{toast->text, toast->shown_at};
  widgets::toast(frame, slot, progress);
  if (slot) toast = Toast{slot->text, slot->shown_at};
  else toast.reset();
  if (texture_maker) finish_render_frame(*texture_maker, frame.input().pixels_per_point);
  frame_steps::complete_fonts(*this, frame);
}

}  // namespace folvex_ui
