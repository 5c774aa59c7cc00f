// The grid view: the items (whole files, or the pages of an expanded file), the scroll area with
// only the rows near the view drawn, the bands behind expanded pages, the cards, the focused
// card, the drag's autoscroll, marker and count label, the drop, and the page size applied
// after drawing with the card under the pointer kept in place.
#include "folvex/ui/combine_grid/grid.h"

#include <imgui.h>
#include <imgui_internal.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

#include "combine_grid/card.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/combine/list_model.h"
#include "folvex/ui/combine_grid/page_list.h"
#include "folvex/ui/look/draw_batches.h"
#include "folvex/ui/look/text_paint.h"
#include "home/home_draw.h"

namespace folvex_ui::combine_grid {

namespace w = folvex_platform::window;
namespace cu = combine_ui;
using home::draw::col;

namespace {

// A drag near the view's edge scrolls it by this much a frame.
constexpr float edge_band = 40, edge_step = 12;
constexpr float band_strength = 0.45f;

// One cell of the grid: a file's position and, for an expanded file, one of its pages.
struct GridItem {
  std::size_t file = 0;
  std::optional<CardPage> page;
};

struct Items {
  std::vector<GridItem> cells;
  std::vector<std::size_t> first;  // per file position: its first cell
  std::vector<std::size_t> spans;  // per cell: the pages it stands for in the page order
};

// From the rows' facts, which lie together: only an expanded file is looked at itself.
Items items_of(FolvexApp& app, const FileFacts& facts) {
  Items out;
  const auto& checks = facts.checks;
  const std::size_t n = std::min({app.combine_files.size(), facts.ids.size(), facts.readable.size()});
  out.first.reserve(n);
  out.cells.reserve(n);
  out.spans.reserve(n);
  const bool any_expanded = !app.combine.expanded.empty();
  for (std::size_t i = 0; i < n; ++i) {
    out.first.push_back(out.cells.size());
    // A collapsed readable file is as many cells of the page order as it takes pages.
    const std::size_t span = facts.readable[i] && i < checks.size() && checks[i] && checks[i]->first > 0
                                 ? checks[i]->first
                                 : 1;
    if (any_expanded && app.combine.expanded.contains(facts.ids[i])) {
      if (const auto list = pages_shown(app.combine.page_lists, app.combine_files[i])) {
        const auto& pages = *list->pages;
        for (std::size_t k = 0; k < pages.size(); ++k) {
          out.cells.push_back({i, CardPage{pages[k], k, pages.size()}});
          out.spans.push_back(1);
        }
        continue;
      }
    }
    out.cells.push_back({i, std::nullopt});
    out.spans.push_back(span);
  }
  return out;
}

std::optional<GridDrag> grid_payload() {
  const ImGuiPayload* payload = ImGui::GetDragDropPayload();
  if (!payload || !payload->IsDataType(grid_drag_payload) || payload->DataSize != sizeof(GridDrag))
    return std::nullopt;
  GridDrag drag;
  std::memcpy(&drag, payload->Data, sizeof drag);
  return drag;
}

theme::Color band_colour(theme::Color fill) {
  const auto scaled = [](std::uint8_t c) {
    return static_cast<std::uint8_t>(std::lround(static_cast<float>(c) * band_strength));
  };
  return {scaled(fill.r), scaled(fill.g), scaled(fill.b), scaled(fill.a)};
}

// The Ctrl-wheel lines of this frame as a zoom factor, as the page view reads them.
float gesture_factor(const w::Frame& frame) {
  constexpr float per_line = 1.1f;
  float factor = 1.0f;
  for (const auto& e : frame.input().events)
    if (e.kind == w::InputEvent::Kind::Wheel && (e.modifiers.ctrl || e.modifiers.command) &&
        e.unit == w::WheelUnit::Line)
      factor *= std::pow(per_line, e.delta.y);
  return factor;
}

}  // namespace

// Every press of Command with 0, plus, equals or minus this frame, consumed: several presses of
// one key still make one step, and no other handler sees them.
void consume_size_keys(Frame& frame, bool& zero, bool& plus, bool& minus) {
  w::Modifiers command, shifted;
  command.command = true;
  shifted.command = shifted.shift = true;
  const auto all = [&](w::Key key) {
    bool any = false;
    for (const w::Modifiers& m : {command, shifted})
      while (frame.consume_key(key, m)) any = true;
    return any;
  };
  zero = all(w::Key::Num0);
  plus = all(w::Key::Equals);
  plus = all(w::Key::Plus) || plus;
  minus = all(w::Key::Minus);
}

namespace {

struct Drawn {
  std::vector<GridCell> laid;
  std::optional<std::uint32_t> focus_widget;
  std::optional<cu::PageRef> focus_page;
};

// The marker and count label while a card is dragged; the action of its drop.
void drag_feedback(FolvexApp& app, const Items& items, const Drawn& drawn, const GridDrag& drag,
                   Rect area, const theme::Tokens& t, std::optional<cu::TabAction>& action) {
  const ImGuiIO& io = ImGui::GetIO();
  if (!ImGui::IsMousePosValid()) return;
  const Vec2 pointer{io.MousePos.x, io.MousePos.y};
  auto gap = canvas::drop_gap(drawn.laid, pointer);
  if (!gap) return;
  const auto& tab = app.combine;
  // A file is dropped between files: a gap inside an expanded file goes to its nearer end.
  if (!drag.page && *gap < items.cells.size()) {
    const GridItem& at = items.cells[*gap];
    if (at.page && at.page->position != 0) {
      const std::size_t first = items.first[at.file];
      *gap = at.page->position * 2 < at.page->shown ? first : first + at.page->shown;
    }
  }
  const auto cell_of = [&](std::size_t index) -> const GridCell* {
    for (const GridCell& c : drawn.laid)
      if (c.page == index) return &c;
    return nullptr;
  };
  float x = 0;
  const GridCell* row = nullptr;
  if (drag.page) {
    const GridCell* nearest = nullptr;
    float best = std::numeric_limits<float>::infinity();
    for (const GridCell& c : drawn.laid) {
      const Rect& r = c.rect;
      if (r.x1 < r.x0 || r.y1 < r.y0) continue;
      const float dx = std::max({r.x0 - pointer.x, 0.0f, pointer.x - r.x1});
      const float dy = std::max({r.y0 - pointer.y, 0.0f, pointer.y - r.y1});
      if (dx * dx + dy * dy < best) {
        best = dx * dx + dy * dy;
        nearest = &c;
      }
    }
    row = nearest;
    if (row) x = pointer.x < row->rect.centre().x ? row->rect.x0 + 2 : row->rect.x1 - 2;
  } else if ((row = cell_of(*gap))) {
    x = row->rect.x0 + 2;
  } else if (*gap > 0 && (row = cell_of(*gap - 1))) {
    x = row->rect.x1 - 2;
  }
  ImDrawList* dl = ImGui::GetWindowDrawList();
  if (row)
    dl->AddLine(ImVec2(x, row->rect.y0 + 10), ImVec2(x, row->rect.y1 - 30), col(t.accent), 3);
  const std::string label =
      drag.page ? page_drag_label(tab.selected_pages.contains({drag.id, drag.position}),
                                  tab.selected_pages.size())
                : file_drag_label(tab.selection.contains(drag.id), tab.selection.size());
  text::draw(ImGui::GetForegroundDrawList(), theme::medium(12), pointer.x + 14, pointer.y + 14,
             t.accent_strong, label);
  // The drop: the whole grid is the target of its own payload.
  const ImRect target(ImVec2(area.x0, area.y0), ImVec2(area.x1, area.y1));
  if (!ImGui::BeginDragDropTargetCustom(target, ImGui::GetID("combine-grid-drop"))) return;
  const ImGuiPayload* p = ImGui::AcceptDragDropPayload(
      grid_drag_payload, ImGuiDragDropFlags_AcceptBeforeDelivery | ImGuiDragDropFlags_AcceptNoDrawDefaultRect);
  if (p && p->IsDelivery()) {
    if (drag.page) {
      // The page order counts every page a collapsed file takes.
      std::size_t order = 0;
      for (std::size_t i = 0; i < *gap && i < items.spans.size(); ++i) order += items.spans[i];
      action = cu::act::DropPages{drag.revision, order, drag.id, drag.position};
    } else {
      std::size_t before = 0;
      for (std::size_t f = 0; f < items.first.size(); ++f) before += items.first[f] < *gap;
      action = cu::act::DropInGrid{drag.id, drag.revision, before};
    }
  }
  ImGui::EndDragDropTarget();
}

// The cards' layers over the grid's draw list. What lies over the images is gathered by texture
// before the layers are merged (the cards do not overlap one another, and within that layer the
// fills come first, then the texts and icons on them); the hover bar, which may lie over a
// badge, is a layer of its own after it.
struct CardLayers {
  ImDrawList& dl;
  ImDrawListSplitter splitter;
  bool merged = false;

  explicit CardLayers(ImDrawList& list) : dl(list) { splitter.Split(&dl, card_layers); }
  CardLayers(const CardLayers&) = delete;
  CardLayers& operator=(const CardLayers&) = delete;
  ~CardLayers() { merge(); }

  void merge() {
    if (std::exchange(merged, true)) return;
    // A layer's commands start at its own first index, as gathering needs.
    splitter.SetCurrentChannel(&dl, static_cast<int>(CardLayer::Over));
    theme::batch_by_texture(dl, 0);
    splitter.Merge(&dl);
  }
};

}  // namespace

void grid(FolvexApp& app, Frame& frame, std::optional<cu::TabAction>& action, FileFacts facts,
          float width, float height) {
  const std::vector<cu::RangeCheck>& checks = facts.checks;
  cu::CombineTab& tab = app.combine;
  auto& files = app.combine_files;
  const theme::Tokens t = theme::Tokens::get();
  const Items items = items_of(app, facts);
  tab.grid_order.clear();
  tab.grid_order.reserve(items.cells.size());
  for (const GridItem& item : items.cells) tab.grid_order.push_back(item.file);
  const float zoom = clamp_zoom(app.combine_zoom);
  const Vec2 cell = card_cell(zoom);
  const bool ctrl = ImGui::GetIO().KeyCtrl || ImGui::GetIO().KeySuper;
  ImGui::PushStyleColor(ImGuiCol_ChildBg, 0);
  const bool open = ImGui::BeginChild("combine-grid", ImVec2(width, height), false,
                                      ctrl ? ImGuiWindowFlags_NoScrollWithMouse : 0);
  ImGui::PopStyleColor();
  ImGuiWindow* win = ImGui::GetCurrentWindow();
  const Rect area{win->InnerRect.Min.x, win->InnerRect.Min.y, win->InnerRect.Max.x, win->InnerRect.Max.y};
  Drawn drawn;
  std::vector<AnchorItem> anchors;
  float avail = width;
  const auto drag = grid_payload();
  if (open) {
    const ImGuiIO& io = ImGui::GetIO();
    const bool pointer = ImGui::IsMousePosValid();
    if (drag && pointer && area.contains({io.MousePos.x, io.MousePos.y})) {
      if (io.MousePos.y < area.y0 + edge_band) ImGui::SetScrollY(ImGui::GetScrollY() - edge_step);
      else if (io.MousePos.y > area.y1 - edge_band) ImGui::SetScrollY(ImGui::GetScrollY() + edge_step);
      frame.request_redraw();
    }
    ImGui::Dummy(ImVec2(0, grid_top));
    const ImVec2 origin = ImGui::GetCursorScreenPos();
    avail = ImGui::GetContentRegionAvail().x;
    const Layout g = layout(items.cells.size(), cell, avail, origin.x);
    tab.grid_columns = g.columns;
    ImGui::Dummy(ImVec2(std::max(avail, 1.0f), g.height));
    const ImVec2 after = ImGui::GetCursorScreenPos();
    const auto rect_of = [&](std::size_t i) {
      const float x0 = g.left + static_cast<float>(i % g.columns) * cell.x;
      const float y0 = origin.y + static_cast<float>(i / g.columns) * cell.y;
      return Rect{x0, y0, x0 + cell.x, y0 + cell.y};
    };
    if (tab.scroll_to) {
      const auto at = std::ranges::find(facts.ids, *tab.scroll_to);
      if (at != facts.ids.end() && static_cast<std::size_t>(at - facts.ids.begin()) < items.first.size()) {
        const Rect r = rect_of(items.first[static_cast<std::size_t>(at - facts.ids.begin())]);
        ImGui::ScrollToRect(win, ImRect(ImVec2(r.x0, r.y0), ImVec2(r.x1, r.y1)), ImGuiScrollFlags_None);
      }
      tab.scroll_to.reset();
    }
    const float top = ImGui::GetScrollY(), bottom = top + (area.y1 - area.y0);
    const auto [first_row, end_row] = drawn_rows(g.rows, cell.y, top, bottom);
    const float ppp = frame.input().pixels_per_point > 0 ? frame.input().pixels_per_point : 1.0f;
    const bool modal = ImGui::GetTopMostPopupModal() != nullptr || tab.preview || tab.unlock || tab.skip_prompt;
    ImDrawList* dl = win->DrawList;
    CardLayers layers(*dl);
    const auto draw_item = [&](std::size_t i) {
      const GridItem& item = items.cells[i];
      auto& file = files[item.file];
      const Rect r = rect_of(i);
      drawn.laid.push_back({i, r});
      const bool selected = tab.selection.contains(file.id) ||
                            (item.page && tab.selected_pages.contains({file.id, item.page->position}));
      const bool duplicate = item.file < facts.duplicate.size() && facts.duplicate[item.file];
      Card card{file, item.file, item.page, selected, duplicate,
                item.file < checks.size() ? checks[item.file] : file.checked_range(),
                app.combine_thumbs, zoom, ppp, t, area, tab.revision, drag.has_value(), modal,
                &layers.splitter};
      const auto shown = card.show(frame, r);
      if (shown.action) action = shown.action;
      if (shown.focused) {
        drawn.focus_widget = shown.widget;
        drawn.focus_page = cu::PageRef{file.id, item.page ? item.page->position : 0};
      }
    };
    for (std::size_t r = first_row; r < end_row; ++r) {
      const std::size_t begin = r * g.columns, end = std::min(begin + g.columns, items.cells.size());
      // The bands behind each run of one expanded file's pages in the row.
      for (std::size_t i = begin; i < end;) {
        if (!items.cells[i].page) {
          ++i;
          continue;
        }
        std::size_t j = i + 1;
        while (j < end && items.cells[j].page && items.cells[j].file == items.cells[i].file) ++j;
        const Rect a = rect_of(i), b = rect_of(j - 1);
        layers.splitter.SetCurrentChannel(dl, static_cast<int>(CardLayer::Under));
        dl->AddRectFilled(ImVec2(a.x0 + 2, a.y0 + 4), ImVec2(b.x1 - 2, b.y1 - 4),
                          col(band_colour(t.selection)), 10);
        i = j;
      }
      for (std::size_t i = begin; i < end; ++i) draw_item(i);
    }
    // The dragged card stays drawn: the toolkit drops a drag whose source is not.
    if (drag) {
      for (std::size_t i = 0; i < items.cells.size(); ++i) {
        const GridItem& item = items.cells[i];
        const bool same = files[item.file].id == drag->id &&
                          (drag->page ? item.page && item.page->position == drag->position : !item.page);
        const std::size_t row = i / g.columns;
        if (same && (row < first_row || row >= end_row)) draw_item(i);
      }
    }
    layers.merge();
    if (drag) drag_feedback(app, items, drawn, *drag, area, t, action);
    ImGui::SetCursorScreenPos(after);
    ImGui::Dummy(ImVec2(0, 0));
  }
  // The focused card: Space previews it, and it is the page the keys start from.
  tab.view_id = drawn.focus_widget;
  tab.page_focus = drawn.focus_page;
  anchors.reserve(items.cells.size());
  for (const GridItem& item : items.cells)
    anchors.push_back({facts.ids[item.file], item.page ? item.page->position : 0});

  // The page size asked for this frame, applied once the grid is drawn.
  ZoomInput in;
  in.zoom = clamp_zoom(app.combine_zoom);
  in.request = std::exchange(tab.pending_zoom, std::nullopt);
  in.factor = gesture_factor(frame);
  if (ImGui::IsMousePosValid()) in.pointer = Vec2{ImGui::GetIO().MousePos.x, ImGui::GetIO().MousePos.y};
  in.area = area;
  in.dragging = drag.has_value();
  in.now = ImGui::GetTime();
  in.avail = avail;
  in.items = anchors;
  in.drawn = drawn.laid;
  const ZoomOutcome zoomed = apply_zoom(in, app.combine_zoom_anchor);
  if (zoomed.zoom != in.zoom) app.combine_zoom = zoomed.zoom;
  if (zoomed.scroll) {
    ImGui::SetScrollX(0);
    ImGui::SetScrollY(*zoomed.scroll);
  }
  if (zoomed.redraw) frame.request_redraw();
  ImGui::EndChild();
}

void page_size_keys(FolvexApp& app, Frame& frame) {
  const cu::CombineTab& tab = app.combine;
  if (app.combine_view != cu::View::Grid || app.combine_files.empty()) return;
  if (tab.unlock || tab.skip_prompt || tab.preview) return;
  if (ImGui::GetIO().WantTextInput || app.palette_open) return;
  if (ImGui::IsPopupOpen("", ImGuiPopupFlags_AnyPopupId | ImGuiPopupFlags_AnyPopupLevel) ||
      ImGui::GetTopMostPopupModal())
    return;
  bool zero = false, plus = false, minus = false;
  consume_size_keys(frame, zero, plus, minus);
  if (const auto asked = zoom_keys(clamp_zoom(app.combine_zoom), zero, plus, minus))
    app.combine.pending_zoom = asked;
}

}  // namespace folvex_ui::combine_grid
