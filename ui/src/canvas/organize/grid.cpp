// The organiser's thumbnail grid: the drawn rows' cells (sheet, thumbnail, label, selection),
// clicks, double clicks, the context menu, page drags with their drop bar and badge, and the
// insertion buttons between cells.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>

#include "folvex/platform/window_frame.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/render/inspect/inspect.h"
#include "folvex/ui/canvas/organize.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/widgets.h"
#include "canvas/paint_basics.h"

namespace folvex_ui::canvas {

namespace {

namespace w = folvex_platform::window;

// A texture whose gui_id is 0 cannot be drawn yet and counts as absent.
const Texture* usable(const TextureHandle& t) { return t && t->gui_id != 0 ? t.get() : nullptr; }

// The image a cell shows, asking for a sharper one when the side panels' thumbnail is too small.
const Texture* cell_image(DocView& view, std::size_t p, Rect sheet, float page_width, bool visible,
                          float ppp, GridOutput& out) {
  const float wanted = sheet.width() * ppp;
  const auto thumb = view.thumbs.find(p);
  const Texture* small = thumb != view.thumbs.end() ? usable(thumb->second.tex) : nullptr;
  // The thumbnail will do from 90% of the wanted width: a 146-point sheet at 2 pixels per point
  // wants 292, so 263 pixels are enough.
  if (small && static_cast<float>(small->width) >= 0.9f * wanted) return small;
  const auto grid = view.grid_tex.find(p);
  // The spare rows outside the view are drawn too, but they ask for no images.
  if (visible) {
    out.wanted.emplace_back(p, wanted);
    // For 292 wanted pixels, widths from 263 to 467 are kept; a smaller or larger image is asked
    // for anew, as after a zoom change.
    const bool adequate = grid != view.grid_tex.end() && wanted > 0 &&
                          static_cast<float>(grid->second.first) / wanted >= 0.9f &&
                          static_cast<float>(grid->second.first) / wanted <= 1.6f;
    // A page with a recorded render error is left out, otherwise it would be requested again in
    // every frame.
    if (!adequate && !view.render_errors.contains(p) && wanted > 0) {
      out.requests.push_back(folvex_render::raster::RenderRequest{
          p, grid_key, std::nullopt, wanted / std::max(page_width, 1.0f),
          folvex_render::raster::RenderKind::Image});
    }
  }
  // An unsuitable image is still shown until its replacement arrives, then the small thumbnail;
  // with neither, the caller paints a blank sheet.
  if (grid != view.grid_tex.end() && usable(grid->second.second)) return grid->second.second.get();
  return small;
}

// Paints from back to front: highlight, shadow, white sheet, image, border, label. The white sheet
// stands in while there is no image.
void paint_cell(ImDrawList* dl, const DocView& view, std::size_t p, Rect cell, Rect sheet,
                const Texture* image, bool hovered, const std::string& label, const theme::Tokens& t) {
  const Rect r = cell.grown(-6);
  // The binary search needs selected_pages in ascending order, here and in the other functions
  // that look a page up.
  const bool selected = std::ranges::binary_search(view.selected_pages, p);
  // The current page is highlighted only while nothing is selected, and without the accent
  // outline.
  const bool current = view.selected_pages.empty() && p == view.page;
  if (selected || current) {
    dl->AddRectFilled(ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1), col(t.selection), 8);
  } else if (hovered) {
    dl->AddRectFilled(ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1), col(t.hover), 8);
  }
  if (selected) dl->AddRect(ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1), col(t.accent), 8, 0, 1.5f);
  dl->AddRectFilled(ImVec2(sheet.x0, sheet.y0 + 1.5f), ImVec2(sheet.x1, sheet.y1 + 1.5f), col(t.shadow), 1);
  dl->AddRectFilled(ImVec2(sheet.x0, sheet.y0), ImVec2(sheet.x1, sheet.y1), IM_COL32_WHITE);
  if (image) {
    dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(image->gui_id)),
                 ImVec2(sheet.x0, sheet.y0), ImVec2(sheet.x1, sheet.y1));
  }
  dl->AddRect(ImVec2(sheet.x0, sheet.y0), ImVec2(sheet.x1, sheet.y1), col(t.border), 0, 0, 1);
  const theme::FontId font = theme::medium(12);
  std::string scratch;
  const std::string_view shown = text::displayed(label, scratch);
  const float tw = text::width(font, shown);
  text::draw(dl, font, (cell.x0 + cell.x1) / 2 - tw / 2, sheet.y1 + 16 - text::line_height(font) / 2,
             t.text_secondary, shown);
}

// Must run in the ID scope in which the popup was opened, here the cell's, so that each page has
// its own menu.
void cell_menu(w::Frame& frame, DocView& view, std::size_t p, bool may_organise) {
  if (!ImGui::BeginPopup("##cell-menu")) return;
  // A menu on an unselected page makes that page the selection; on a selected page it keeps the
  // whole selection, so the entries act on all of it.
  if (!std::ranges::binary_search(view.selected_pages, p)) {
    view.selected_pages = {p};
    view.page = p;
  }
  const auto entry = [&](std::string_view english, bool enabled) {
    ImGui::BeginDisabled(!enabled);
    const bool chosen = widgets::menu_item(frame, i18n::t(english), "").clicked;
    ImGui::EndDisabled();
    if (chosen && enabled) ImGui::CloseCurrentPopup();
    return chosen && enabled;
  };
  // Cut and Copy are the same request; the flag tells them apart.
  if (entry("Cut", may_organise)) view.pending_request = ViewRequest::of(ViewRequest::Kind::CopyPages, true);
  if (entry("Copy", true)) view.pending_request = ViewRequest::of(ViewRequest::Kind::CopyPages, false);
  if (entry("Paste after", may_organise)) view.pending_request = ViewRequest::of(ViewRequest::Kind::PastePages);
  ImGui::EndPopup();
}

// Needs page information and at least one drawn cell, which the caller checks. Every drawn cell
// gets a button on its left edge, and the position sent is the page to insert before.
void insertion_buttons(w::Frame& frame, DocView& view, const GridInput& in, const GridOutput& out) {
  const auto& pages = in.info->pages;
  const float line = in.cell.y - 56;
  for (const GridCell& c : out.cells) {
    const std::string tip = i18n::fmt(i18n::t("Insert a file before page {label}"), {{"label", pages[c.page].label}});
    if (gap_button(frame, c.page, tip, in.tokens, gap_button_centre(c.rect, false), line)) {
      ViewRequest r = ViewRequest::of(ViewRequest::Kind::InsertFromFileAt);
      r.position = c.page;
      view.pending_request = r;
    }
  }
  const GridCell& last = out.cells.back();
  // Only when the document's last page is drawn; otherwise the last cell's right edge is no end of
  // the document.
  if (last.page + 1 == pages.size() &&
      gap_button(frame, pages.size(), i18n::t("Insert a file at the end"), in.tokens,
                 gap_button_centre(last.rect, true), line)) {
    ViewRequest r = ViewRequest::of(ViewRequest::Kind::InsertFromFileAt);
    r.position = pages.size();
    view.pending_request = r;
  }
}

// The drop bar and badge while pages are dragged, and the move when they are let go.
void drag_and_drop(DocView& view, const GridInput& in, GridOutput& out) {
  const ImGuiIO& io = ImGui::GetIO();
  const bool has_pointer = ImGui::IsMousePosValid();
  const Vec2 pointer{io.MousePos.x, io.MousePos.y};
  // Computed from the drawn cells only, and empty without a valid pointer.
  const auto gap = has_pointer ? drop_gap(out.cells, pointer) : std::nullopt;
  if (view.grid_drag && gap) {
    ImDrawList* dl = ImGui::GetWindowDrawList();
    // A gap has the number of the page after it, so the bar goes to that cell's left edge. If that
    // page is not drawn, or the gap is the document's end, the last cell's right edge is used.
    const auto k = std::ranges::find_if(out.cells, [&](const GridCell& c) { return c.page == *gap; });
    const GridCell& cell = k != out.cells.end() ? *k : out.cells.back();
    const float x = k != out.cells.end() ? cell.rect.x0 + 3 : cell.rect.x1 - 3;
    dl->AddLine(ImVec2(x, cell.rect.y0 + 10), ImVec2(x, cell.rect.y1 - 10), col(in.tokens.accent), 3);
    const std::string badge = page_count_text(view.grid_drag->size());
    text::draw(ImGui::GetForegroundDrawList(), theme::medium(12), pointer.x + 14, pointer.y + 14,
               in.tokens.accent_strong, badge);
  }
  if (!in.drag_released) return;
  // Ends the drag on every release, even if no gap is found or the move would change nothing.
  const auto dragged = std::exchange(view.grid_drag, std::nullopt);
  if (!dragged || !gap) return;
  const auto target = drop_target(*dragged, *gap);
  if (!target) return;
  out.edit = folvex_engine::edits::MovePages{{dragged->begin(), dragged->end()}, *target};
  view.selected_pages.clear();
  // Selects the pages where the move will put them: {1, 4} moved to target 2 become 2 and 3. This
  // also keeps the list ascending.
  for (std::size_t i = 0; i < dragged->size(); ++i) view.selected_pages.push_back(*target + i);
}

}  // namespace

// Lays out the grid, then handles and paints each drawn cell in page order, filling out.cells. The
// insertion buttons and the drop logic read that list, so they have to follow the loop.
void organize_grid(w::Frame& frame, DocView& view, const GridInput& in, GridOutput& out) {
  if (!in.info) return;
  const auto& pages = in.info->pages;
  ImGuiWindow* win = ImGui::GetCurrentWindow();
  if (in.autoscroll_delta.x != 0 || in.autoscroll_delta.y != 0) {
    ImGui::SetScrollX(ImGui::GetScrollX() + in.autoscroll_delta.x);
    ImGui::SetScrollY(ImGui::GetScrollY() + in.autoscroll_delta.y);
  }
  out.visible = {win->InnerRect.Min.x, win->InnerRect.Min.y, win->InnerRect.Max.x, win->InnerRect.Max.y};
  // During autoscroll the cells are painted but take no clicks, drags or access requests.
  const bool interact = !in.autoscroll;
  ImGui::Dummy(ImVec2(0, grid_top_space));
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float avail = ImGui::GetContentRegionAvail().x;
  // Measured from the start of the scrolled content, unlike `origin`, which is in screen
  // coordinates; grid_layout therefore subtracts the top space itself.
  const float top = ImGui::GetScrollY(), bottom = top + win->InnerRect.GetHeight();
  const GridLayout g = grid_layout(pages.size(), in.cell, avail, origin.x, top, bottom);
  // The full height is allocated at once, so only the drawn rows cost anything.
  ImGui::Dummy(ImVec2(std::max(avail, 1.0f), g.height));
  // Kept to put the cursor back below the grid once the cells and buttons are done.
  const ImVec2 after = ImGui::GetCursorScreenPos();
  ImDrawList* dl = win->DrawList;
  const ImGuiIO& io = ImGui::GetIO();
  const ClickMods mods{io.KeyShift, io.KeyCtrl || io.KeySuper};

  for (std::size_t r = g.first_row; r < g.end_row; ++r) {
    for (std::size_t c = 0; c < g.cols; ++c) {
      const std::size_t p = r * g.cols + c;
      // The last row may be only partly filled.
      if (p >= pages.size()) break;
      const float x0 = g.left + static_cast<float>(c) * in.cell.x;
      const float y0 = origin.y + static_cast<float>(r) * in.cell.y;
      const Rect rect{x0, y0, x0 + in.cell.x, y0 + in.cell.y};
      const bool visible = touches(rect, out.visible);
      view.need_thumbnail(p, visible);
      ImGui::PushID(static_cast<int>(p));
      const ImGuiID id = win->GetID("cell");
      const ImRect bb(ImVec2(rect.x0, rect.y0), ImVec2(rect.x1, rect.y1));
      ImGui::ItemAdd(bb, id);
      bool hovered = false, held = false;
      bool clicked = false;
      if (interact) {
        // The double-click flag reports the second press at once. The double-click test further
        // down holds only in the frame of that press, so a click reported on release would miss
        // it.
        clicked = ImGui::ButtonBehavior(bb, id, &hovered, &held,
                                        ImGuiButtonFlags_PressedOnClickRelease | ImGuiButtonFlags_PressedOnDoubleClick);
        // Lets the insertion buttons, submitted later on top of the cells, take the pointer from
        // them.
        ImGui::SetItemAllowOverlap();
      }
      out.cells.push_back({p, rect});
      if (in.reveal && in.reveal->first == p) {
        // Scrolls so that the cell's top lands the given distance below the view's top. With the
        // cell at 900, the view at 100 and a distance of 50, the scroll grows by 750.
        ImGui::SetScrollY(ImGui::GetScrollY() + (rect.y0 - in.reveal->second) - win->InnerRect.Min.y);
      }
      // Starts once the held pointer has passed ImGui's drag threshold, and not again while a drag
      // is running.
      if (interact && in.may_organise && held && !view.grid_drag && ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
        // Dragging an unselected page selects just that page; dragging a selected one takes the
        // whole selection along.
        if (!std::ranges::binary_search(view.selected_pages, p)) {
          view.selected_pages = {p};
          view.select_anchor = p;
        }
        view.grid_drag = view.selected_pages;
      }
      const bool selected = std::ranges::binary_search(view.selected_pages, p);
      w::WidgetNode& node = w::widgets::record_last_item(
          frame, w::Role::CheckBox, i18n::fmt(i18n::t("Page {label}"), {{"label", pages[p].label}}));
      node.states.toggled = selected;
      node.states.hovered = hovered;
      node.actions = w::action_bit(w::AccessAction::Click);
      // A click requested through accessibility takes the same path as one by mouse.
      if (interact && frame.take_access_request(node.id, w::AccessAction::Click)) clicked = true;

      const Rect sheet = sheet_rect(rect, pages[p].view_width, pages[p].view_height);
      const Texture* image = cell_image(view, p, sheet, pages[p].view_width, visible, in.pixels_per_point, out);
      paint_cell(dl, view, p, rect, sheet, image, hovered && interact, pages[p].label, in.tokens);

      // A release that ends a drag is no click. The cells drawn before this one, and this
      // cell's node in the widget tree, still show the old selection: another frame follows.
      if (clicked && !view.grid_drag) {
        view.click_page(p, mods, false);
        view.page = p;
        frame.request_redraw();
        if (ImGui::IsMouseDoubleClicked(ImGuiMouseButton_Left)) out.open_page = p;
      }
      // Opened inside the cell's ID scope, just before cell_menu looks for it there.
      if (interact && hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right)) ImGui::OpenPopup("##cell-menu");
      cell_menu(frame, view, p, in.may_organise);
      ImGui::PopID();
    }
  }
  // Comes before drag_and_drop clears the drag, so the buttons stay away in the release frame as
  // well.
  if (interact && in.may_organise && !view.grid_drag && !out.cells.empty()) insertion_buttons(frame, view, in, out);
  drag_and_drop(view, in, out);
  ImGui::SetCursorScreenPos(after);
  ImGui::Dummy(ImVec2(0, 0));
}

}  // namespace folvex_ui::canvas
