// The Preferences dialog: interface language and size, appearance, how documents open, the
// comment author, Fill & Sign, dates and JavaScript. Each control writes the live value.
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cmath>

#include <fmt/format.h>

#include "files/page_dialog_controls.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/preferences/preferences.h"
#include "home/home_draw.h"
#include "preferences/pref_controls.h"
#include "preferences/preferences_rows.h"

namespace folvex_ui::js_ui {

namespace w = folvex_platform::window;
using home::draw::label;
using home::draw::space;

namespace {

// Choices in percent. A chosen entry is stored divided by 100, so 125 becomes a ui_scale of 1.25.
constexpr std::array<int, 12> sizes = {75, 80, 85, 90, 95, 100, 125, 150, 175, 200, 250, 300};
constexpr std::size_t max_author_chars = 200;

// Rounding before the cast undoes float noise: 0.85f times 100 is slightly above 85 and still
// gives 85. The clamp comes before the cast as well, so a huge finite factor can't overflow the
// int.
int percent_of(double factor) {
  return static_cast<int>(std::clamp(std::round(factor * 100), 0.0, 1000.0));
}

// The content region's maximum is relative to the window, so the window's position is added to get
// the screen x that the radio buttons and labels wrap at.
float right_edge() { return ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x; }

void language_row(w::Frame& frame, FolvexApp& app, const theme::Tokens& t) {
  prefs::row_label(frame, i18n::t("Interface language"), t);
  // Empty when from_code finds no language for the setting; the row then shows Auto and marks that
  // entry.
  const auto chosen = i18n::Lang::from_code(app.language);
  const std::string shown = chosen ? std::string(chosen->info().native_name) : std::string(i18n::t("Auto"));
  // Compared after the list closes, so CURRENT is reassigned only on a real change. The closed box
  // was given its text earlier and names the new language from the next frame on.
  const std::string before = app.language;
  // The list's name is the fixed English text rather than the translation, so it stays the same
  // when the interface language changes.
  if (prefs::begin_choice(frame, "Interface language", shown, 240)) {
    if (prefs::choice_entry(frame, i18n::t("Auto"), !chosen)) app.language = "auto";
    for (const auto& lang : i18n::LANGUAGES) {
      if (prefs::choice_entry(frame, lang.native_name, chosen && chosen->info().code == lang.code))
        app.language = std::string(lang.code);
    }
    prefs::end_choice();
  }
  // The rest of this frame already speaks the new language.
  if (app.language != before) i18n::CURRENT = i18n::lang_for_setting(app.language);
}

void size_row(w::Frame& frame, FolvexApp& app, const theme::Tokens& t) {
  prefs::row_label(frame, i18n::t("Interface size"), t);
  const std::string automatic =
      i18n::fmt(i18n::t("Auto ({percent}%)"),
                {{"percent", fmt::format("{}", auto_percent(frame.input().pixels_per_point, app.interface_scale))}});
  // Empty means automatic. A stored factor is turned into a whole percentage so that it can be
  // compared with the list: 1.25 gives 125 and marks that entry. A factor of 1.1 shows as 110% in
  // the closed box but marks no entry, and it stays until another entry is chosen.
  const std::optional<int> set = app.ui_scale ? std::optional(scale_percent(*app.ui_scale)) : std::nullopt;
  const std::string shown = set ? fmt::format("{}%", *set) : automatic;
  if (prefs::begin_choice(frame, "Interface size", shown, 240)) {
    // Clearing the option, rather than storing the percentage shown, lets the size keep following
    // the system.
    if (prefs::choice_entry(frame, automatic, !set)) app.ui_scale.reset();
    for (const int size : sizes) {
      if (prefs::choice_entry(frame, fmt::format("{}%", size), set == size))
        app.ui_scale = static_cast<float>(size) / 100.0f;
    }
    prefs::end_choice();
  }
  prefs::help(frame, i18n::t("Auto follows the system's text size. Pages always render at the display's full resolution."), t);
  space(8);
}

void documents_section(w::Frame& frame, FolvexApp& app, const theme::Tokens& t) {
  const float right = right_edge();
  prefs::heading(frame, i18n::t("Documents and view"), t);
  prefs::row_label(frame, i18n::t("Default workspace mode"), t);
  static constexpr std::array<std::pair<std::string_view, Mode>, 5> modes = {{
      {"All tools", Mode::AllTools}, {"Read", Mode::Read}, {"Edit", Mode::Edit},
      {"Convert", Mode::Convert}, {"E-Sign", Mode::Sign}}};
  for (std::size_t i = 0; i < modes.size(); ++i) {
    // The first button already sits beside the row label, since row_label leaves the cursor there.
    // The later ones have to be put back on that line, and radio wraps them at the right edge.
    if (i) ImGui::SameLine();
    if (prefs::radio(frame, i18n::t(modes[i].first), app.default_mode == modes[i].second, right))
      app.default_mode = modes[i].second;
  }
  prefs::help(frame, i18n::t("Used when opening PDFs. An explicit launch or control mode takes precedence for the session."), t);

  prefs::row_label(frame, i18n::t("Default page display"), t);
  static constexpr std::array<std::pair<std::string_view, canvas::PageLayout>, 3> layouts = {{
      {"Continuous scrolling", canvas::PageLayout::Continuous},
      {"Single page", canvas::PageLayout::Single},
      {"Two-page view", canvas::PageLayout::TwoUp}}};
  for (std::size_t i = 0; i < layouts.size(); ++i) {
    if (i) ImGui::SameLine();
    if (prefs::radio(frame, i18n::t(layouts[i].first), app.view_defaults.layout == layouts[i].second, right))
      app.view_defaults.layout = layouts[i].second;
  }

  prefs::row_label(frame, i18n::t("Default zoom"), t);
  canvas::ViewDefaults& view = app.view_defaults;
  // Read before the buttons below can write view.fit, so Custom is drawn in the state the row
  // started with.
  const bool custom = view.fit == canvas::Fit::None;
  // A fit to height has no button of its own and shows as this one. The stored value stays Height
  // until the button is clicked, which makes it Width.
  if (prefs::radio(frame, i18n::t("Fit to width"), view.fit == canvas::Fit::Width || view.fit == canvas::Fit::Height, right))
    view.fit = canvas::Fit::Width;
  ImGui::SameLine();
  if (prefs::radio(frame, i18n::t("Zoom to page level"), view.fit == canvas::Fit::Page, right))
    view.fit = canvas::Fit::Page;
  ImGui::SameLine();
  // Only the fit changes here; view.zoom keeps its value and becomes the custom zoom.
  if (prefs::radio(frame, i18n::t("Custom"), custom, right)) view.fit = canvas::Fit::None;
  ImGui::SameLine();
  double percent = std::clamp(percent_of(view.zoom), 8, 6400);
  // The field is 90 wide and can't wrap by itself. With the cursor at x 600 and the right edge at
  // 650, 690 is too far, so it moves to a new line, indented by the label column to line up with
  // the other controls.
  if (ImGui::GetCursorScreenPos().x + 90 > right) {
    ImGui::NewLine();
    ImGui::SetCursorPosX(ImGui::GetCursorPosX() + prefs::label_column);
  }
  const dialogs::Typed typed =
      dialogs::number_field(frame, "Custom zoom", percent, 8, 6400, "%.0f%%", 90);
  const bool zoom_changed = static_cast<bool>(typed);
  dialogs::refusal_line(frame, typed.refusal);
  // Typing a zoom also selects Custom, because a fit left in place would still be the chosen
  // default. Typing 125 stores 1.25 and Fit::None.
  if (zoom_changed) {
    view.zoom = static_cast<float>(percent) / 100.0f;
    view.fit = canvas::Fit::None;
  }
  prefs::help(frame, i18n::t("Used when a PDF doesn't ask for a layout or zoom. Continuous scrolling never snaps between pages."), t);
  // The checkbox takes a C string; the temporary std::string holding the translation lives until
  // the call has returned.
  w::widgets::checkbox(frame, std::string(i18n::t("Reopen the files that were open when Folvex last closed")).c_str(),
                       app.reopen_last_session);

  prefs::row_label(frame, i18n::t("Mouse wheel scroll speed"), t);
  static constexpr std::array<std::pair<std::string_view, ScrollSpeed>, 3> speeds = {{
      {"Slow", ScrollSpeed::Slow}, {"Normal", ScrollSpeed::Normal}, {"Fast", ScrollSpeed::Fast}}};
  for (std::size_t i = 0; i < speeds.size(); ++i) {
    if (i) ImGui::SameLine();
    // The context goes with the lookup so that short words such as Normal can be translated for
    // scroll speed in particular.
    if (prefs::radio(frame, i18n::tr_ctx("scroll speed", speeds[i].first), app.scroll_speed == speeds[i].second, right))
      app.scroll_speed = speeds[i].second;
  }
  space(8);
}

// A check box whose toolkit label is the translated text.
void check(w::Frame& frame, std::string_view english, bool& value) {
  w::widgets::checkbox(frame, std::string(i18n::t(english)).c_str(), value);
}

void javascript_section(w::Frame& frame, FolvexApp& app, const theme::Tokens& t) {
  prefs::heading(frame, i18n::t("JavaScript"), t);
  constexpr float margin = 10;
  const float wide = right_edge() - ImGui::GetCursorScreenPos().x;
  ImDrawList* draw = ImGui::GetWindowDrawList();
  // The panel behind the text needs the text's height, which is known only once it is laid out.
  // The content is therefore drawn first into channel 1 and the background later into channel 0,
  // and merging puts channel 0 underneath. Split and merge must stay paired, so nothing may return
  // in between.
  draw->ChannelsSplit(2);
  draw->ChannelsSetCurrent(1);
  const ImVec2 start = ImGui::GetCursorScreenPos();
  ImGui::BeginGroup();
  // ImGui adds the item spacing after each item, so the spacer is shorter by that much. With a
  // spacing of 4, a spacer of 6 gives the full margin of 10.
  ImGui::Dummy(ImVec2(wide, margin - ImGui::GetStyle().ItemSpacing.y));
  ImGui::Indent(margin);
  // The session stores the opposite sense, so the box edits an inverted local copy that is written
  // back only on a change.
  bool enabled = !app.session.javascript_off;
  if (w::widgets::checkbox(frame, std::string(i18n::t("Enable JavaScript")).c_str(), enabled))
    app.session.javascript_off = !enabled;
  label(frame,
        i18n::t("Scripts run in a sandbox without file or network access. A script that asks to open a web page "
                "needs your permission first. With JavaScript off, the standard format, validate and "
                "calculate functions still work."),
        theme::small_font, t.text_secondary, start.x + wide - margin);
  ImGui::Unindent(margin);
  ImGui::Dummy(ImVec2(wide, margin - ImGui::GetStyle().ItemSpacing.y));
  ImGui::EndGroup();
  draw->ChannelsSetCurrent(0);
  // Right after EndGroup the last item is the whole group, so its lower edge includes the bottom
  // spacer. Another item placed before this line would change the result.
  const ImVec2 end = ImGui::GetItemRectMax();
  draw->AddRectFilled(start, ImVec2(start.x + wide, end.y), home::draw::col(t.canvas), 6);
  draw->ChannelsMerge();
  space(10);
}

}  // namespace

int auto_percent(float native_pixels_per_point, float text_factor) {
  const float native = std::isnormal(native_pixels_per_point) && native_pixels_per_point > 0 ? native_pixels_per_point : 1.0f;
  const float factor = std::isfinite(text_factor) && text_factor >= 0.5f && text_factor <= 3.0f ? text_factor : 1.0f;
  return percent_of(static_cast<double>(native) * factor);
}

int scale_percent(float factor) { return percent_of(factor); }

// Draws the sections from top to bottom and returns true in the frame OK is clicked. The controls
// have already written to app by then, so the result only reports the click and carries no values
// to apply.
bool preferences_body(w::Frame& frame, FolvexApp& app, const theme::Tokens& t) {
  label(frame, i18n::t("Preferences"), theme::semibold(17), t.text);
  space(6);
  language_row(frame, app, t);
  size_row(frame, app, t);
  prefs::heading(frame, i18n::t("Appearance"), t);
  appearance::preferences_section(frame, app, t);
  space(8);
  documents_section(frame, app, t);

  prefs::heading(frame, i18n::t("Identity"), t);
  prefs::row_label(frame, i18n::t("Name on new comments"), t);
  // Edits the author in place; the limit counts code points, not bytes, so accented letters don't
  // shorten the name allowed.
  prefs::limited_field(frame, "Name on new comments", app.comment_prefs.author, max_author_chars, 220);
  space(8);

  prefs::heading(frame, i18n::t("Fill & Sign"), t);
  check(frame, "Flatten Fill & Sign when saving", app.flatten_fill_sign);
  prefs::help(frame, i18n::t("Text, marks and signatures become part of the page. Other comments stay editable."), t);
  space(8);

  prefs::heading(frame, i18n::t("Date format"), t);
  date_rows(frame, app, t);
  space(8);

  javascript_section(frame, app, t);
  return widgets::pill_button(frame, i18n::t("OK"), true).clicked;
}

}  // namespace folvex_ui::js_ui
