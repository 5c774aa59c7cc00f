// The page menu: Extract pages, Cut, Copy, Paste after and Delete pages over the effective
// selection, the clicked page taken into it first.
#include <imgui.h>

#include <algorithm>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/widgets.h"
#include "pages_tab/page_menu.h"

namespace folvex_ui::pages_tab {

void page_menu(folvex_platform::window::Frame &frame, canvas::DocView &view, std::size_t page_count,
               std::size_t page, Context &ctx) {
  if (!ImGui::BeginPopup("page-menu"))
    return;
  theme::paint_window_shadow(theme::ShadowKind::Popup);
  const bool in_selection = view.selected_pages.empty()
                                ? page == view.page
                                : std::ranges::binary_search(view.selected_pages, page);
  if (!in_selection && page < view.page_count) {
    view.selected_pages = {page};
    view.select_anchor = page;
  }
  const std::size_t chosen = view.selected_pages.empty() ? 1 : view.selected_pages.size();
  const auto entry = [&](std::string_view english, bool enabled) {
    const bool clicked = folvex_platform::window::widgets::menu_item(
        frame, std::string(i18n::t(english)).c_str(), nullptr, false, enabled);
    // A click request chooses the item without the pointer, which alone would close the menu.
    if (clicked && enabled)
      ImGui::CloseCurrentPopup();
    return clicked && enabled;
  };
  using Kind = canvas::ViewRequest::Kind;
  if (entry("Extract pages", true))
    view.pending_request = canvas::ViewRequest::of(Kind::ExtractPages);
  ImGui::Separator();
  if (entry("Cut", ctx.editable))
    view.pending_request = canvas::ViewRequest::of(Kind::CopyPages, true);
  if (entry("Copy", true))
    view.pending_request = canvas::ViewRequest::of(Kind::CopyPages, false);
  if (entry("Paste after", ctx.editable))
    view.pending_request = canvas::ViewRequest::of(Kind::PastePages);
  ImGui::Separator();
  if (entry("Delete pages", ctx.editable && chosen < page_count)) {
    if (auto edit = delete_pages(view, page_count))
      ctx.queued = std::move(edit);
  }
  ImGui::EndPopup();
}

} // namespace folvex_ui::pages_tab
