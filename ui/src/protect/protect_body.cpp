// The Encrypt dialog's body: the two radio rows, the two masked fields with the strength line,
// the advanced grid, the problem line, the note and the Apply and Cancel buttons.
#include <imgui.h>
#include <imgui_internal.h>
#include <imgui_stdlib.h>

#include <array>
#include <string>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/protect/protect.h"
#include "home/home_draw.h"
#include "preferences/pref_controls.h"

namespace folvex_ui::protect {

namespace {

namespace w = folvex_platform::window;
using home::draw::label;
using home::draw::space;

constexpr float field_width = 290;
constexpr float list_width = 300;

// Indexed by the compatibility value, so the order is fixed. The tests for a level below 2
// elsewhere rely on the two RC4 entries coming first.
constexpr std::array<std::string_view, 4> compatibility_texts = {
    "PDF 1.2 and later (40-bit RC4)", "PDF 1.4 and later (128-bit RC4)", "PDF 1.6 and later (128-bit AES)",
    "PDF 1.7 extension level 8 and later (256-bit AES)"};
constexpr std::array<std::string_view, 3> printing_texts = {"None", "Low Resolution (150 dpi)",
                                                            "High Resolution"};
constexpr std::array<std::string_view, 5> changes_texts = {
    "None", "Inserting, deleting, and rotating pages",
    "Filling in form fields and signing existing signature fields",
    "Commenting, filling in form fields, and signing existing signature fields",
    "Any except extracting pages"};

// Lets a click asked for through the accessibility tree count like a mouse click. No request, or
// one for another action, gives false.
bool pw_clicked_by_request(w::Frame &frame, w::WidgetId id) {
  auto request = frame.take_access_request(id);
  return request && request->action == w::AccessAction::Click;
}

// A framed masked field under its label, announced with the label.
void password_field(w::Frame &frame, const theme::Tokens &t, std::string_view english,
                    const char *id, std::string &text) {
  const std::string_view shown = i18n::t(english);
  label(frame, shown, theme::body_font, t.text);
  ImGui::SetNextItemWidth(field_width);
  // The "##" keeps the id out of sight and apart from the translated label, so the field stays the
  // same ImGui item in every language.
  ImGui::InputText((std::string("##") + id).c_str(), &text, ImGuiInputTextFlags_Password);
  // Records whichever item ImGui drew last, so nothing may be drawn between the input and this
  // call.
  w::WidgetNode &node = w::widgets::record_last_item(frame, w::Role::PasswordInput, shown);
  node.actions = w::action_bit(w::AccessAction::Focus) | w::action_bit(w::AccessAction::SetValue);
  // A requested value replaces the whole string directly, without passing through the input's
  // keystrokes.
  if (auto request = frame.take_access_request(node.id);
      request && request->action == w::AccessAction::SetValue)
    text = request->text;
}

// A choice list of the grid whose entries stand for 0, 1, … in the order given; `order` lists the
// values top to bottom. An entry `offered` refuses is greyed and can't be chosen.
template <std::size_t N, class Offered>
void choice(w::Frame &frame, std::string_view row, const std::array<std::string_view, N> &texts,
            std::span<const std::uint8_t> order, std::uint8_t &value, Offered offered) {
  ImGui::SetNextItemWidth(list_width);
  // A value past the end shows the last text; the stored value itself isn't changed by this.
  const std::string shown(i18n::t(texts[std::min<std::size_t>(value, N - 1)]));
  if (!prefs::begin_choice(frame, i18n::t(row), shown, list_width))
    return;
  for (const std::uint8_t v : order) {
    // Entries with no text are skipped, so the order list can't index past the array.
    if (v >= N)
      continue;
    // The answer is used twice: to grey the entry, and again beside the click, so a refused value
    // isn't stored whatever the entry reports.
    const bool can = offered(v);
    ImGui::BeginDisabled(!can);
    if (prefs::choice_entry(frame, i18n::t(texts[v]), v == value) && can)
      value = v;
    ImGui::EndDisabled();
  }
  prefs::end_choice();
}

bool any_value(std::uint8_t) { return true; }

// Opens a new row and leaves the cursor in the second column, so the control drawn next lands
// beside its label. An empty text leaves the first cell blank, as for the check boxes.
void grid_label(w::Frame &frame, const theme::Tokens &t, std::string_view english) {
  ImGui::TableNextRow();
  ImGui::TableNextColumn();
  ImGui::AlignTextToFramePadding();
  if (!english.empty())
    label(frame, i18n::t(english), theme::body_font, t.text);
  ImGui::TableNextColumn();
}

// Edits the draft's protection in place. Controls come first and the corrections for the chosen
// level last, so a level picked in this frame is already applied to the rights when the function
// returns.
void advanced_grid(w::Frame &frame, const theme::Tokens &t, ProtectDraft &d) {
  folvex_engine::Protection &p = d.protection;
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6, 4)); // 12 between columns, 8 rows
  // The check boxes' long labels may run past the cell; the dialog has the room.
  if (ImGui::BeginTable("protect-advanced", 2, ImGuiTableFlags_NoClip)) {
    // The label column takes the width of its content, and the controls share out what is left.
    ImGui::TableSetupColumn("label", ImGuiTableColumnFlags_WidthFixed);
    ImGui::TableSetupColumn("control", ImGuiTableColumnFlags_WidthStretch);
    grid_label(frame, t, "Compatibility");
    // These are values, not positions: the list runs from the newest level down while the stored
    // numbers rise with the level.
    static constexpr std::uint8_t newest_first[] = {3, 2, 1, 0};
    choice(frame, "Compatibility", compatibility_texts, newest_first, p.compatibility, any_value);
    grid_label(frame, t, "Encrypt");
    if (radio(frame, t, p.encrypt_metadata, "All document contents"))
      p.encrypt_metadata = true;
    // Greyed for levels 0 and 1. If metadata was left out at level 3 and the level then drops to
    // 1, the line after the table turns its encryption back on.
    ImGui::BeginDisabled(p.compatibility < 2);
    if (radio(frame, t, !p.encrypt_metadata, "All document contents except metadata"))
      p.encrypt_metadata = false;
    ImGui::EndDisabled();
    // The rights are shown only when the password guards editing. While it guards opening, these
    // controls aren't drawn and so don't change the stored rights.
    if (!d.require_open_password) {
      static constexpr std::uint8_t in_order[] = {0, 1, 2, 3, 4};
      // The printing choices the level can't write are left out, and the Changes choices it
      // can't tell apart greyed.
      std::array<std::uint8_t, 3> printing_order{};
      // Offered values are packed at the front and counted. If only 0 and 2 were offered, the
      // array would start 0, 2 and the span would cover two entries, hiding the unused third.
      std::size_t printing_count = 0;
      for (std::uint8_t v = 0; v < printing_texts.size(); ++v)
        if (printing_offered(p.compatibility, v))
          printing_order[printing_count++] = v;
      grid_label(frame, t, "Printing allowed");
      choice(frame, "Printing allowed", printing_texts,
             std::span<const std::uint8_t>(printing_order.data(), printing_count), p.printing,
             any_value);
      grid_label(frame, t, "Changes allowed");
      // Refused entries stay visible here but greyed, unlike the printing list, which was filtered
      // beforehand and so takes any_value.
      choice(frame, "Changes allowed", changes_texts, in_order, p.changes_allowed,
             [&](std::uint8_t v) { return changes_offered(p.compatibility, v); });
      grid_label(frame, t, "");
      w::widgets::checkbox(frame,
                           std::string(i18n::t("Enable copying of text, images, and other content"))
                               .c_str(),
                           p.allow_copy);
      // Copying includes text access, and 40-bit RC4 has no separate right for it.
      if (accessibility_follows_copy(p))
        p.allow_accessibility = p.allow_copy;
      ImGui::BeginDisabled(accessibility_follows_copy(p));
      // The box works on a copy, written back only when the right is independent of copying.
      // Otherwise the right keeps the value just taken from allow_copy, and the greyed box shows
      // it.
      bool accessibility = p.allow_accessibility;
      w::widgets::checkbox(frame,
                           std::string(i18n::t("Enable text access for screen reader devices for "
                                               "the visually impaired"))
                               .c_str(),
                           accessibility);
      ImGui::EndDisabled();
      if (!accessibility_follows_copy(p))
        p.allow_accessibility = accessibility;
    }
    // Belongs inside the if: ImGui wants EndTable only after a BeginTable that returned true. The
    // style pop below is outside because its push always happens.
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
  // The RC4 handlers always encrypt the metadata; each level writes only the rights it has.
  if (p.compatibility < 2)
    p.encrypt_metadata = true;
  // Comes after all the controls, since any of them may have changed the level or a right in this
  // frame.
  fit_to_level(p);
}

} // namespace

// Draws one row and reports a click, but changes no state: the caller sets its own value, so a
// pair of rows can share one bool.
bool radio(w::Frame &frame, const theme::Tokens &t, bool selected, std::string_view english) {
  const std::string_view text = i18n::t(english);
  // Every row's button is named "##radio", so the English text tells them apart. It also keeps the
  // id steady when the language changes; two rows with the same text in one scope would clash.
  ImGui::PushID(english.data(), english.data() + english.size());
  // Read before the button, which moves the cursor on; all the drawing below is placed from this
  // corner.
  const ImVec2 at = ImGui::GetCursorScreenPos();
  bool clicked = ImGui::InvisibleButton("##radio", ImVec2(220, 26));
  const bool enabled = !(ImGui::GetItemFlags() & ImGuiItemFlags_Disabled);
  w::WidgetNode &node = w::widgets::record_last_item(frame, w::Role::CheckBox, text);
  node.actions = w::action_bit(w::AccessAction::Click) | w::action_bit(w::AccessAction::Focus);
  // ImGui blocks the mouse on a disabled row, but a request doesn't go through ImGui, so enabled
  // is tested here. The request comes first in the expression so that a mouse click in the same
  // frame doesn't leave it untaken.
  clicked = (enabled && pw_clicked_by_request(frame, node.id)) || clicked;
  node.states.selected = selected;
  node.states.toggled = selected;
  node.states.clicked = clicked;
  ImDrawList *draw = ImGui::GetWindowDrawList();
  const float alpha = ImGui::GetStyle().Alpha * (enabled ? 1.0f : ImGui::GetStyle().DisabledAlpha);
  // Colours given straight to the draw list bypass the style's alpha, so it is multiplied in here,
  // after scaling the channels from 0-255 to 0-1.
  auto faded = [alpha](theme::Color c) {
    return ImGui::ColorConvertFloat4ToU32(ImVec4(c.r / 255.f, c.g / 255.f, c.b / 255.f,
                                                 c.a / 255.f * alpha));
  };
  // Halfway down the 26 pixel row, and far enough in for the radius 8 disc to stay inside the left
  // edge.
  const ImVec2 centre(at.x + 9, at.y + 13);
  if (selected) {
    draw->AddCircleFilled(centre, 8, faded(t.accent));
    draw->AddCircleFilled(centre, 3, faded(theme::Color{255, 255, 255, 255}));
  } else {
    draw->AddCircle(centre, 7.5f, faded(t.text_secondary), 0, 1.5f);
  }
  ImFont *font = theme::font(theme::FontId{theme::Family::Proportional, 14});
  const float size = 14;
  const ImVec2 extent = font->CalcTextSizeA(size, FLT_MAX, 0, text.data(), text.data() + text.size());
  // Centres the text by its measured height: 14 pixels high gives (26 - 14) / 2 = 6 pixels above
  // it.
  draw->AddText(font, size, ImVec2(at.x + 26, at.y + (26 - extent.y) / 2), faded(t.text),
                text.data(), text.data() + text.size());
  ImGui::PopID();
  return clicked;
}

// Runs once a frame and writes input straight into the draft, so cancelling undoes nothing here;
// the caller learns the outcome from the flags.
BodyFlags body(w::Frame &frame, ProtectDraft &d, const theme::Tokens &t) {
  BodyFlags flags;
  label(frame, i18n::t("Protect Using Password"), theme::semibold(18), t.text);
  space(4);
  ImGui::Separator();
  space(6);
  label(frame, i18n::t("Requires user to enter a password for:"), theme::body_font, t.text);
  space(4);
  if (radio(frame, t, d.require_open_password, "Viewing"))
    d.require_open_password = true;
  if (radio(frame, t, !d.require_open_password, "Editing"))
    d.require_open_password = false;
  space(10);
  password_field(frame, t, "Type Password", "protect-pw", d.password);
  if (!d.password.empty()) {
    const Strength s = strength(d.password);
    label(frame, i18n::fmt(i18n::t("Strength: {s}"), {{"s", std::string(i18n::t(strength_word(s)))}}),
          theme::medium(11.5f), strength_colour(s));
  }
  space(6);
  password_field(frame, t, "Re-type Password", "protect-pw2", d.confirm);
  space(6);
  {
    const std::string text = i18n::fmt(i18n::t("Advanced Options {chevron}"),
                                        {{"chevron", d.advanced_open ? "\u2303" : "\u2304"}});
    ImGui::PushFont(theme::font(theme::semibold(13)));
    // Frameless: text alone, the chevron saying whether the options show.
    ImGui::PushStyleVar(ImGuiStyleVar_FrameBorderSize, 0);
    ImGui::PushStyleColor(ImGuiCol_Button, 0);
    // Only the part from "###" on makes the id, so the button stays the same item when the chevron
    // or the translation changes.
    bool clicked = ImGui::Button((text + "###advanced").c_str());
    ImGui::PopStyleColor();
    ImGui::PopStyleVar();
    ImGui::PopFont();
    w::WidgetNode &node = w::widgets::record_last_item(frame, w::Role::Button, text);
    node.actions = w::action_bit(w::AccessAction::Click);
    // The request is checked first, so a mouse click can't short-circuit past it. The toggle below
    // runs before the grid is drawn, so the options open in the same frame.
    clicked = pw_clicked_by_request(frame, node.id) || clicked;
    node.states.clicked = clicked;
    if (clicked)
      d.advanced_open = !d.advanced_open;
  }
  if (d.advanced_open)
    advanced_grid(frame, t, d);
  space(8);
  // Asked after the fields and the grid, so it judges this frame's input. The one answer drives
  // the message, the greying and the final check on Apply.
  const std::optional<std::string_view> problem = d.problem();
  // With both fields empty the message is held back, so an untouched dialog doesn't open with a
  // complaint; Apply is greyed by the problem all the same.
  if (problem && (!d.password.empty() || !d.confirm.empty()))
    label(frame, i18n::t(*problem), theme::FontId{theme::Family::Proportional, 12},
          t.text_secondary, ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x);
  label(frame,
        i18n::t(d.require_open_password
                    ? "Anyone opening the document will need this password. It's applied when "
                      "you save."
                    : "The document opens without a password; this password is needed to change "
                      "the restrictions. It's applied when you save."),
        theme::FontId{theme::Family::Proportional, 11.5f}, t.text_muted,
        ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x);
  space(12);
  ImGui::BeginDisabled(problem.has_value());
  const bool apply = widgets::pill_button(frame, i18n::t("Apply"), true).clicked && !problem;
  ImGui::EndDisabled();
  ImGui::SameLine(0, 8);
  const bool cancel = widgets::pill_button(frame, i18n::t("Cancel"), false).clicked;
  flags.confirmed = apply;
  // Both buttons close the dialog; closed without confirmed means it was cancelled.
  flags.closed = apply || cancel;
  return flags;
}

} // namespace folvex_ui::protect
