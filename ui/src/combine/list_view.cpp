// The Combine tab's list view: a table of the staged files with a grip, name, Pages field,
// size, age and warnings per row; headings that sort, move and reset the columns; rows dragged
// to reorder. It changes only the column arrangement itself: everything else is the frame's
// one action.
#include <imgui.h>
#include <imgui_internal.h>

#include <cmath>
#include <cstring>
#include <fmt/format.h>

#include "combine/row_facts.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/combine/combine_ago.h"
#include "folvex/ui/combine/page.h"
#include "folvex/ui/i18n/bidi.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/text_paint.h"

namespace folvex_ui::combine_ui {

namespace w = folvex_platform::window;
using theme::Color;
using theme::Tokens;

namespace {

// Distinct payload types keep a dragged row from being accepted by a heading, and a heading by a
// row.
constexpr const char* row_payload = "combine-row";
constexpr const char* heading_payload = "combine-heading";
const Color list_red = Color::opaque(0xD7373F);     // the error red, the same in both themes
const Color list_orange = Color::opaque(0xE68619);  // the warning orange

ImU32 list_col(Color c) { return theme::packed(c); }

std::string_view icon_or_fallback(std::string_view name) {
  return icons::white_icons().contains(name) ? name : icons::fallback_icon;
}

// Speaks of the item submitted last, so it must follow that item directly. The flag lets a
// disabled item, such as the Pages field of an unreadable file, still explain itself.
void list_hover(std::string_view text) {
  if (!ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled)) return;
  ImGui::BeginTooltip();
  ImGui::PushTextWrapPos(ImGui::GetFontSize() * 28);
  ImGui::TextUnformatted(text.data(), text.data() + text.size());
  ImGui::PopTextWrapPos();
  ImGui::EndTooltip();
}

// A one-line text at the cursor, vertically centred in the row, recorded as a label.
w::WidgetNode& cell_text(Frame& frame, std::string_view text, theme::FontId font, Color color,
                         float row_top) {
  // The Dummy is what the toolkit and the widget tree know of the text: it takes the space and
  // answers hover tests, while the glyphs are painted separately. The node is returned so that
  // callers can put fuller text in it.
  const float h = text::line_height(font);
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float y = row_top + (list_row_height - h) * 0.5f;
  // An empty text still gets an item one pixel wide.
  const float width = std::max(text::width(font, text), 1.0f);
  ImGui::SetCursorScreenPos(ImVec2(at.x, y));
  ImGui::Dummy(ImVec2(width, h));
  text::draw(ImGui::GetWindowDrawList(), font, at.x, y, color, text);
  return w::widgets::record_last_item(frame, w::Role::Label, text);
}

Mods mods_now() {
  const ImGuiIO& io = ImGui::GetIO();
  // Ctrl fills two of the fields, the second and the last.
  return Mods{io.KeyAlt, io.KeyCtrl, io.KeyShift, io.KeyCtrl};
}

// The grip: six dots in two columns.
void grip(ImVec2 centre, Color color) {
  // Painting only; the button that one_row places over the same area takes the mouse.
  ImDrawList* list = ImGui::GetWindowDrawList();
  for (const float dx : {-2.5f, 2.5f})
    for (const float dy : {-5.0f, 0.0f, 5.0f})
      list->AddCircleFilled(ImVec2(centre.x + dx, centre.y + dy), 1.4f, list_col(color), 8);
}

// What one row needs for one frame. `check` points into the caller's list and is null when the row
// has none, so a RowInput must not be kept past the frame.
struct RowInput {
  std::size_t index = 0;
  bool duplicate = false;
  const RangeCheck* check = nullptr;
  bool row_drag = false;
};

// The Pages field over a bounded buffer: the toolkit edits the bytes in place, never more.
void pages_cell(FolvexApp& app, Frame& frame, std::optional<TabAction>& action, CombineFile& f,
                const RowInput& in, const Tokens& t, float row_top) {
  // One buffer serves every row, so it is filled from the file's range before each field is drawn.
  // While a field is being edited the toolkit keeps its own copy of the text.
  static std::array<char, max_range_bytes + 1> field{};
  // The array has one byte more than the limit, for the closing zero; a longer range is shown cut.
  const std::size_t n = std::min(f.range.size(), max_range_bytes);
  std::memcpy(field.data(), f.range.data(), n);
  field[n] = '\0';
  const bool failed = in.check && !in.check->has_value();
  ImGui::SetCursorScreenPos(ImVec2(ImGui::GetCursorScreenPos().x,
                                   row_top + (list_row_height - ImGui::GetFrameHeight()) * 0.5f));
  // A file with a problem can't have its range edited. Requests from accessibility tools bypass
  // this state, so they are tested for the problem separately below.
  ImGui::BeginDisabled(f.problem.has_value());
  ImGui::SetNextItemWidth(88);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 4);
  bool changed = ImGui::InputTextWithHint("##pages", i18n::t("All pages").data(), field.data(),
                                          field.size());
  ImGui::PopStyleVar();
  const std::string label = i18n::fmt(i18n::t("Pages of {name}"), {{"name", f.name}});
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::TextInput, label);
  if (auto request = frame.take_access_request(node.id);
      request && request->action == w::AccessAction::SetValue && !f.problem) {
    // The requested text goes into the same buffer as typed text, cut to the same limit, so both
    // take the one path under `changed`.
    const std::size_t m = std::min(request->text.size(), max_range_bytes);
    std::memcpy(field.data(), request->text.data(), m);
    field[m] = '\0';
    changed = true;
  }
  node.actions = w::action_bit(w::AccessAction::Focus) | w::action_bit(w::AccessAction::SetValue);
  const ImVec2 lo = ImGui::GetItemRectMin(), hi = ImGui::GetItemRectMax();
  ImGui::GetWindowDrawList()->AddRect(lo, hi, list_col(failed ? list_red : t.border), 4, 0,
                                      failed ? 1.5f : 1.0f);
  if (ImGui::IsItemActivated()) {
    // The state before the edit: the first change pushes it, so the whole edit is one step.
    app.combine.drag_snapshot = app.combine_snapshot();
    // Empty modifiers make entering the field act as a plain click on its row, even with Ctrl or
    // Shift held.
    action = act::ClickFile{in.index, {}};
  }
  if (changed) {
    f.range.assign(field.data());
    // The snapshot is used up by the first change, so typing "1-3" pushes one undo step at the "1"
    // and none for the rest. It was taken before the range was touched and so holds the old text.
    if (app.combine.drag_snapshot) {
      app.combine_push_undo(std::move(*app.combine.drag_snapshot));
      app.combine.drag_snapshot.reset();
    }
  }
  // Set after the change is stored, so tools read the new range in the same frame.
  node.text = f.range;
  // Worked out for the hovered row only: every row in sight would format it each frame.
  if (ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenDisabled))
    list_hover(failed ? in.check->error()
                      : i18n::fmt(i18n::t("Pages of {name} to combine, e.g. 1-3, 6"),
                                  {{"name", f.name}}));
  ImGui::EndDisabled();
  ImGui::SameLine(0, 8);
  std::string count;
  Color color = t.text_muted;
  if (f.problem) {
    count = "\u2014";
  } else if (failed) {
    // The range can't be counted, so only the total is certain: "? of 12".
    count = i18n::fmt(i18n::t("? of {n}"), {{"n", fmt::format("{}", f.pages)}});
    color = list_red;
  } else {
    // Without a check the whole file is taken to be chosen: "12 of 12". With a checked range of
    // 1-3, 6 it reads "4 of 12".
    const std::size_t k = in.check ? (*in.check)->first : f.pages;
    count = i18n::fmt(i18n::t("{k} of {n}"),
                      {{"k", fmt::format("{}", k)}, {"n", fmt::format("{}", f.pages)}});
  }
  cell_text(frame, count, theme::body_font, color, row_top);
}

void warnings_cell(Frame& frame, std::optional<TabAction>& action, const CombineFile& f,
                   const RowInput& in, const Tokens& t, float row_top) {
  // Errors and warnings are kept apart so that any error decides the icon, the colour and the line
  // shown, with warnings left to the hover text. The file's own problem comes before its range
  // error.
  std::vector<std::string> errors, warnings = f.warnings;
  if (f.problem) errors.push_back(*f.problem);
  if (in.check && !in.check->has_value()) errors.push_back(in.check->error());
  if (in.duplicate) warnings.emplace_back(i18n::t("Added more than once"));
  if (errors.empty() && warnings.empty()) return;
  const bool error = !errors.empty();
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const float y = row_top + (list_row_height - 15) * 0.5f;
  ImGui::SetCursorScreenPos(ImVec2(at.x, y));
  ImGui::Dummy(ImVec2(15, 15));
  icons::paint(frame, {{at.x, y}, {at.x + 15, y + 15}},
               icon_or_fallback(error ? "circle-x" : "triangle-alert"),
               error ? list_red : list_orange, 15);
  ImGui::SameLine(0, 6);
  // assess gives a locked or restricted file a problem too, so such a row gets past the return
  // above and shows this link.
  if (f.access != Access::Open) {
    const std::string link(i18n::t("Unlock\u2026"));
    const theme::FontId font = theme::medium(12.5f);
    const float h = text::line_height(font);
    const ImVec2 l(ImGui::GetCursorScreenPos().x, row_top + (list_row_height - h) * 0.5f);
    ImGui::SetCursorScreenPos(l);
    // Lies on top of the row's Selectable, which would take the press itself if it did not allow
    // overlapping items.
    const bool pressed = ImGui::InvisibleButton("##unlock", ImVec2(text::width(font, link), h));
    w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::Button, link);
    // A click asked for by an accessibility tool counts the same as a press.
    const bool requested = frame.take_access_request(node.id).has_value();
    node.actions = w::action_bit(w::AccessAction::Click);
    text::draw(ImGui::GetWindowDrawList(), font, l.x, l.y,
               ImGui::IsItemHovered() ? t.accent_strong : t.accent, link);
    if (ImGui::IsItemHovered()) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
    const std::string_view why = f.access == Access::Restricted
                                     ? i18n::t("Enter the permissions password to allow combining")
                                     : i18n::t("Enter the password that opens it");
    node.text = std::string(why);
    list_hover(why);
    // The prompt is anchored 6 pixels below the link's lower left corner.
    if (pressed || requested)
      action = act::Unlock{{l.x, l.y + h + 6}, true, in.index};
    ImGui::SameLine(0, 6);
  }
  const std::string& first = error ? errors.front() : warnings.front();
  std::string all;
  for (const auto* group : {&errors, &warnings})
    for (const auto& line : *group) all += (all.empty() ? "" : "\n") + line;
  // A message longer than the column ends in "…"; the hover text holds it whole.
  const std::string shown =
      widgets::fitted_text(first, theme::body_font, std::max(ImGui::GetContentRegionAvail().x, 1.0f));
  w::WidgetNode& node = cell_text(frame, shown, theme::body_font, error ? list_red : t.text, row_top);
  // cell_text recorded the shortened text; tools get the whole first message as the label and all
  // messages as the text.
  node.label = first;
  node.text = all;
  list_hover(all);
}

// The row menu of a locked file.
void row_menu(Frame& frame, std::optional<TabAction>& action, const CombineFile& f, std::size_t i,
              ImVec2 corner) {
  if (f.access == Access::Open) return;
  // The test is about the last item, so one_row has to call this straight after the row's
  // Selectable. The popup's name can be the same for all rows because the pushed file id sets them
  // apart.
  if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) ImGui::OpenPopup("row-menu");
  if (!ImGui::BeginPopup("row-menu")) return;
  const ImVec2 at = ImGui::GetCursorScreenPos();
  const std::string label(i18n::t("Unlock\u2026"));
  // The leading spaces leave room for the icon, which is painted over the entry afterwards.
  const std::string padded = fmt::format("      {}", label);
  const bool chosen = ImGui::Selectable(padded.c_str());
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::MenuItem, label);
  const bool requested = frame.take_access_request(node.id).has_value();
  node.actions = w::action_bit(w::AccessAction::Click);
  const float y = at.y + (ImGui::GetTextLineHeight() - 15) * 0.5f;
  icons::paint(frame, {{at.x, y}, {at.x + 15, y + 15}}, icon_or_fallback("lock-open"),
               Tokens::get().text, 15);
  if (chosen || requested) {
    action = act::Unlock{{corner.x, corner.y}, true, i};
    ImGui::CloseCurrentPopup();
  }
  ImGui::EndPopup();
}

// The Selectable covering the whole row is submitted first, then the grip and the cells are laid
// over it. `action` holds one value for the frame, so a later cell or row replaces what an earlier
// one asked for.
void one_row(FolvexApp& app, Frame& frame, std::optional<TabAction>& action, const RowInput& in,
             const Tokens& t) {
  CombineFile& f = app.combine_files[in.index];
  ImGui::TableNextRow(0, list_row_height);
  ImGui::TableSetColumnIndex(0);
  // The id comes from the file, not its position, so focus, an open menu and a drag stay with the
  // file when rows are reordered.
  ImGui::PushID(reinterpret_cast<const void*>(static_cast<std::uintptr_t>(f.id)));
  const bool selected = app.combine.selection.contains(f.id);
  const ImVec2 top = ImGui::GetCursorScreenPos();
  const float row_top = top.y;
  ImGui::PushStyleColor(ImGuiCol_Header, list_col(t.selection));
  // A selected row keeps its selection colour under the mouse.
  ImGui::PushStyleColor(ImGuiCol_HeaderHovered, list_col(selected ? t.selection : t.hover));
  ImGui::PushStyleColor(ImGuiCol_HeaderActive, list_col(t.pressed));
  // Taken on the press, with the modifiers held then.
  const bool clicked = ImGui::Selectable("##row", selected,
                                         ImGuiSelectableFlags_SpanAllColumns |
                                             ImGuiSelectableFlags_AllowItemOverlap |
                                             ImGuiSelectableFlags_SelectOnClick,
                                         ImVec2(0, list_row_height));
  ImGui::PopStyleColor(3);
  // Read now, while the Selectable is still the last item; the menu and the drop line need the
  // row's rectangle later.
  const ImVec2 row_lo = ImGui::GetItemRectMin(), row_hi = ImGui::GetItemRectMax();
  if (clicked) action = act::ClickFile{in.index, mods_now()};
  row_menu(frame, action, f, in.index, ImVec2(row_lo.x, row_hi.y));
  // The drop line and the drop itself: the payload names the file and the revision it saw.
  if (ImGui::BeginDragDropTarget()) {
    // Accepting before delivery returns the payload while the mouse is still down, which is what
    // lets the line be drawn; IsDelivery tells the release. The other flag turns off the toolkit's
    // own frame.
    const ImGuiPayload* p = ImGui::AcceptDragDropPayload(
        row_payload, ImGuiDragDropFlags_AcceptBeforeDelivery | ImGuiDragDropFlags_AcceptNoDrawDefaultRect);
    if (p && p->DataSize == sizeof(RowDrag)) {
      RowDrag drag;
      std::memcpy(&drag, p->Data, sizeof drag);
      // Looked up by id, as the file's position may have changed since the drag began. When it is
      // gone, `j` equals the number of files and the next test rejects it.
      const auto from = std::ranges::find(app.combine_files, drag.id, &CombineFile::id);
      const auto j = static_cast<std::size_t>(from - app.combine_files.begin());
      if (from != app.combine_files.end() && j != in.index) {
        // The line is on the side where the file will land: row 4 over row 1 shows it above row 1,
        // row 0 over row 3 below row 3.
        const float y = j > in.index ? row_lo.y : row_hi.y;
        ImGui::GetForegroundDrawList()->AddLine(ImVec2(row_lo.x, y), ImVec2(row_hi.x, y),
                                                list_col(t.accent), 2);
      }
      // Sent for any delivered payload, even when no line was drawn; whoever handles the action
      // judges the id and the revision.
      if (p->IsDelivery()) action = act::DropInList{drag.id, drag.revision, in.index};
    }
    ImGui::EndDragDropTarget();
  }
  // The grip cell: the drag source.
  ImGui::SetCursorScreenPos(top);
  // Covers the whole grip cell, not only the dots. Being active while pressed is what makes it a
  // drag source.
  ImGui::InvisibleButton("combine-drag", ImVec2(list_handle_width, list_row_height));
  // In the widget tree the grip names its file, so that tools find where to drag.
  w::widgets::record_last_item(frame, w::Role::Button, i18n::t("Drag to reorder")).text = f.name;
  const bool grip_hovered = ImGui::IsItemHovered();
  if (grip_hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceNoHoldToOpenOthers)) {
    const RowDrag drag{f.id, app.combine.revision};
    // Stored once, at the start of the drag, so the revision remains the one the drag began with
    // even if the list changes under it.
    ImGui::SetDragDropPayload(row_payload, &drag, sizeof drag, ImGuiCond_Once);
    ImGui::TextUnformatted(f.name.c_str());
    ImGui::EndDragDropSource();
  } else if (grip_hovered) {
    theme::tooltip_after_delay(i18n::t("Drag to reorder"));
  }
  // During a row drag every grip is brightened, not just the one held.
  grip(ImVec2(top.x + list_handle_width * 0.5f, row_top + list_row_height * 0.5f),
       grip_hovered || in.row_drag ? t.text_secondary : t.text_muted);
  // `c` is the place on screen and combine_order tells which column stands there; the grip has
  // table column 0, hence c + 1.
  for (std::size_t c = 0; c < 5; ++c) {
    ImGui::TableSetColumnIndex(static_cast<int>(c + 1));
    switch (app.combine_order[c]) {
      case SortKey::Name: {
        const ImVec2 at = ImGui::GetCursorScreenPos();
        const float y = row_top + (list_row_height - 16) * 0.5f;
        ImGui::SetCursorScreenPos(ImVec2(at.x, y));
        ImGui::Dummy(ImVec2(16, 16));
        icons::paint(frame, {{at.x, y}, {at.x + 16, y + 16}}, icon_or_fallback("file-text"),
                     t.icon, 16);
        ImGui::SameLine(0, 8);
        cell_text(frame, bidi::visual(f.name).str(), theme::body_font, t.text, row_top);
        break;
      }
      case SortKey::Pages: pages_cell(app, frame, action, f, in, t, row_top); break;
      case SortKey::Size:
        // A file without bytes shows "0 bytes".
        cell_text(frame, size_text(f.bytes ? f.bytes->size() : 0), theme::body_font,
                  t.text_secondary, row_top);
        break;
      case SortKey::Modified:
        if (f.modified) {
          w::WidgetNode& node = cell_text(frame, ago(f.modified->seconds, f.modified->nanos),
                                          theme::body_font, t.text_secondary, row_top);
          // The cell shows the rough age; the exact UTC time is in the hover text and the widget
          // tree.
          node.text = utc_stamp(f.modified->seconds, f.modified->nanos);
          list_hover(node.text);
        } else {
          cell_text(frame, "\u2014", theme::body_font, t.text_muted, row_top);
        }
        break;
      case SortKey::Warnings: warnings_cell(frame, action, f, in, t, row_top); break;
    }
  }
  ImGui::PopID();
}

}  // namespace

// Returns at most one request and changes nothing itself; table applies it once the table is
// finished.
std::optional<HeadingAction> heading(Frame& frame, Rect cell, const Tokens& t, SortKey key,
                                     std::optional<SortState> sort) {
  std::optional<HeadingAction> result;
  const bool sorted = sort && sort->first == key;
  const std::string label(combine_ui::label(key));
  // The spoken name carries the sort direction, which on screen is only the arrow; the drawn text
  // stays the bare label.
  const std::string name =
      sorted ? fmt::format("{}, {}", label,
                           i18n::t(sort->second ? "sorted ascending" : "sorted descending"))
             : label;
  ImGui::SetCursorScreenPos(ImVec2(cell.min.x, cell.min.y));
  // Identified by column, not by place, so a heading is the same item after it has moved.
  ImGui::PushID(static_cast<int>(key));
  // The toolkit doesn't accept a button of zero size, and a column can be squeezed to nothing.
  const bool clicked =
      ImGui::InvisibleButton("heading", ImVec2(std::max(cell.width(), 1.0f), cell.height()));
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::Button, name);
  const bool requested = frame.take_access_request(node.id).has_value();
  node.actions = w::action_bit(w::AccessAction::Click);
  node.text = std::string(i18n::t("Click to sort, drag to move the column. Drag its edge to resize it."));
  const ImGuiPayload* payload = ImGui::GetDragDropPayload();
  HeadingDrag dragged{};
  // Any drag in progress shows up here, so type and size are checked before the copy. `dragged` is
  // meaningful only when this is true.
  const bool heading_drag = payload && payload->IsDataType(heading_payload) &&
                            payload->DataSize == sizeof(HeadingDrag);
  if (heading_drag) std::memcpy(&dragged, payload->Data, sizeof dragged);
  // While a heading is held it is the active item and would block hovering elsewhere; the flag
  // lets the heading under the mouse light up as a target.
  const bool hovered = ImGui::IsItemHovered(ImGuiHoveredFlags_AllowWhenBlockedByActiveItem);
  ImDrawList* list = ImGui::GetWindowDrawList();
  const ImVec2 lo(cell.min.x, cell.min.y), hi(cell.max.x, cell.max.y);
  if ((heading_drag && dragged.key == key) || ImGui::IsItemActive())
    list->AddRectFilled(lo, hi, list_col(t.pressed), 4);
  else if (hovered)
    list->AddRectFilled(lo, hi, list_col(t.hover), 4);
  if (hovered) ImGui::SetMouseCursor(ImGuiMouseCursor_Hand);
  const theme::FontId font = theme::medium(12.5f);
  const float tw = text::width(font, label);
  const float ty = cell.min.y + (cell.height() - text::line_height(font)) * 0.5f;
  text::draw(list, font, cell.min.x + 4, ty, sorted ? t.text : t.text_muted, label);
  if (sorted) {
    const float x = cell.min.x + 4 + tw + 4, y = cell.min.y + (cell.height() - 12) * 0.5f;
    icons::paint(frame, {{x, y}, {x + 12, y + 12}},
                 icon_or_fallback(sort->second ? "chevron-up" : "chevron-down"), t.text, 12);
  }
  // No preview from the toolkit, since table draws its own label beside the mouse.
  if (ImGui::BeginDragDropSource(ImGuiDragDropFlags_SourceNoPreviewTooltip)) {
    const HeadingDrag drag{key};
    ImGui::SetDragDropPayload(heading_payload, &drag, sizeof drag, ImGuiCond_Once);
    ImGui::EndDragDropSource();
  }
  if (ImGui::BeginDragDropTarget()) {
    const ImGuiPayload* p = ImGui::AcceptDragDropPayload(
        heading_payload,
        ImGuiDragDropFlags_AcceptBeforeDelivery | ImGuiDragDropFlags_AcceptNoDrawDefaultRect);
    if (p && p->DataSize == sizeof(HeadingDrag)) {
      HeadingDrag drag;
      std::memcpy(&drag, p->Data, sizeof drag);
      // The half of the heading under the mouse decides the side: left of the middle drops before
      // this column, right of it after.
      const bool after = ImGui::GetMousePos().x > (cell.min.x + cell.max.x) * 0.5f;
      // Over its own heading a drag shows no line and asks for no move.
      if (drag.key != key) {
        const float x = after ? cell.max.x : cell.min.x;
        ImGui::GetForegroundDrawList()->AddLine(ImVec2(x, cell.min.y), ImVec2(x, cell.max.y),
                                                list_col(t.accent), 2.5f);
        if (p->IsDelivery()) result = heading_act::Move{drag.key, key, after};
      }
    }
    ImGui::EndDragDropTarget();
  }
  if (hovered && !payload) theme::tooltip_after_delay(node.text);
  // Still about the heading button: only painting and drag handling came since, no new item.
  if (ImGui::IsItemClicked(ImGuiMouseButton_Right)) ImGui::OpenPopup("heading-menu");
  if (ImGui::BeginPopup("heading-menu")) {
    const std::string reset(i18n::t("Reset columns"));
    const bool chosen = ImGui::Selectable(reset.c_str());
    w::WidgetNode& entry = w::widgets::record_last_item(frame, w::Role::MenuItem, reset);
    const bool asked = frame.take_access_request(entry.id).has_value();
    entry.actions = w::action_bit(w::AccessAction::Click);
    if (chosen || asked) {
      result = heading_act::Reset{};
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
  // A press that became a drag is not a click, even released over its own heading.
  const float threshold = ImGui::GetIO().MouseDragThreshold;
  // This is the farthest the mouse got during the press, squared, so coming back to the start does
  // not undo a drag. With a threshold of 6, 36 or more counts as one.
  const bool was_drag = ImGui::GetIO().MouseDragMaxDistanceSqr[0] >= threshold * threshold;
  // The request of an accessibility tool involves no mouse, so the drag test does not apply to it.
  if ((clicked && !was_drag) || requested) result = heading_act::Sort{key};
  ImGui::PopID();
  return result;
}

// Settles the column widths, lays out headings and visible rows, then reads back the widths the
// user dragged. Only afterwards does it apply a heading's request; what changes the files leaves
// through `action`.
void table(FolvexApp& app, Frame& frame, std::optional<TabAction>& action,
           const std::vector<RangeCheck>& checks, w::Vec2 size) {
  const Tokens t = Tokens::get();
  auto& files = app.combine_files;
  const RowFacts& facts = seen_row_facts(app);
  const auto& dup = facts.duplicate;
  const ImGuiPayload* payload = ImGui::GetDragDropPayload();
  const bool row_drag = payload && payload->IsDataType(row_payload);
  // Remembered so that the clipper keeps the dragged row laid out after it scrolls out of sight.
  std::optional<std::uint64_t> dragged_id;
  if (row_drag && payload->DataSize == sizeof(RowDrag)) {
    RowDrag drag;
    std::memcpy(&drag, payload->Data, sizeof drag);
    dragged_id = drag.id;
  }
  // Indexed by SortKey, not by place on screen, so a width stays with its column when columns
  // move.
  std::array<float, 5> used{};
  if (app.combine_widths) {
    used = *app.combine_widths;
  } else {
    const float basis = width_basis(size.x, ImGui::GetStyle().ItemSpacing.x);
    // Without widths set by the user, the columns follow the tab's width. Differences up to one
    // pixel are ignored, so the table is not rebuilt for rounding.
    if (std::abs(basis - app.combine_fit_width) > 1) {
      app.combine_fit_width = basis;
      ++app.combine_table_generation;
    }
    used = default_widths(app.combine_fit_width);
  }
  const auto& order = app.combine_order;
  std::optional<HeadingAction> heading_action;
  std::optional<std::array<float, 5>> measured;
  // The toolkit remembers column widths by table id and applies the ones given below only to a
  // table it hasn't seen. A new generation makes a new id, and so makes it take them.
  const std::string identity = fmt::format("combine-files##{}", app.combine_table_generation);
  // NoSavedSettings keeps the toolkit from storing the columns on its own; the app holds their
  // widths and order.
  const ImGuiTableFlags flags = ImGuiTableFlags_Resizable | ImGuiTableFlags_ScrollY |
                                ImGuiTableFlags_BordersInnerH | ImGuiTableFlags_SizingFixedFit |
                                ImGuiTableFlags_NoSavedSettings | ImGuiTableFlags_NoPadOuterX;
  // The headings draw their own fill; the lines are the theme's dividers.
  ImGui::PushStyleColor(ImGuiCol_TableHeaderBg, list_col(t.surface));
  ImGui::PushStyleColor(ImGuiCol_TableBorderLight, list_col(t.divider));
  ImGui::PushStyleColor(ImGuiCol_TableBorderStrong, list_col(t.divider));
  if (ImGui::BeginTable(identity.c_str(), 6, flags, ImVec2(size.x, size.y))) {
    // Keeps the heading row in place while the files scroll.
    ImGui::TableSetupScrollFreeze(0, 1);
    ImGui::TableSetupColumn("##grip", ImGuiTableColumnFlags_WidthFixed | ImGuiTableColumnFlags_NoResize,
                            list_handle_width);
    // Set up in display order, with the key as the column's user id and as the index of its width.
    for (const SortKey key : order)
      ImGui::TableSetupColumn(std::string(label(key)).c_str(), ImGuiTableColumnFlags_WidthFixed,
                              used[static_cast<std::size_t>(key)], static_cast<ImGuiID>(key));
    ImGui::TableNextRow(ImGuiTableRowFlags_Headers, list_heading_height);
    for (std::size_t c = 0; c < 5; ++c) {
      ImGui::TableSetColumnIndex(static_cast<int>(c + 1));
      const ImVec2 at = ImGui::GetCursorScreenPos();
      const float width = ImGui::GetContentRegionAvail().x;
      if (auto got = heading(frame, {{at.x, at.y}, {at.x + width, at.y + list_heading_height}}, t,
                             order[c], app.combine.sort))
        heading_action = got;
    }
    // Only the rows in sight are laid out, and always the focused and the dragged row: the
    // toolkit drops a drag whose source is not drawn.
    // A row is its content and the table's cell padding above and below: the clipper told the
    // bare height placed the rows in sight further down with each one, and scrolled to the end
    // the last rows fell below the list.
    ImGuiListClipper clipper;
    clipper.Begin(static_cast<int>(files.size()),
                  list_row_height + 2 * ImGui::GetStyle().CellPadding.y);
    // Either id may be unset or name a file no longer listed; then nothing is forced. Extra ranges
    // must be given before the first Step.
    for (const auto id : {app.combine.focus, dragged_id})
      if (const auto at = id ? facts.position_of(*id) : std::nullopt) {
        const int i = static_cast<int>(*at);
        clipper.ForceDisplayRangeByIndices(i, i + 1);
      }
    // Step may return several ranges, since a forced row can lie apart from those in sight.
    while (clipper.Step()) {
      for (int r = clipper.DisplayStart; r < clipper.DisplayEnd; ++r) {
        const auto i = static_cast<std::size_t>(r);
        RowInput in{i, dup[i], i < checks.size() ? &checks[i] : nullptr, row_drag};
        one_row(app, frame, action, in, t);
      }
    }
    // The widths the user dragged are available only in the toolkit's internal table state, and
    // only before EndTable.
    ImGuiTable* shown = ImGui::GetCurrentTable();
    // While the toolkit is still initialising or fitting columns, its widths are not the user's.
    // `measured` then stays empty, so they aren't taken for a drag.
    bool sizing = shown->IsInitializing;
    for (int c = 0; c < shown->ColumnsCount; ++c) sizing |= shown->Columns[c].AutoFitQueue != 0;
    if (!sizing) {
      std::array<float, 5> got = used;
      for (std::size_t c = 0; c < 5; ++c) {
        const std::size_t k = static_cast<std::size_t>(order[c]);
        // Table column c + 1 is the one after the grip; `k` turns its place back into the key for
        // storing.
        float width = shown->Columns[c + 1].WidthRequest;
        // The toolkit knows no minimum per column: a narrower drag is held at it.
        if (width < min_column_widths[k]) {
          ImGui::TableSetColumnWidth(static_cast<int>(c + 1), min_column_widths[k]);
          width = min_column_widths[k];
        }
        got[k] = width;
      }
      measured = got;
    }
    ImGui::EndTable();
  }
  ImGui::PopStyleColor(3);
  // A floating label follows a dragged heading.
  if (payload && payload->IsDataType(heading_payload) && payload->DataSize == sizeof(HeadingDrag)) {
    HeadingDrag drag;
    std::memcpy(&drag, payload->Data, sizeof drag);
    const ImVec2 m = ImGui::GetMousePos();
    // The position is invalid when the mouse is outside or absent, and then there is nowhere to
    // put the label.
    if (ImGui::IsMousePosValid(&m)) {
      const theme::FontId font = theme::medium(12.5f);
      const std::string text(label(drag.key));
      const ImVec2 lo(m.x + 10, m.y + 8);
      const ImVec2 hi(lo.x + text::width(font, text) + 16, lo.y + text::line_height(font) + 8);
      ImDrawList* top = ImGui::GetForegroundDrawList();
      top->AddRectFilled(lo, hi, list_col(t.surface), 4);
      top->AddRect(lo, hi, list_col(t.accent), 4, 0, 1);
      text::draw(top, font, lo.x + 8, lo.y + 4, t.text, text);
    }
  }
  if (measured) {
    bool moved = false;
    // A drag has to change some column by more than half a pixel to count. Once stored, the widths
    // stop following the tab's width until the columns are reset.
    for (std::size_t k = 0; k < 5; ++k) moved |= std::abs((*measured)[k] - used[k]) > 0.5f;
    if (moved) app.combine_widths = measured;
  }
  // `order` refers to combine_order itself, so changing it while the table was being laid out
  // would have mixed two arrangements in one frame.
  if (!heading_action) return;
  std::visit(
      [&](const auto& a) {
        using A = std::decay_t<decltype(a)>;
        if constexpr (std::is_same_v<A, heading_act::Sort>) {
          // Sorting changes the files, so it goes out as the frame's action rather than being done
          // here.
          action = act::SortBy{a.key};
        } else if constexpr (std::is_same_v<A, heading_act::Move>) {
          if (auto next = moved_columns(app.combine_order, a)) {
            app.combine_order = *next;
            // The toolkit keeps widths by place, so a new table is needed for each column to take
            // its own width along.
            ++app.combine_table_generation;
          }
        } else {
          // Runs after the measured widths were stored, so a reset also discards a drag from the
          // same frame.
          app.combine_widths.reset();
          app.combine_order = default_column_order;
          // Zero differs from any usual basis, so the next frame fits the columns anew and raises
          // the generation itself.
          app.combine_fit_width = 0;
        }
      },
      *heading_action);
}

}  // namespace folvex_ui::combine_ui
