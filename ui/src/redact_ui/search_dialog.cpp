// The Find text and redact dialog: what to look for, and the count of the last search. "Mark
// all" searches and leaves the dialog open for another search; only Cancel closes it.
#include <imgui.h>
#include <imgui_stdlib.h>

#include <fmt/format.h>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/files/word_list.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/widgets.h"
#include "folvex/ui/redact_ui/redact_dialogs.h"
#include "files/page_dialog_controls.h"
#include "home/home_draw.h"
#include "marks_ui/marks_parts.h"
#include "preferences/pref_controls.h"

namespace folvex_ui::redact_ui {

namespace w = folvex_platform::window;

namespace {

namespace pat = folvex_redact::patterns;
using Mode = RedactSearchDraft::Mode;

// The index is the stored pattern value, which redact_search casts to PatternKind, so the order
// here must match that enum. A new entry also needs the limit of 4 raised, both in search_body and
// in redact_search. The names are translation keys.
constexpr std::string_view pattern_names[] = {"Phone Numbers", "Email Addresses", "Credit Cards",
                                              "Social Security Numbers", "Dates"};

// The one-line field with its hint; true when Enter was pressed in it.
bool phrase_field(w::Frame &frame, std::string &text) {
  // ImGui wants a zero-terminated hint, so the translation is held in a string.
  const std::string hint(i18n::t("Text to find"));
  ImGui::SetNextItemWidth(380);
  // With this flag the call returns true on Enter only, not on each edit; typed text still reaches
  // the string.
  const bool enter = ImGui::InputTextWithHint("##find-text", hint.c_str(), &text,
                                              ImGuiInputTextFlags_EnterReturnsTrue);
  // Describes the item drawn last, so no other widget may come between the field and this call.
  w::WidgetNode &node = w::widgets::record_last_item(frame, w::Role::TextInput, hint);
  node.actions = w::action_bit(w::AccessAction::Focus) | w::action_bit(w::AccessAction::SetValue);
  // Text set through accessibility lands in the same string as typed text. The node's text is
  // filled in afterwards, so it reports the new value in the same frame.
  if (auto request = frame.take_access_request(node.id, w::AccessAction::SetValue))
    text = request->text;
  node.text = text;
  return enter;
}

} // namespace

SearchPressed search_body(FolvexApp &app, w::Frame &frame, const theme::Tokens &t) {
  home::draw::label(frame, i18n::t("Find text and redact"), theme::semibold(18), t.text);
  home::draw::space(8);
  RedactSearchDraft &d = app.drafts.redact_search;
  SearchPressed pressed;
  // The radios work on a plain int, which is cast back to Mode after the last of them. Their
  // values 0, 1 and 2 must therefore match the enumerators.
  int mode = static_cast<int>(d.mode);
  dialogs::radio(frame, i18n::t("Single word or phrase"), mode, 0);
  ImGui::BeginDisabled(mode != 0);
  // The field is called first on purpose: with the mode test in front, && would skip the call and
  // the field would vanish in the other modes. The import button below follows the same order.
  pressed.confirmed = phrase_field(frame, d.text) && mode == 0;
  ImGui::EndDisabled();
  home::draw::space(6);
  dialogs::radio(frame, i18n::t("Multiple words or phrases"), mode, 1);
  ImGui::BeginDisabled(mode != 1);
  // The box is four text lines high plus its padding, but at most 120.
  const float line = ImGui::GetTextLineHeight();
  marks_ui::parts::text_box(frame, "One word or phrase per line", d.word_list, 380,
                            std::min(120.0f, line * 4 + ImGui::GetStyle().FramePadding.y * 2),
                            i18n::t("One word or phrase per line"));
  pressed.import_list =
      widgets::pill_button(frame, i18n::t("Import list\u2026"), false).clicked && mode == 1;
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  // Counted with the same word_list function that the search uses, so the number shown is the
  // number of entries searched for.
  home::draw::label(frame,
                    i18n::fmt(i18n::t("{n} word(s) or phrase(s)"),
                              {{"n", fmt::format("{}", files::word_list(d.word_list).size())}}),
                    theme::body_font, t.text_muted);
  ImGui::EndDisabled();
  home::draw::space(6);
  dialogs::radio(frame, i18n::t("Patterns"), mode, 2);
  ImGui::BeginDisabled(mode != 2);
  // Keeps a stored value past the table on its last entry. The draft itself changes only when an
  // entry is picked.
  const std::size_t chosen = std::min<std::size_t>(d.pattern, 4);
  if (prefs::begin_choice(frame, i18n::t("Patterns"), std::string(i18n::t(pattern_names[chosen])),
                          240)) {
    for (std::size_t i = 0; i < std::size(pattern_names); ++i)
      if (prefs::choice_entry(frame, i18n::t(pattern_names[i]), i == chosen))
        d.pattern = static_cast<std::uint8_t>(i);
    prefs::end_choice();
  }
  ImGui::EndDisabled();
  d.mode = static_cast<Mode>(mode);
  home::draw::space(6);
  home::draw::label(frame, i18n::t("Text in images isn't found; recognise text (OCR) first."),
                    theme::small_font, t.text_muted);
  // Nothing is shown until a search has stored a count. Zero new marks with three places marked
  // earlier reads "3 match(es) already marked.", so "No matches." is kept for when both are zero.
  if (d.last_count) {
    const std::string n = fmt::format("{}", *d.last_count), m = fmt::format("{}", d.last_already);
    std::string said;
    if (*d.last_count > 0 && d.last_already > 0)
      said = i18n::fmt(i18n::t("{n} match(es) marked for redaction; {m} already marked."),
                       {{"n", n}, {"m", m}});
    else if (*d.last_count > 0)
      said = i18n::fmt(i18n::t("{n} match(es) marked for redaction."), {{"n", n}});
    else if (d.last_already > 0)
      said = i18n::fmt(i18n::t("{m} match(es) already marked."), {{"m", m}});
    else
      said = std::string(i18n::t("No matches."));
    home::draw::label(frame, said, theme::body_font, t.text_secondary);
  }
  home::draw::space(12);
  // "Mark all" searches and stays: the hub closes the dialog on Cancel only.
  const ButtonsPressed row = buttons(frame, "Mark all");
  // Enter in the phrase field counts the same as pressing the button.
  pressed.confirmed = row.confirmed || pressed.confirmed;
  pressed.cancelled = row.cancelled;
  return pressed;
}

} // namespace folvex_ui::redact_ui
