// The Pages tab's column: keys, cells with their thumbnails and labels, clicks, the drag with its
// marker, label and auto-scroll, and the drop.
#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <string>
#include <utility>

#include "folvex/platform/window_input.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/quarn-ui/buttons.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/pages_tab/pages_tab.h"
#include "pages_tab/page_menu.h"

namespace folvex_ui::pages_tab {

namespace {

namespace w = folvex_platform::window;
namespace ri = folvex_render::inspect;

constexpr float marker_above = 3, marker_below_last = 20, label_offset = 14;

using theme::packed;

bool selected_page(const canvas::DocView &view, std::size_t p) {
  return std::ranges::binary_search(view.selected_pages, p);
}

void keys(w::Frame &frame, canvas::DocView &view, std::size_t page_count, const ImRect &visible,
          Context &ctx) {
  if (ctx.shortcuts_suspended || ImGui::GetIO().WantTextInput)
    return;
  if (!ImGui::IsMousePosValid() || !visible.Contains(ImGui::GetIO().MousePos))
    return;
  if (!view.selected_pages.empty() && frame.consume_key(w::Key::Escape)) {
    view.selected_pages.clear();
    view.select_anchor =
        view.page < view.page_count ? std::optional<std::size_t>(view.page) : std::nullopt;
  }
  if (!ctx.editable)
    return;
  if (frame.consume_key(w::Key::Delete) || frame.consume_key(w::Key::Backspace)) {
    if (auto edit = delete_pages(view, page_count))
      ctx.queued = std::move(edit);
  }
}

void paint_cell(ImDrawList *dl, const canvas::DocView &view, std::size_t p, Box cell, Box image,
                bool hovered, const theme::Tokens &t) {
  const bool selected = selected_page(view, p), current = p == view.page;
  const ImVec2 a(cell.x0, cell.y0), b(cell.x1, cell.y1);
  if (selected || current) {
    dl->AddRectFilled(a, b, packed(t.selection), 8);
    if (selected)
      dl->AddRect(a, b, packed(t.accent), 8, 0, 1.5f);
  } else if (hovered) {
    dl->AddRectFilled(a, b, packed(t.hover), 8);
  }
  const ImVec2 i0(cell.x0 + cell_inset, cell.y0 + cell_inset),
      i1(cell.x1 - cell_inset, cell.y1 - cell_inset);
  dl->AddRectFilled(i0, i1, IM_COL32_WHITE);
  if (const auto it = view.thumbs.find(p);
      it != view.thumbs.end() && it->second.tex && it->second.tex->gui_id != 0) {
    it->second.tex->drawn_exact(false);
    dl->AddImage(reinterpret_cast<ImTextureID>(static_cast<std::uintptr_t>(it->second.tex->gui_id)),
                 ImVec2(image.x0, image.y0), ImVec2(image.x1, image.y1));
  }
  if (current) {
    // Inside the area's edge: the toolkit centres strokes.
    dl->AddRect(ImVec2(i0.x + 1, i0.y + 1), ImVec2(i1.x - 1, i1.y - 1), packed(t.accent), 0, 0, 2);
  } else {
    dl->AddRect(ImVec2(i0.x + 0.5f, i0.y + 0.5f), ImVec2(i1.x - 0.5f, i1.y - 0.5f),
                packed(t.border), 0, 0, 1);
  }
}

void page_label(w::Frame &frame, const canvas::DocView &view, std::size_t p, const Box &cell,
                const std::string &label, const theme::Tokens &t) {
  const theme::FontId font = theme::medium(12);
  const bool marked = selected_page(view, p) || p == view.page;
  std::string scratch;
  const float width = text::width(font, text::displayed(label, scratch));
  ImGui::SetCursorScreenPos(ImVec2((cell.x0 + cell.x1 - width) / 2, cell.y1));
  ImGui::PushFont(theme::font(font));
  ImGui::PushStyleColor(ImGuiCol_Text, packed(marked ? t.accent_strong : t.text_secondary));
  w::widgets::label(frame, label);
  ImGui::PopStyleColor();
  ImGui::PopFont();
}

// One cell drawn: its button, painting, label, clicks, drag start and menu.
void cell(w::Frame &frame, canvas::DocView &view, const ri::DocInfo &info, std::size_t p, Box box,
          const theme::Tokens &t, Context &ctx, bool &press_taken) {
  const ri::PageInfo &page = info.pages[p];
  ImGui::PushID(static_cast<int>(p));
  ImGui::SetCursorScreenPos(ImVec2(box.x0, box.y0));
  const std::string name = i18n::fmt(i18n::t("Page {label}"), {{"label", page.label}});
  auto pressed = quarn_ui::buttons::press_item(
      frame, ImGui::GetID("cell"), {box.x1 - box.x0, box.y1 - box.y0}, w::Role::Button, name);
  const auto &r = pressed.response;
  if (pressed.node)
    pressed.node->states.selected = selected_page(view, p);
  ImGuiStorage *store = ImGui::GetStateStorage();
  const ImGuiID armed = ImGui::GetID("armed");
  // A drag starts from a press on this cell, once: an undo that ends a drag while the button is
  // still held does not start it again.
  const ImGuiID held_mods = ImGui::GetID("mods");
  const ImGuiIO &io = ImGui::GetIO();
  if (r.active && ImGui::IsMouseClicked(ImGuiMouseButton_Left)) {
    store->SetBool(armed, true);
    // The modifiers held at the press count: they may be let go before the release.
    store->SetInt(held_mods, 1 | (io.KeyShift ? 2 : 0) | (io.KeyCtrl || io.KeySuper ? 4 : 0));
  }
  if (!r.active)
    store->SetBool(armed, false);
  if (ctx.editable && r.active && !view.dragged_pages && store->GetBool(armed) &&
      ImGui::IsMouseDragging(ImGuiMouseButton_Left)) {
    store->SetBool(armed, false);
    if (!view.selected_pages.empty() ? !selected_page(view, p) : p != view.page) {
      view.selected_pages = {p};
      view.select_anchor = p;
    }
    view.dragged_pages =
        view.selected_pages.empty() ? std::vector<std::size_t>{view.page} : view.selected_pages;
    press_taken = true;
  }
  const Box area{box.x0 + cell_inset, box.y0 + cell_inset, box.x1 - cell_inset,
                 box.y1 - cell_inset};
  paint_cell(ImGui::GetWindowDrawList(), view, p, box,
             image_box(area, page.view_width, page.view_height), r.hovered, t);
  if (r.clicked && !view.dragged_pages && !press_taken) {
    const int at_press = std::exchange(*store->GetIntRef(held_mods, 0), 0);
    const canvas::ClickMods mods = at_press != 0
                                       ? canvas::ClickMods{(at_press & 2) != 0, (at_press & 4) != 0}
                                       : canvas::ClickMods{io.KeyShift, io.KeyCtrl || io.KeySuper};
    if (mods.shift || mods.command) {
      view.click_page(p, mods, true);
    } else {
      view.selected_pages.clear();
      if (p < view.page_count)
        view.select_anchor = p;
      ctx.navigation = panels::NavRequest{panels::NavRequest::Kind::GoToPage, p, {}, {}};
    }
  }
  if (r.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right))
    ImGui::OpenPopup("page-menu");
  page_menu(frame, view, info.pages.size(), p, ctx);
  page_label(frame, view, p, box, page.label, t);
  ImGui::PopID();
}

// While pages are dragged: the drop, the abandonment, or the marker, the label and auto-scroll.
void drag(w::Frame &frame, canvas::DocView &view, std::span<const std::pair<float, float>> cells,
          float column_x0, float column_x1, const ImRect &visible, const theme::Tokens &t,
          Context &ctx) {
  if (!view.dragged_pages)
    return;
  const ImGuiIO &io = ImGui::GetIO();
  const bool known = ImGui::IsMousePosValid();
  const auto slot = known ? drop_slot(cells, io.MousePos.y) : std::nullopt;
  if (ImGui::IsMouseReleased(ImGuiMouseButton_Left)) {
    const auto dragged = *std::exchange(view.dragged_pages, std::nullopt);
    if (!slot)
      return;
    const auto moved = drop(dragged, *slot, view.page);
    if (!moved)
      return;
    view.page = moved->current;
    view.page_field = std::to_string(view.page + 1);
    view.selected_pages = moved->selected;
    ctx.queued = folvex_engine::Edit{folvex_engine::edits::MovePages{
        {dragged.begin(), dragged.end()}, static_cast<std::uint64_t>(moved->to)}};
    return;
  }
  if (!ImGui::IsMouseDown(ImGuiMouseButton_Left)) {
    view.dragged_pages.reset();
    return;
  }
  if (!known)
    return;
  ImDrawList *dl = ImGui::GetWindowDrawList();
  if (slot) {
    const float y = *slot < cells.size() ? cells[*slot].first - marker_above
                                         : cells.back().second + marker_below_last;
    dl->AddLine(ImVec2(column_x0, y), ImVec2(column_x1, y), packed(t.accent), 3);
  }
  const std::size_t n = view.dragged_pages->size();
  const std::string what = n == 1 ? std::string(i18n::t("1 page"))
                                  : i18n::fmt(i18n::t("{n} pages"), {{"n", std::to_string(n)}});
  text::draw(ImGui::GetForegroundDrawList(), theme::medium(12), io.MousePos.x + label_offset,
             io.MousePos.y + label_offset, t.accent_strong, what);
  ImGuiWindow *win = ImGui::GetCurrentWindow();
  if (io.MousePos.y < visible.Min.y + autoscroll_band) {
    ImGui::SetScrollY(win, std::max(win->Scroll.y - autoscroll_step, 0.0f));
  } else if (io.MousePos.y > visible.Max.y - autoscroll_band) {
    ImGui::SetScrollY(win, win->Scroll.y + autoscroll_step);
  }
  frame.request_redraw();
}

// When the current page changes elsewhere (the canvas scrolled, a page typed in), its cell comes
// into view.
void follow_current(const canvas::DocView &view, std::span<const std::pair<float, float>> cells,
                    float label_h, const ImRect &visible) {
  ImGuiStorage *store = ImGui::GetStateStorage();
  const ImGuiID key = ImGui::GetID("followed");
  const int followed = store->GetInt(key, -1);
  if (followed == static_cast<int>(view.page) || view.dragged_pages || view.page >= cells.size())
    return;
  store->SetInt(key, static_cast<int>(view.page));
  const float top = cells[view.page].first, bottom = cells[view.page].second + label_h;
  ImGuiWindow *win = ImGui::GetCurrentWindow();
  if (top < visible.Min.y) {
    ImGui::SetScrollY(win, std::max(win->Scroll.y - (visible.Min.y - top) - page_gap, 0.0f));
  } else if (bottom > visible.Max.y) {
    const float down = std::min(bottom - visible.Max.y, top - visible.Min.y);
    ImGui::SetScrollY(win, win->Scroll.y + down + page_gap);
  }
}

} // namespace

void body(w::Frame &frame, canvas::DocView &view, const ri::DocInfo &info, const theme::Tokens &t,
          Context &ctx) {
  ImGuiWindow *win = ImGui::GetCurrentWindow();
  const ImRect visible = win->InnerClipRect;
  keys(frame, view, info.pages.size(), visible, ctx);
  const std::size_t n = info.pages.size();
  if (n == 0)
    return;
  const float avail = ImGui::GetContentRegionAvail().x;
  const float thumb = thumb_width(avail);
  const float label_h = text::line_height(theme::medium(12)) + ImGui::GetStyle().ItemSpacing.y;
  const ImVec2 origin = ImGui::GetCursorScreenPos();
  const float x0 = origin.x + std::max((avail - thumb - 2 * cell_inset) / 2, 0.0f);
  const float x1 = x0 + thumb + 2 * cell_inset;
  const float near_top = visible.Min.y - prefetch_margin,
              near_bottom = visible.Max.y + prefetch_margin;
  // Every page's cell is laid out; only those near the visible part ask for a thumbnail, and
  // only those on it are drawn.
  std::vector<std::pair<float, float>> cells;
  cells.reserve(n);
  bool press_taken = false;
  float y = origin.y;
  for (std::size_t p = 0; p < n; ++p) {
    const Size size = cell_size(thumb, info.pages[p].view_width, info.pages[p].view_height);
    const Box box{x0, y, x1, y + size.h};
    cells.emplace_back(box.y0, box.y1);
    if (box.y1 >= near_top && box.y0 <= near_bottom) {
      const bool on_screen = box.y1 + label_h >= visible.Min.y && box.y0 <= visible.Max.y;
      view.need_thumbnail(p, on_screen && box.y1 >= visible.Min.y);
      if (on_screen) {
        cell(frame, view, info, p, box, t, ctx, press_taken);
      }
    }
    y = box.y1 + label_h + page_gap;
  }
  drag(frame, view, cells, x0, x1, visible, t, ctx);
  follow_current(view, cells, label_h, visible);
  ImGui::SetCursorScreenPos(origin);
  ImGui::Dummy(ImVec2(std::max(avail, 1.0f), y - origin.y));
  // The column shows the selection: page commands take it while it does.
  view.selection_shown();
}

} // namespace folvex_ui::pages_tab
