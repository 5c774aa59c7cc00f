// The user's own stamps in the stamp palette: by category in byte order, each a row that
// chooses the custom-stamp tool, and the button that makes a new one.
#include <imgui.h>

#include <optional>
#include <string>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/stamps_ui/stamps_ui.h"
#include "home/home_draw.h"
#include "panels/tool_rows.h"

namespace folvex_ui::stamps_ui {

namespace w = folvex_platform::window;

namespace {

// Lists the custom stamps under their categories and lets a row choose the stamp tool or ask for
// its own deletion. The tool refers to a stamp by its index in the application's list, so the list
// must not change while the rows are drawn. A row therefore only reports a deletion, and the
// section carries it out after the loops and resets the tool.
constexpr float stamp_row_height = 28;
constexpr float gap_before_create = 4;

// One stamp's row; true when "Delete stamp" was chosen on it.
bool stamp_row(FolvexApp &app, w::Frame &frame, const theme::Tokens &t, std::size_t index) {
  const CustomStamp &stamp = app.custom_stamps[index];
  // Made from the index, so two stamps with the same name still get separate rows and menus.
  const std::string key = "custom-stamp-" + std::to_string(index);
  const auto [r, node] = panels::tool_rows::row(frame, key, stamp.name, stamp_row_height);
  if (!r.allocated)
    return false;
  // The index counts only while the custom-stamp tool is active, so the kind is tested with it.
  const bool chosen =
      app.page_tool.kind == PageTool::Kind::CustomStamp && app.page_tool.custom_stamp == index;
  if (node)
    node->states.selected = chosen;
  if (chosen)
    panels::tool_rows::row_fill(r, t.selection);
  else if (r.hovered)
    panels::tool_rows::row_fill(r, t.hover);
  // The text starts 10 in from the left, and taking 20 off the width leaves 10 free on the right.
  widgets::row_text(stamp.name, theme::body_font, t.text, r.rect.min.x + 10,
                    (r.rect.min.y + r.rect.max.y) / 2, r.rect.max.x - r.rect.min.x - 20);
  if (r.clicked) {
    app.page_tool = PageTool::plain(PageTool::Kind::CustomStamp);
    app.page_tool.custom_stamp = index;
  }
  // The popup's name is the same in each row; the key makes its ID differ, so a right-click opens
  // the menu of that row alone.
  ImGui::PushID(key.c_str());
  if (r.hovered && ImGui::IsMouseClicked(ImGuiMouseButton_Right))
    ImGui::OpenPopup("stamp-menu");
  bool remove = false;
  // Asked in each frame that draws the row, not just on the click, because an open popup must be
  // submitted again to stay open.
  if (ImGui::BeginPopup("stamp-menu")) {
    if (widgets::menu_item(frame, i18n::t("Delete stamp"), "").clicked) {
      remove = true;
      ImGui::CloseCurrentPopup();
    }
    ImGui::EndPopup();
  }
  ImGui::PopID();
  return remove;
}

} // namespace

void palette_section(FolvexApp &app, w::Frame &frame, const theme::Tokens &t) {
  widgets::section_title(frame, "Custom");
  std::optional<std::size_t> removed;
  for (const std::string &category : categories(app.custom_stamps)) {
    home::draw::label(frame, category, theme::small_font, t.text_secondary);
    // Walks the full list for each category, so `i` stays the stamp's real index and stored order
    // is kept within a category. For categories A, B, A the rows are 0 and 2 under A, then 1 under
    // B.
    for (std::size_t i = 0; i < app.custom_stamps.size(); ++i)
      if (app.custom_stamps[i].category == category && stamp_row(app, frame, t, i))
        removed = i;
  }
  // Removed after drawing, and no tool names a position that moved.
  if (removed) {
    app.custom_stamps.erase(app.custom_stamps.begin() + static_cast<std::ptrdiff_t>(*removed));
    // Done whichever tool was active. After index 1 of three is erased, a tool still holding 2
    // would point past the end.
    app.page_tool = PageTool::plain(PageTool::Kind::Select);
  }
  home::draw::space(gap_before_create);
  const auto create = widgets::pill_button(frame, i18n::t("Create custom stamp…"), false);
  if (create.hovered)
    ImGui::SetTooltip("%s", std::string(i18n::t("From a PDF page or an image")).c_str());
  if (create.clicked)
    app.choose_stamp_file();
}

} // namespace folvex_ui::stamps_ui
