// The "Shared Field Properties" dialog's contents: a row per shared property, each with the box
// that ticks it for change, its editor (live only while ticked) and "Mixed" where the selected
// fields disagree. Everything is written into the draft; OK's edits are made by the caller.
#include <imgui.h>

#include <array>
#include <string>
#include <string_view>

#include "files/page_dialog_controls.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/bulk_fields/bulk_fields.h"
#include "folvex/ui/comments/swatches.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/panels/field.h"
#include "home/home_draw.h"
#include "preferences/pref_controls.h"

namespace folvex_ui::bulk_fields {

namespace {

namespace w = folvex_platform::window;
namespace author = folvex_forms::author;
using w::Frame;

constexpr float content_width = 600, text_width = 280, choice_width = 200;
constexpr float number_width = 120;
constexpr double max_font_size = 100, max_limit = 1000000;

// One grid row: the tick box, the editor (drawn by `edit` while the row is ticked) and "Mixed".
template <class T, class Edit>
void row(Frame& frame, std::string_view label, Change<T>& change, Edit edit) {
  const std::string text(i18n::t(label));
  // Scopes the ImGui ids to this row: Border Color and Fill Color both draw a "No color" box, and
  // the two must not share an id.
  ImGui::PushID(text.c_str());
  ImGui::TableNextRow();
  ImGui::TableSetColumnIndex(0);
  w::widgets::checkbox(frame, text.c_str(), change.on);
  ImGui::TableSetColumnIndex(1);
  // The box was drawn first, so ticking it enables the editor in the same frame. The editor is
  // still drawn while disabled, which lets the user see the current value before deciding to
  // change it.
  ImGui::BeginDisabled(!change.on);
  edit(change.value);
  ImGui::EndDisabled();
  ImGui::TableSetColumnIndex(2);
  if (change.mixed) ImGui::TextUnformatted(std::string(i18n::t("Mixed")).c_str());
  ImGui::PopID();
}

// A closed choice showing `shown` with the entries' texts; the chosen entry's index, if any.
template <std::size_t N>
std::optional<std::size_t> choice(Frame& frame, std::string_view label, const std::string& shown,
                                  const std::array<std::string_view, N>& entries,
                                  std::size_t current, bool translated = true) {
  // Stays empty while the list is closed or nothing is picked, so callers write a value only on a
  // real choice.
  std::optional<std::size_t> chosen;
  if (prefs::begin_choice(frame, label, shown, choice_width)) {
    for (std::size_t i = 0; i < N; ++i) {
      // Font names are passed with translated set to false and appear as they are.
      const std::string entry(translated ? i18n::t(entries[i]) : entries[i]);
      // The loop doesn't stop at a pick, because the remaining entries still have to be drawn in
      // this frame.
      if (prefs::choice_entry(frame, entry, i == current)) chosen = i;
    }
    // Called only when begin_choice returned true; the two form a pair.
    prefs::end_choice();
  }
  return chosen;
}

void bool_row(Frame& frame, std::string_view label, Change<bool>& change) {
  row(frame, label, change, [&](bool& v) {
    const std::string shown(i18n::t(v ? "Yes" : "No"));
    constexpr std::array<std::string_view, 2> yes_no{"Yes", "No"};
    // The answer is an index into yes_no, not a bool: picking "No" gives 1, and 1 == 0 makes v
    // false.
    if (const auto c = choice(frame, label, shown, yes_no, v ? 0 : 1)) v = *c == 0;
  });
}

// "No color" and the swatches for a colour that may be absent.
void color(Frame& frame, std::optional<Rgb>& value) {
  // The tick box shows the absence of a value, so it works on a local copy. Unticking it has to
  // put some colour in the optional and starts from black; a swatch picked afterwards replaces
  // that.
  bool none = !value;
  if (w::widgets::checkbox(frame, std::string(i18n::t("No color")).c_str(), none))
    value = none ? std::nullopt : std::optional<Rgb>(Rgb{0, 0, 0});
  if (const auto picked = comments::swatch_grid(frame, value)) value = *picked;
}

// The names must stand in the order of the enum's values from 0, since the index is cast straight
// to the enum. A value beyond the names shows the first name but is kept until the user picks an
// entry.
template <std::size_t N>
void enum_row(Frame& frame, std::string_view label, auto& change,
              const std::array<std::string_view, N>& names) {
  row(frame, label, change, [&](auto& v) {
    const auto i = static_cast<std::size_t>(v);
    const std::string shown(i18n::t(names[i < N ? i : 0]));
    if (const auto c = choice(frame, label, shown, names, i))
      v = static_cast<std::remove_reference_t<decltype(v)>>(*c);
  });
}

void general_rows(Frame& frame, Draft& d) {
  row(frame, "Tooltip:", d.tooltip, [&](std::string& v) {
    ImGui::SetNextItemWidth(text_width);
    panels::labelled_field(frame, "##tooltip", i18n::t("Tooltip"), v);
  });
  bool_row(frame, "Read Only", d.read_only);
  bool_row(frame, "Required", d.required);
  bool_row(frame, "Locked", d.locked);
}

void appearance_rows(Frame& frame, Draft& d) {
  // has_text is wider than all_text: a text field selected with a push button gets the font rows,
  // though the Options tab is not offered for that pair.
  if (d.has_text) {
    row(frame, "Font Size:", d.font_size, [&](double& v) {
      dialogs::number_field(frame, i18n::t("Font Size"), v, 0, max_font_size, "%.2f pt",
                            number_width);
    });
    row(frame, "Font:", d.font, [&](author::FieldFont& v) {
      constexpr std::array<std::string_view, 3> fonts{"Helvetica", "Times Roman", "Courier"};
      const auto i = static_cast<std::size_t>(v);
      // While the row is unticked it shows font_label, which may read "Mixed" or "Custom font".
      // Once ticked it shows the font that OK would write, since from then on the value counts and
      // not what the fields have.
      const std::string shown(d.font.on ? fonts[i < 3 ? i : 0] : i18n::t(d.font_label));
      if (const auto c = choice(frame, "Font:", shown, fonts, i, false))
        v = static_cast<author::FieldFont>(*c);
    });
    row(frame, "Text Color:", d.text_color, [&](Rgb& v) {
      if (const auto picked = comments::swatch_grid(frame, v)) v = *picked;
    });
  }
  row(frame, "Border Color:", d.border_color, [&](std::optional<Rgb>& v) { color(frame, v); });
  row(frame, "Fill Color:", d.fill_color, [&](std::optional<Rgb>& v) { color(frame, v); });
  row(frame, "Line Thickness:", d.border_width, [&](double& v) {
    dialogs::number_field(frame, i18n::t("Line Thickness"), v, 0, author::max_border_width,
                          "%.2f pt", number_width);
  });
  enum_row(frame, "Line Style:", d.border_style,
           std::array<std::string_view, 5>{"Solid", "Dashed", "Beveled", "Inset", "Underline"});
}

void options_rows(Frame& frame, Draft& d) {
  if (d.all_text || d.all_choice)
    row(frame, "Alignment:", d.alignment, [&](std::int64_t& v) {
      constexpr std::array<std::string_view, 3> sides{"Left", "Center", "Right"};
      // Values other than 1 and 2 appear as Left, which also keeps the index inside the three
      // names. The stored value changes only when an entry is chosen.
      const std::size_t i = v == 2 ? 2 : v == 1 ? 1 : 0;
      if (const auto c = choice(frame, "Alignment:", std::string(i18n::t(sides[i])), sides, i))
        v = static_cast<std::int64_t>(*c);
    });
  if (d.all_text) {
    bool_row(frame, "Multi-line", d.multiline);
    row(frame, "Character limit:", d.char_limit, [&](std::uint64_t& v) {
      // The number field works on a std::size_t, so the 64-bit value passes through a local and is
      // written back.
      std::size_t n = static_cast<std::size_t>(v);
      dialogs::whole_field(frame, i18n::t("Character limit"), n, 0,
                           static_cast<std::size_t>(max_limit), number_width);
      v = n;
    });
  }
  if (d.all_check)
    row(frame, "Button Style:", d.check_style, [&](author::CheckStyle& v) {
      constexpr std::array<std::string_view, 6> styles{"Check",  "Circle", "Cross",
                                                       "Diamond", "Square", "Star"};
      const auto i = static_cast<std::size_t>(v.value);
      if (const auto c = choice(frame, "Button Style:", std::string(i18n::t(styles[i < 6 ? i : 0])),
                                styles, i))
        v.value = static_cast<author::CheckStyle::Value>(*c);
    });
  // These values already match their labels: add_flag has turned the inverted ones round, so Yes
  // and No can be shown directly. The label also serves as the row's id and must be unique within
  // the tab.
  for (FlagRow& flag : d.flags) bool_row(frame, flag.label, flag.change);
}

void hint(Frame& frame, const theme::Tokens& t, std::string_view english) {
  home::draw::space(8);
  home::draw::label(frame, i18n::t(english), theme::body_font, t.text_secondary);
}

}  // namespace

// The editors write straight into the draft as they are used; the result only reports which button
// was pressed. Cancel therefore has to discard the whole draft, which the caller does.
BodyResult body(Frame& frame, Draft& d, const theme::Tokens& t) {
  BodyResult out;
  // An item of no height that holds the contents at their full width, whichever tab is open.
  ImGui::Dummy(ImVec2(content_width, 0));
  home::draw::label(frame, i18n::t("Shared Field Properties"), theme::semibold(18), t.text);
  home::draw::label(frame,
                    i18n::fmt(i18n::t("{n} fields selected"), {{"n", std::to_string(d.names.size())}}),
                    theme::body_font, t.text);
  home::draw::label(frame,
                    i18n::t("Only checked properties will change. Mixed means the selected fields "
                            "have different values."),
                    theme::body_font, t.text_secondary);
  home::draw::space(8);
  // The option rows need fields of one family. A text field with a check box sets none of the
  // three, so only General and Appearance are drawn.
  const bool options = d.all_text || d.all_choice || d.all_check;
  constexpr std::array<std::string_view, 3> tabs{"General", "Appearance", "Options"};
  // The tab index lives in the draft between frames. Without this, an index of 2 with no Options
  // tab would leave an empty grid and no tab marked as current.
  if (d.tab == 2 && !options) d.tab = 0;
  for (std::uint8_t i = 0; i < (options ? 3 : 2); ++i) {
    if (i) ImGui::SameLine(0, 4);
    if (widgets::mode_tab(frame, i18n::t(tabs[i]), d.tab == i).clicked) d.tab = i;
  }
  ImGui::Separator();
  {
    // Pushed before the table and popped after it whether or not BeginTable succeeds, so the style
    // stack stays balanced; EndTable belongs only to a table that was begun.
    ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(8, 5));
    if (ImGui::BeginTable("shared-grid", 3)) {
      ImGui::TableSetupColumn("tick", ImGuiTableColumnFlags_WidthFixed);
      ImGui::TableSetupColumn("editor", ImGuiTableColumnFlags_WidthStretch);
      ImGui::TableSetupColumn("mixed", ImGuiTableColumnFlags_WidthFixed);
      switch (d.tab) {
        case 1: appearance_rows(frame, d); break;
        case 2: options_rows(frame, d); break;
        default: general_rows(frame, d); break;
      }
      ImGui::EndTable();
    }
    ImGui::PopStyleVar();
    if (d.tab == 0) hint(frame, t, "To change locked fields, also set Locked to No.");
    if (d.tab == 1 && d.has_text) hint(frame, t, "Font size 0 uses automatic sizing.");
    if (d.tab == 2 && d.all_text)
      hint(frame, t, "Character limit 0 means no limit. A comb of characters needs a limit.");
  }
  // Set by a refused OK. It stays visible while the user corrects the rows, until another refusal
  // replaces it or the draft is closed.
  if (d.error) {
    home::draw::space(8);
    home::draw::label(frame, i18n::t(*d.error), theme::body_font, t.text);
  }
  ImGui::Separator();
  if (widgets::pill_button(frame, i18n::t("OK"), true).clicked) out.ok = true;
  ImGui::SameLine(0, 8);
  if (widgets::pill_button(frame, i18n::t("Cancel"), false).clicked) out.cancel = true;
  return out;
}

}  // namespace folvex_ui::bulk_fields
