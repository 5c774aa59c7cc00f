// The Document Properties tabs that edit the drafts: Description (the four information entries)
// and Initial View (layout, magnification, opening page, window and interface options).
#include <imgui.h>

#include <array>
#include <fmt/format.h>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/dialogs/props_rows.h"
#include "folvex/ui/i18n/bidi.h"
#include "folvex/ui/i18n/i18n.h"
#include "dialogs/props_grid.h"
#include "files/page_dialog_controls.h"
#include "preferences/pref_controls.h"

namespace folvex_ui::dialogs {

namespace {

namespace w = folvex_platform::window;
using folvex_organize::view::InitialLayout;
using folvex_organize::view::Magnification;
using folvex_organize::view::Navigation;

// Draws the editing rows and writes what the user picks into drafts on the app, not into the
// document; `draft_changes` later compares those drafts with the document to make the edits.
// Description binds its fields directly to `app.info_draft`, while Initial View works on a copy
// and stores it back at the end of the frame. The choice rows convert between enum values and
// positions in the label arrays, so those arrays must keep the order of their enums.
constexpr float props_field_width = 420;
constexpr float props_combo_width = 260;

constexpr std::array<std::string_view, 5> navigation_options = {
    "Page Only", "Bookmarks Panel and Page", "Pages Panel and Page", "Attachments Panel and Page",
    "Layers Panel and Page"};
// The shorter names shown while the list is closed; entry for entry they match
// `navigation_options`.
constexpr std::array<std::string_view, 5> navigation_closed = {"Page Only", "Bookmarks",
                                                               "Pages Panel and Page",
                                                               "Attachments", "Layers"};
constexpr std::array<std::string_view, 7> layout_labels = {
    "Default",         "Single Page",         "Single Page Continuous",
    "Two-Up (Facing)", "Two-Up Continuous (Facing)", "Two-Up (Cover Page)",
    "Two-Up Continuous (Cover Page)"};
// Positions are cast to Magnification::Kind. A percentage has no entry here and is handled apart,
// through the presets or the value itself.
constexpr std::array<std::string_view, 6> magnification_labels = {
    "Default", "Actual Size", "Fit Page", "Fit Width", "Fit Height", "Fit Visible"};
constexpr std::array<double, 5> magnification_presets = {50, 75, 125, 150, 200};

std::string percent_text(double percent) { return fmt::format("{}%", percent); }

// A percentage that is not among the presets, such as 62.5, still shows as "62.5%" on the closed
// list, though no entry is then marked.
std::string magnification_text(const Magnification& m) {
  if (m.kind == Magnification::Percent) return percent_text(m.percent);
  // The clamp to 5 keeps an unexpected kind from reading past the labels.
  return std::string(i18n::t(magnification_labels[std::min<std::size_t>(m.kind, 5)]));
}

// The percentage matters only for the Percent kind, so a leftover number beside "Fit Page" does
// not stop that entry from being marked.
bool same_magnification(const Magnification& a, const Magnification& b) {
  return a.kind == b.kind && (a.kind != Magnification::Percent || a.percent == b.percent);
}

void navigation_row(Frame& frame, const theme::Tokens& t, Navigation& navigation) {
  props_label(frame, t, "Navigation tab");
  // Taken before the list is drawn, so the marked entry stays the same for the whole frame even
  // when another is picked.
  const auto value = static_cast<std::size_t>(navigation);
  const std::string shown(i18n::t(navigation_closed[std::min<std::size_t>(value, 4)]));
  // A false result means the list is not open: the value stays as it is and `end_choice` must not
  // be called.
  if (!prefs::begin_choice(frame, i18n::t("Navigation tab"), shown, props_combo_width)) return;
  for (std::size_t i = 0; i < navigation_options.size(); ++i)
    if (prefs::choice_entry(frame, i18n::t(navigation_options[i]), i == value))
      navigation = static_cast<Navigation>(i);
  prefs::end_choice();
}

void layout_row(Frame& frame, const theme::Tokens& t, InitialLayout& layout) {
  props_label(frame, t, "Page layout");
  const auto value = static_cast<std::size_t>(layout);
  const std::string shown(i18n::t(layout_labels[std::min<std::size_t>(value, 6)]));
  if (!prefs::begin_choice(frame, i18n::t("Page layout"), shown, props_combo_width)) return;
  for (std::size_t i = 0; i < layout_labels.size(); ++i)
    if (prefs::choice_entry(frame, i18n::t(layout_labels[i]), i == value))
      layout = static_cast<InitialLayout>(i);
  prefs::end_choice();
}

void magnification_row(Frame& frame, const theme::Tokens& t, Magnification& m) {
  props_label(frame, t, "Magnification");
  if (!prefs::begin_choice(frame, i18n::t("Magnification"), magnification_text(m), props_combo_width))
    return;
  for (std::size_t i = 0; i < magnification_labels.size(); ++i) {
    // The 0 is a filler that `same_magnification` ignores for these kinds, and choosing the entry
    // clears an earlier percentage.
    const Magnification option{static_cast<Magnification::Kind>(i), 0};
    if (prefs::choice_entry(frame, i18n::t(magnification_labels[i]), same_magnification(option, m)))
      m = option;
  }
  for (const double preset : magnification_presets) {
    const Magnification option{Magnification::Percent, preset};
    if (prefs::choice_entry(frame, percent_text(preset), same_magnification(option, m))) m = option;
  }
  prefs::end_choice();
}

void open_page_row(Frame& frame, const theme::Tokens& t, std::size_t& page, std::size_t count) {
  props_label(frame, t, "Open to page");
  // A document without pages still needs a valid range for the field, so it becomes 1 to 1, while
  // the text beside it shows the real count.
  const std::size_t pages = std::max<std::size_t>(count, 1);
  // The draft counts pages from 0 and the field from 1: page 2 shows as 3. Page 9 of a 5-page
  // document shows as 5, but the draft keeps 9 until the field reports a change.
  std::size_t shown = std::min(page + 1, pages);
  if (whole_field(frame, i18n::t("Open to page"), shown, 1, pages, 90)) page = shown - 1;
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  w::widgets::label(frame, i18n::fmt(i18n::t("of {pages}"), {{"pages", fmt::format("{}", count)}}));
}

void props_check(Frame& frame, std::string_view english, bool& value) {
  // The copy supplies the terminating null that the checkbox's C string needs, and it lives until
  // the call returns.
  w::widgets::checkbox(frame, std::string(i18n::t(english)).c_str(), value);
}

}  // namespace

void props_description(FolvexApp& app, Frame& frame, const theme::Tokens& t,
                     const folvex_engine::Document& record) {
  props_row(frame, t, "File", bidi::visual(record.name).str());
  // Fields are shown only when there is a draft to hold the typing and the document may change;
  // otherwise the same four entries appear as plain rows.
  if (app.info_draft && can_modify(record)) {
    for (std::size_t i = 0; i < info_keys.size(); ++i) {
      props_label(frame, t, info_keys[i]);
      ImGui::PushID("info");
      // At most 420 wide, and narrower when the cell has less room.
      ImGui::SetNextItemWidth(std::min(props_field_width, ImGui::GetContentRegionAvail().x));
      unlabelled_text(frame, i18n::t(info_keys[i]), app.info_draft->texts[i]);
      ImGui::PopID();
    }
  } else {
    const auto& info = record.info;
    // Pointers avoid copying the texts. The order must follow `info_keys`, since one index picks
    // both the label and the value.
    const std::array<const std::optional<std::string>*, 4> values = {&info.title, &info.author,
                                                                     &info.subject, &info.keywords};
    for (std::size_t i = 0; i < info_keys.size(); ++i)
      props_row(frame, t, info_keys[i], values[i]->value_or(""));
  }
  props_row(frame, t, "Application", record.info.creator.value_or(""));
  props_row(frame, t, "PDF producer", record.info.producer.value_or(""));
}

void props_initial_view(FolvexApp& app, Frame& frame, const theme::Tokens& t,
                      const folvex_engine::Document& record) {
  // Without a draft there is nothing to show or edit, so the tab stays empty.
  if (!app.view_draft) return;
  const bool editable = can_modify(record);
  // The controls work on a copy that is kept only when the document may change.
  folvex_organize::view::InitialView view = app.view_draft->view;
  // Greys out every control down to EndDisabled; there is no return in between, so the pair stays
  // balanced.
  ImGui::BeginDisabled(!editable);
  props_heading(frame, t, "Layout and Magnification");
  navigation_row(frame, t, view.navigation);
  layout_row(frame, t, view.layout);
  magnification_row(frame, t, view.magnification);
  open_page_row(frame, t, view.page, record.info.pages.size());
  props_heading(frame, t, "Window Options");
  // Opens one row whose value cell holds all the checks and the "Show:" line beneath them.
  props_empty_label(frame);
  props_check(frame, "Resize window to initial page", view.fit_window);
  props_check(frame, "Center window on screen", view.center_window);
  props_check(frame, "Open in Full Screen mode", view.full_screen);
  ImGui::AlignTextToFramePadding();
  w::widgets::label(frame, i18n::t("Show:"));
  ImGui::SameLine();
  // The two radio buttons need a shared int: 0 is the file name, 1 the document title.
  int title = view.display_doc_title ? 1 : 0;
  radio(frame, i18n::t("File Name"), title, 0);
  ImGui::SameLine();
  radio(frame, i18n::t("Document Title"), title, 1);
  view.display_doc_title = title == 1;
  props_heading(frame, t, "User Interface Options");
  props_empty_label(frame);
  props_check(frame, "Hide menu bar", view.hide_menubar);
  props_check(frame, "Hide toolbars", view.hide_toolbar);
  props_check(frame, "Hide window controls", view.hide_window_ui);
  ImGui::EndDisabled();
  // Stored every frame, changed or not; an unchanged view gives no edit because `draft_changes`
  // compares it with the document's own.
  if (editable) app.view_draft->view = std::move(view);
}

}  // namespace folvex_ui::dialogs
