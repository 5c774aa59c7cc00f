// The organiser's toolbar: the status text, the page operations on the targets, the selection
// menu, the grid zoom, "Save pages" and "Close", in one row.
#include <imgui.h>

#include <algorithm>
#include <cmath>
#include <numeric>

#include "folvex/engine/sources.h"
#include "folvex/platform/window_frame.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/canvas/organize.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/overflow_menu.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/widgets.h"

namespace folvex_ui::canvas {

namespace {

namespace w = folvex_platform::window;
namespace e = folvex_engine::edits;

constexpr float row_h = 30, gap = 4;

folvex_engine::PageList page_list(std::span<const std::size_t> pages) {
  return {pages.begin(), pages.end()};
}

// The left group's width: ten icon buttons, their gaps and the space before the two moves.
constexpr float left_group_w = 10 * row_h + 9 * gap + 8;
// The zoom trio (Smaller pages, the percentage, Larger pages) with the space after it.
constexpr float zoom_group_w = row_h + gap + 44 + gap + row_h + 8 + gap;
constexpr std::size_t move_earlier_at = 8;  // the first of the two moves, after a space
// Page operations shown before the zoom trio too moves into the overflow menu: rotating,
// deleting and inserting a blank page stay in reach.
constexpr std::size_t tools_kept_before_zoom = 4;

// An icon button, shown disabled when `enabled` is false; true when clicked while enabled.
bool tool(w::Frame& frame, std::string_view icon, std::string_view tooltip, bool enabled) {
  ImGui::BeginDisabled(!enabled);
  const bool clicked = icons::button(frame, icon, false, i18n::t(tooltip), row_h).clicked;
  ImGui::EndDisabled();
  ImGui::SameLine(0, gap);
  return enabled && clicked;
}

void selection_menu(w::Frame& frame, DocView& view, const folvex_render::inspect::DocInfo& info) {
  if (!ImGui::BeginPopup("##select-pages")) return;
  static constexpr std::string_view entries[] = {"All pages",       "Odd pages",      "Even pages",
                                                 "Landscape pages", "Portrait pages", "None"};
  for (int i = 0; i < 6; ++i) {
    if (widgets::menu_item(frame, i18n::t(entries[i]), "").clicked) {
      select_kind(view, info, i);
      ImGui::CloseCurrentPopup();
    }
  }
  ImGui::EndPopup();
}

}  // namespace

folvex_engine::Edit blank_page_edit(const folvex_render::inspect::DocInfo& info,
                                    std::span<const std::size_t> targets) {
  const std::size_t last = targets.empty() ? 0 : targets.back();
  double width = 612, height = 792;
  if (last < info.pages.size()) {
    const auto& b = info.pages[last].bounds;
    width = std::max(std::abs(double{b[2]} - b[0]), 1.0);
    height = std::max(std::abs(double{b[3]} - b[1]), 1.0);
  }
  return e::InsertBlankPage{last + 1, width, height};
}

void select_kind(DocView& view, const folvex_render::inspect::DocInfo& info, int kind) {
  if (kind < 0 || kind > 4) {
    view.select_pages({});
    return;
  }
  std::vector<std::size_t> all(info.pages.size());
  std::iota(all.begin(), all.end(), std::size_t{0});
  using folvex_engine::PageParity;
  const PageParity parity = kind == 1 ? PageParity::Odd : kind == 2 ? PageParity::Even : PageParity::All;
  const std::uint8_t orientation = kind == 3   ? folvex_engine::orientation_landscape
                                   : kind == 4 ? folvex_engine::orientation_portrait
                                               : folvex_engine::orientation_any;
  view.select_pages(folvex_engine::filter_pages(info.pages, all, parity, orientation));
}

std::optional<folvex_engine::Edit> organize_toolbar(w::Frame& frame, DocView& view,
                                                    const ToolbarInput& in) {
  const theme::Tokens t = theme::Tokens::get();
  const std::size_t n = in.info ? in.info->pages.size() : 0;
  const std::span<const std::size_t> targets = in.targets;
  std::optional<folvex_engine::Edit> edit;
  ImGui::PushID("organize-toolbar");
  const ImVec2 start = ImGui::GetCursorScreenPos();
  const float right_end = start.x + ImGui::GetContentRegionAvail().x;

  // "Close" and "Save pages" keep their place at the right end, so that they stay in reach in a
  // narrow row. There the status box gives up its spare width first; then the left group's
  // last buttons move into the overflow menu, and the zoom trio too once fewer than four of
  // them would stay.
  const std::string_view close = i18n::t("Close");
  const std::string_view save = i18n::t("Save pages");
  std::string close_scratch;
  const float close_w = text::width(theme::medium(13), text::displayed(close, close_scratch)) + 38;  // as the ghost button measures
  const float ends_w = close_w + gap + widgets::pill_width(save);
  const float ends_x = std::max(right_end - ends_w, start.x);

  const std::string status = organize_status(view.page, n, view.selected_pages);
  const theme::FontId status_font = theme::medium(13);
  std::string scratch;
  const float status_text_w = text::width(status_font, text::displayed(status, scratch));
  const float row_room = ends_x - 8 - start.x;
  // The status keeps its text whole while the row has room for it and the overflow button.
  const float status_w = std::max(
      std::min({150.0f, std::max(status_text_w, row_room - gap - left_group_w - zoom_group_w),
                row_room - gap - row_h}),
      0.0f);

  // The left group's buttons, then the zoom trio as one item at the row's end.
  const bool may = in.may_organise && !targets.empty();
  const auto earlier = move_earlier_target(targets);
  const auto later = move_later_target(targets, n);
  struct PageTool {
    std::string_view icon, tooltip;
    bool enabled;
  };
  const PageTool tools[] = {
      {"rotate-ccw", "Rotate counterclockwise", may},
      {"rotate-cw", "Rotate clockwise", may},
      {"trash-2", "Delete pages (Delete)", may && targets.size() < n},
      {"file-plus", "Insert a blank page after the selection", may},
      {"file-input", "Insert pages from a file…", may},
      {"file-output", "Extract pages to a new document", may},
      {"scissors", "Split into files…", may},
      {"list", "Select pages", may},
      {"chevron-left", "Move earlier", may && earlier},
      {"chevron-right", "Move later", may && later},
  };
  constexpr std::size_t tool_count = std::size(tools);
  float extents[tool_count];
  for (std::size_t i = 0; i < tool_count; ++i) extents[i] = row_h + (i == move_earlier_at ? 8 : 0);
  // The zoom trio keeps its place while the row still shows the first page operations.
  const float tools_room = row_room - status_w - gap;
  widgets::RowFit fit = widgets::fit_row(extents, gap, tools_room - zoom_group_w, row_h);
  const bool zoom_shown = fit.shown >= tools_kept_before_zoom || !fit.overflow;
  if (!zoom_shown) fit = {widgets::fit_row(extents, gap, tools_room - gap - row_h, 0).shown, true};
  const std::size_t tools_shown = fit.shown;

  bool open_select = false;
  auto run = [&](std::size_t i) {
    switch (i) {
      case 0: edit = e::RotatePages{page_list(targets), -90}; break;
      case 1: edit = e::RotatePages{page_list(targets), 90}; break;
      case 2: edit = e::DeletePages{page_list(targets)}; break;
      case 3:
        if (in.info) edit = blank_page_edit(*in.info, targets);
        break;
      case 4: view.pending_request = ViewRequest::of(ViewRequest::Kind::InsertFromFile); break;
      case 5: view.pending_request = ViewRequest::of(ViewRequest::Kind::ExtractPages); break;
      case 6: view.pending_request = ViewRequest::of(ViewRequest::Kind::SplitPages); break;
      case 7: open_select = true; break;
      case 8: edit = e::MovePages{page_list(targets), *earlier}; break;
      case 9: edit = e::MovePages{page_list(targets), *later}; break;
      default: break;
    }
  };
  auto zoom_by = [&](bool larger) {
    if (larger && view.grid_zoom < max_grid_zoom) view.pending_grid_zoom = view.grid_zoom * grid_zoom_step;
    if (!larger && view.grid_zoom > min_grid_zoom) view.pending_grid_zoom = view.grid_zoom / grid_zoom_step;
  };

  // Status.
  // row_text takes the line's centre; the text's top sits as in a 30-point row.
  widgets::row_text(status, status_font, t.text_secondary, start.x,
                    start.y + (row_h - text::line_height(status_font)) / 2 + status_font.size / 2,
                    status_w);
  ImGui::Dummy(ImVec2(status_w, row_h));
  ImGui::SameLine(0, gap);

  // Left group.
  for (std::size_t i = 0; i < tools_shown; ++i) {
    if (i == move_earlier_at) ImGui::SameLine(0, gap + 8);
    if (tool(frame, tools[i].icon, tools[i].tooltip, tools[i].enabled)) run(i);
  }
  if (fit.overflow &&
      widgets::overflow_menu(frame, "organize-more", i18n::t("More page actions"), row_h)) {
    for (std::size_t i = tools_shown; i < tool_count; ++i) {
      if (i == move_earlier_at && i > tools_shown) ImGui::Separator();
      if (widgets::overflow_entry(frame, i18n::t(tools[i].tooltip), tools[i].enabled)) run(i);
    }
    if (!zoom_shown) {
      ImGui::Separator();
      if (widgets::overflow_entry(frame, i18n::t("Smaller pages"), view.grid_zoom > min_grid_zoom))
        zoom_by(false);
      if (widgets::overflow_entry(frame, i18n::t("Reset page size"), view.grid_zoom != 1.0f))
        view.pending_grid_zoom = 1.0f;
      if (widgets::overflow_entry(frame, i18n::t("Larger pages"), view.grid_zoom < max_grid_zoom))
        zoom_by(true);
    }
    widgets::end_overflow_menu();
  }
  // Opened from the row's button or from the overflow menu, which it then replaces.
  if (open_select) ImGui::OpenPopup("##select-pages");
  if (in.info) selection_menu(frame, view, *in.info);

  // Right group, laid out from the right end: Close, Save pages, a space, Larger, the
  // percentage, Smaller.
  float x = ends_x + ends_w - close_w;
  ImGui::SetCursorScreenPos(ImVec2(x, start.y));
  const auto closed = widgets::ghost_button_sized(frame, "x", close, row_h);
  if (closed.hovered) theme::tooltip_after_delay(i18n::t("Back to the document"));
  if (closed.clicked) view.organize = false;

  x -= gap + widgets::pill_width(save);
  ImGui::SetCursorScreenPos(ImVec2(x, start.y + 1));
  ImGui::BeginDisabled(!in.unsaved);
  const auto saved = widgets::pill_button(frame, save, true);
  ImGui::EndDisabled();
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) {
    theme::tooltip_after_delay(i18n::t(in.unsaved ? "Save these pages as one PDF" : "No changes to save"));
  }
  if (in.unsaved && saved.clicked) view.pending_request = ViewRequest::of(ViewRequest::Kind::SavePages);

  if (zoom_shown) {
    x -= 8 + gap + row_h;
    ImGui::SetCursorScreenPos(ImVec2(x, start.y));
    ImGui::BeginDisabled(!(view.grid_zoom < max_grid_zoom));
    const bool larger = icons::button(frame, "zoom-in", false, i18n::t("Larger pages"), row_h).clicked;
    ImGui::EndDisabled();
    if (larger) zoom_by(true);

    x -= gap + 44;
    ImGui::SetCursorScreenPos(ImVec2(x, start.y));
    const std::string percent = grid_zoom_text(view.grid_zoom);
    const auto reset = widgets::clickable(frame, "zoom-text", "reset", i18n::t("Reset page size"), {44, row_h});
    {
      const theme::FontId font = theme::medium(12);
      const float tw = text::width(font, percent);
      text::draw(ImGui::GetWindowDrawList(), font, x + (44 - tw) / 2,
                 start.y + (row_h - text::line_height(font)) / 2, t.text_secondary, percent);
    }
    if (reset.hovered) theme::tooltip_after_delay(i18n::t("Reset page size"));
    if (reset.clicked) view.pending_grid_zoom = 1.0f;

    x -= gap + row_h;
    ImGui::SetCursorScreenPos(ImVec2(x, start.y));
    ImGui::BeginDisabled(!(view.grid_zoom > min_grid_zoom));
    const bool smaller = icons::button(frame, "zoom-out", false, i18n::t("Smaller pages"), row_h).clicked;
    ImGui::EndDisabled();
    if (smaller) zoom_by(false);
  }

  ImGui::SetCursorScreenPos(ImVec2(start.x, start.y + row_h));
  ImGui::Dummy(ImVec2(0, 0));
  ImGui::PopID();
  return edit;
}

std::optional<folvex_engine::Edit> organize_keys(DocView& view, OrganizeKeys keys) {
  std::optional<folvex_engine::Edit> edit;
  if (keys.erase) {
    const auto targets = organize_targets(view.page, view.selected_pages);
    if (targets.size() < view.page_count) edit = e::DeletePages{page_list(targets)};
  }
  if (keys.escape) view.selected_pages.clear();
  return edit;
}

}  // namespace folvex_ui::canvas
