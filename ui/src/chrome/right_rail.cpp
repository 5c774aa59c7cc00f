// The right rail.
#include "folvex/ui/chrome/right_rail.h"

#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>
#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "files/page_dialog_controls.h"
#include "folvex/engine/commands.h"
#include "folvex/engine/document.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/chrome/page_display_menu.h"
#include "folvex/ui/chrome/zoom_steps.h"
#include "folvex/ui/commands/commands.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/icons.h"
#include "folvex/ui/look/overflow_menu.h"
#include "folvex/ui/look/text_paint.h"
#include "folvex/ui/look/widgets.h"

namespace folvex_ui::chrome {
namespace {

namespace w = folvex_platform::window;
using canvas::PageLayout;

struct Toggle {
  RightPanel panel;
  std::string_view icon, tooltip;
};
// The order is the order on screen from the top, and it also decides which toggles give way first:
// in a short rail the later ones go to the overflow menu. The count in the type has to match the
// list, as a larger one would add toggles with empty strings.
constexpr std::array<Toggle, 8> toggles = {{
    {RightPanel::Comments, "message-square-text", "Comments"},
    {RightPanel::Bookmarks, "bookmark", "Bookmarks"},
    {RightPanel::Pages, "files", "Page thumbnails"},
    {RightPanel::Fields, "text-cursor-input", "Form fields"},
    {RightPanel::Layers, "layers", "Layers"},
    {RightPanel::Attachments, "paperclip", "Attachments"},
    {RightPanel::Signatures, "signature", "Signatures"},
    {RightPanel::Accessibility, "accessibility", "Accessibility Checker"},
}};

ImU32 col(theme::Color c) { return quarn_ui::packed_straight(c); }

// The template is translated before the shortcut is filled in, so a translation has to keep the
// {key} placeholder.
std::string tip(std::string_view english, const folvex_engine::commands::Shortcut& keys) {
  return i18n::fmt(i18n::t(english),
                   {{"key", commands::shortcut_label(ImGui::GetCurrentContext(), keys)}});
}

// Returns English for the caller to translate. The strings equal the labels in page_display_menu,
// so the tooltip and the menu share their translations. Single leaves the switch for the final
// return, which also covers a value outside the enumerators.
std::string_view layout_label(PageLayout layout) {
  switch (layout) {
    case PageLayout::Continuous: return "Continuous scrolling";
    case PageLayout::TwoUp: return "Two-page view";
    case PageLayout::Single: break;
  }
  return "Single page";
}
std::string_view layout_icon(PageLayout layout) {
  switch (layout) {
    case PageLayout::Continuous: return "arrow-up-down";
    case PageLayout::TwoUp: return "columns-2";
    case PageLayout::Single: break;
  }
  return "file-text";
}

// Controls stacked from the bottom edge upwards, centred across the rail.
class BottomUp {
 public:
  // With the region's bottom at 600, next(32, 32) puts the first item's top at 568 and leaves y_
  // at 566; a second call puts its item's top at 534.
  BottomUp(Rect region) : centre_(region.center().x), y_(region.max.y) {}
  // Puts the cursor for an item of this size and moves above it.
  void next(float width, float height) {
    // The cursor marks an item's top-left corner, so the height comes off before it is placed and
    // the gap after. The item submitted next must have the size given here, or it sits off centre.
    y_ -= height;
    ImGui::SetCursorScreenPos({centre_ - width / 2, y_});
    y_ -= 2;
  }
  void space(float height) { y_ -= height; }
  float centre() const { return centre_; }
  float y() const { return y_; }

 private:
  float centre_, y_;
};

void label_at(Frame& frame, BottomUp& at, theme::FontId font, theme::Color color,
              const std::string& text) {
  const float width = text::width(font, text);
  const float height = text::line_height(font);
  at.next(width, height);
  // The position is read before Dummy moves the cursor on. Drawing through the draw list creates
  // no item, so Dummy supplies the one that record_last_item attaches the text to.
  const ImVec2 pos = ImGui::GetCursorScreenPos();
  ImGui::Dummy({width, height});
  w::widgets::record_last_item(frame, w::Role::Label, text);
  text::draw(ImGui::GetWindowDrawList(), font, pos.x, pos.y, color, text);
}

// The page-display pop-up's entries above its page-display section.
std::optional<std::string_view> page_display_popup(Frame& frame, canvas::DocView& view) {
  std::optional<std::string_view> chosen;
  auto entry = [&](std::string_view english) {
    return widgets::menu_item(frame, i18n::t(english), "").clicked;
  };
  if (entry("Fit to width scrolling")) chosen = "view.fit_width_scrolling";
  if (entry("Fit one full page")) chosen = "view.fit_one_page";
  ImGui::Separator();
  // Actual size and Zoom to page level change the view directly and leave chosen empty, so they
  // close the pop-up themselves; the other entries rely on the test at the end.
  if (entry("Actual size")) {
    view.set_zoom(1.0f);
    ImGui::CloseCurrentPopup();
  }
  if (entry("Zoom to page level")) {
    view.fit = canvas::Fit::Page;
    view.scroll_request = canvas::ScrollRequest{view.page, 0};
    ImGui::CloseCurrentPopup();
  }
  if (entry("Fit visible")) chosen = "view.fit_visible";
  ImGui::Separator();
  // A click in this section has already closed the pop-up, so the close below then has nothing
  // left to do.
  if (auto section = page_display_menu(frame, view)) chosen = section;
  ImGui::Separator();
  if (entry("Read mode")) chosen = "view.read_mode";
  if (entry("Full screen mode")) chosen = "view.full_screen";
  if (chosen) ImGui::CloseCurrentPopup();
  return chosen;
}

// The view controls' height, stacked from the rail's bottom as right_rail lays them out: five
// 32-point buttons, the zoom read-out, a space, two 30-point buttons, the page count and the
// page field, each followed by the 2-point step.
float view_controls_height() {
  // Comes to 254 points plus three line heights. toggles_column keeps this much free, so a
  // control, size or gap changed in right_rail or page_field has to be changed here too, or the
  // toggles run into the controls or overflow too early.
  const float readout = text::line_height({theme::Family::Proportional, 10.5f});
  const float count = text::line_height(theme::small_font);
  const float field = text::line_height(theme::medium(12)) + 8;
  return 5 * (32 + 2) + readout + 2 + 6 + 2 * (30 + 2) + count + 2 + field + 2;
}

// Tops of the toggles, 4 apart from the rail's top; the toggle's dot 8 in from its top-right.
// Toggles that would reach the view controls move into the "…" menu below the last one shown.
void toggles_column(FolvexApp& app, Frame& frame, Rect region, const folvex_engine::Document& doc,
                    bool a11y_results) {
  const theme::Tokens t = theme::Tokens::get();
  constexpr float size = 34, step = 4;
  float y = region.min.y;
  const bool reading = app.panels.mode == Mode::Read;
  // Outside read mode a toggle is lit only while the inspector shows, even if its panel is still
  // the one in app.panels.right.
  const bool inspector = reading || inspector_shown(app);
  // Filtered before the fitting, so a hidden Accessibility toggle takes no room and appears in
  // neither the column nor the menu.
  std::vector<const Toggle*> listed;
  for (const Toggle& toggle : toggles)
    if (toggle.panel != RightPanel::Accessibility || a11y_results) listed.push_back(&toggle);
  const std::vector<float> extents(listed.size(), size);
  // In a region 600 high with controls of 300, room is 600 - 300 - 4 = 296. Seven toggles need 7 *
  // 34 + 6 * 4 = 262, but eight need 300, so the eighth does not fit.
  const float room = region.max.y - view_controls_height() - step - region.min.y;
  const widgets::RowFit fit = widgets::fit_row(extents, step, room, size);
  // The outer optional is empty when nothing was clicked, the inner one when the open panel is to
  // be closed. The conditional expressions below have type std::optional<RightPanel>, so their
  // nullopt fills the outer level with an empty inner one; a plain choice = std::nullopt would
  // record no click at all.
  std::optional<std::optional<RightPanel>> choice;
  for (std::size_t i = 0; i < fit.shown; ++i) {
    const Toggle& toggle = *listed[i];
    const bool active = app.panels.right == toggle.panel && inspector;
    ImGui::SetCursorScreenPos({region.center().x - size / 2, y});
    const auto r = icons::button(frame, toggle.icon, active, i18n::t(toggle.tooltip), size);
    if (r.allocated && !active && rail_dot(toggle.panel, doc))
      ImGui::GetWindowDrawList()->AddCircleFilled({r.rect.max.x - 8, r.rect.min.y + 8}, 3,
                                                  col(t.accent));
    if (r.clicked) choice = active ? std::nullopt : std::optional(toggle.panel);
    y += size + step;
  }
  if (fit.overflow) {
    ImGui::SetCursorScreenPos({region.center().x - size / 2, y});
    if (widgets::overflow_menu(frame, "rail-more", i18n::t("More panels"), size,
                               widgets::MenuSide::Left)) {
      for (std::size_t i = fit.shown; i < listed.size(); ++i) {
        const Toggle& toggle = *listed[i];
        const bool active = app.panels.right == toggle.panel && inspector;
        if (widgets::overflow_entry(frame, i18n::t(toggle.tooltip), true, active))
          choice = active ? std::nullopt : std::optional(toggle.panel);
      }
      widgets::end_overflow_menu();
    }
  }
  // Applied after both loops, so the buttons and menu entries of one frame are judged against the
  // same app.panels.right.
  if (choice) app.choose_right_panel(*choice);
}

// The page field; true when it lets go of the keyboard with Enter among this frame's keys.
bool page_field(Frame& frame, BottomUp& at, canvas::DocView& view) {
  const theme::Tokens t = theme::Tokens::get();
  constexpr float width = 34;
  const theme::FontId font = theme::medium(12);
  const float height = text::line_height(font) + 8;
  at.next(width, height);
  ImGui::PushFont(theme::font(font));
  ImGui::PushStyleColor(ImGuiCol_FrameBg, col(t.field));
  ImGui::PushStyleColor(ImGuiCol_Border, col(t.border));
  ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 1);
  ImGui::PushStyleVar(ImGuiStyleVar_FrameRounding, 5);
  ImGui::PushStyleVar(ImGuiStyleVar_FramePadding, {4, 4});
  ImGui::SetNextItemWidth(width);
  // "Go to page" focuses the field with its text selected; the request lasts until it holds.
  if (view.page_field_request) ImGui::SetKeyboardFocusHere();
  ImGui::InputText("##page-field", &view.page_field,
                   view.page_field_request ? ImGuiInputTextFlags_AutoSelectAll : 0);
  if (ImGui::IsItemActive()) view.page_field_request = false;
  w::WidgetNode& node = w::widgets::record_last_item(frame, w::Role::TextInput, "Current page");
  // A value set through accessibility replaces the text but does not count as Enter, so it turns
  // no page by itself. It is taken before node.text is filled, so the node reports the new text.
  if (auto request = frame.take_access_request(node.id);
      request && request->action == w::AccessAction::SetValue)
    view.page_field = request->text;
  node.text = view.page_field;
  node.actions = w::action_bit(w::AccessAction::Focus) | w::action_bit(w::AccessAction::SetValue);
  // A single-line InputText lets go of the keyboard on Enter. Testing the key as well tells that
  // from a click elsewhere, which also deactivates the field but must not turn the page. The test
  // refers to the last item, so no other item may come between InputText and this line.
  const bool entered = ImGui::IsItemDeactivated() && frame.key_pressed(w::Key::Enter);
  ImGui::PopStyleVar(3);
  ImGui::PopStyleColor(2);
  ImGui::PopFont();
  theme::tooltip_after_delay(
      i18n::t("Current page \u2014 type a page number or label (such as iv) and press Enter"));
  return entered;
}

}  // namespace

// Pages count from 0. Two-up without a cover pairs 0-1 and 2-3: from 3, first is 2, so forward
// gives 4 and back 0. With a cover, page 0 stands alone and the pairs are 1-2 and 3-4: from 4,
// first is 3, giving 5 or 1. The page count is not known here, so a forward result can lie past
// the last page.
std::size_t neighbour_page(PageLayout layout, bool cover, std::size_t c, bool forward) {
  // Page numbers are unsigned, so the test keeps a step back from wrapping. It also takes the
  // first pair after a cover, where first is 1, back to page 0.
  auto back = [](std::size_t first) { return first >= 2 ? first - 2 : 0; };
  if (layout != PageLayout::TwoUp) return forward ? c + 1 : (c > 0 ? c - 1 : 0);
  if (!cover) {
    const std::size_t first = c - c % 2;
    return forward ? first + 2 : back(first);
  }
  if (c == 0) return forward ? 1 : 0;
  const std::size_t first = c % 2 == 1 ? c : c - 1;
  return forward ? first + 2 : back(first);
}

bool rail_dot(RightPanel panel, const folvex_engine::Document& doc) {
  const folvex_render::inspect::DocInfo& info = doc.info;
  switch (panel) {
    case RightPanel::Comments: return !info.annotations.empty();
    case RightPanel::Bookmarks: return !info.outline.empty();
    case RightPanel::Fields: return !info.fields.empty();
    case RightPanel::Layers: return !info.layers.empty();
    case RightPanel::Attachments: return !info.attachments.empty();
    case RightPanel::Signatures:
      // Entries that are not signed give no dot, so a document with nothing but unsigned ones
      // looks the same as one with none.
      return std::ranges::any_of(*doc.signatures, [](const auto& s) { return s.is_signed; });
    default: return false;
  }
}

// Draws nothing without an active view or when the session does not find its document. The
// controls are submitted from the bottom of the rail upwards: zoom out sits lowest and the page
// field highest.
void right_rail(FolvexApp& app, Frame& frame, Rect region) {
  canvas::DocView* view = app.active();
  if (!view) return;
  const folvex_engine::Document* doc = app.session.find(view->doc);
  if (!doc) return;
  const theme::Tokens t = theme::Tokens::get();
  // The Accessibility button shows while the last check's results are this document's.
  toggles_column(app, frame, region, *doc, app.a11y.results && app.a11y.doc == view->doc.value);

  using folvex_engine::commands::Shortcut;
  BottomUp at(region);
  const float zoom = view->zoom;
  at.next(32, 32);
  if (icons::button(frame, "zoom-out", false, tip("Zoom out ({key})", Shortcut{"\u2212", true}), 32)
          .clicked) {
    // The steps work in percent and the view in factors, so 1.25 goes in as 125. When the step
    // gives back the same zoom, set_zoom is not called.
    const double next = zoom_out_step(zoom * 100.0) / 100.0;
    if (next != zoom * 1.0) view->set_zoom(static_cast<float>(next));
  }
  at.next(32, 32);
  if (icons::button(frame, "zoom-in", false, tip("Zoom in ({key})", Shortcut{"+", true}), 32)
          .clicked) {
    const double next = zoom_in_step(zoom * 100.0) / 100.0;
    if (next != zoom * 1.0) view->set_zoom(static_cast<float>(next));
  }
  at.next(32, 32);
  const std::string display_tip =
      i18n::fmt(i18n::t("Page display: {layout}"), {{"layout", i18n::t(layout_label(view->layout))}});
  const ImGuiID popup_id = ImGui::GetID("page-display");
  if (icons::button(frame, layout_icon(view->layout), false, display_tip, 32).clicked) {
    if (ImGui::IsPopupOpen(popup_id, 0)) ImGui::ClosePopupToLevel(0, true);
    else ImGui::OpenPopupEx(popup_id);
  }
  // Read before another item replaces the button as the last one. The {1, 1} pivot puts the
  // pop-up's bottom-right corner on the button's top-left one, so it opens upwards and to the
  // left.
  const ImVec2 anchor = ImGui::GetItemRectMin();
  std::optional<std::string_view> pending;
  ImGui::SetNextWindowSizeConstraints({220, 0}, {FLT_MAX, FLT_MAX});
  ImGui::SetNextWindowPos(anchor, ImGuiCond_Appearing, {1, 1});
  if (ImGui::BeginPopupEx(popup_id, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoTitleBar |
                                        ImGuiWindowFlags_NoSavedSettings)) {
    theme::paint_window_shadow(theme::ShadowKind::Popup);
    pending = page_display_popup(frame, *view);
    ImGui::EndPopup();
  }
  at.next(32, 32);
  if (icons::button(frame, "rotate-cw", false,
                    tip("Rotate view clockwise ({key})", Shortcut{"+", true, true}), 32)
          .clicked) {
    // 270 goes back to 0, so the angle stays a quarter turn below 360.
    view->rotation = static_cast<std::uint16_t>((view->rotation + 90) % 360);
    view->scroll_request = canvas::ScrollRequest{view->page, 0};
  }
  at.next(32, 32);
  // Read once, so the icon and the click agree. A fit other than Width, not just Page, turns to
  // Width.
  const bool width_fit = view->fit == canvas::Fit::Width;
  if (icons::button(frame, width_fit ? "maximize" : "maximize-2", false,
                    i18n::t("Toggle fit page / fit width"), 32)
          .clicked) {
    view->fit = width_fit ? canvas::Fit::Page : canvas::Fit::Width;
    view->scroll_request = canvas::ScrollRequest{view->page, 0};
  }
  label_at(frame, at, {theme::Family::Proportional, 10.5f}, t.text_muted,
           fmt::format("{}%", std::lround(view->zoom * 100.0)));
  at.space(6);
  at.next(30, 30);
  if (icons::button(frame, "chevron-down", false, i18n::t("Next page"), 30).clicked)
    view->go_to_page(neighbour_page(view->layout, view->cover_page, view->page, true));
  at.next(30, 30);
  if (icons::button(frame, "chevron-up", false, i18n::t("Previous page"), 30).clicked)
    view->go_to_page(neighbour_page(view->layout, view->cover_page, view->page, false));
  label_at(frame, at, theme::small_font, t.text_secondary, fmt::format("{}", doc->info.pages.size()));
  if (page_field(frame, at, *view)) {
    // The labels are gathered only when a typed page is looked for: copying every label of a
    // long document each frame cost more than the rest of the rail.
    std::vector<std::string> labels;
    labels.reserve(doc->info.pages.size());
    for (const auto& page : doc->info.pages) labels.push_back(page.label);
    if (!view->go_to_typed(view->page_field, labels)) {
      // The page stays where it was, and the user is told why.
      app.notify_error(dialogs::no_page_text(view->page_field, doc->info.pages.size()));
      // The message takes the typed text, so the field is put back only after it. The view counts
      // pages from 0 and the field from 1: index 4 gives "5".
      view->page_field = fmt::format("{}", view->page + 1);
    }
  }

  // Run after the last use of view and doc, so a command that changes the open documents or the
  // layout cannot disturb this frame's drawing. The name is a view of a string literal and
  // outlives the pop-up.
  if (pending) app.execute(*pending);
}

}  // namespace folvex_ui::chrome
