// The PDF/A dialog's body under the hub's heading: what the active document declares, the level row, the report box and
// the button row whose two actions run in this frame.
#include <imgui.h>

#include <algorithm>
#include <array>
#include <cctype>

#include "folvex/engine/session.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/dialogs/dialogs.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/theme.h"
#include "folvex/ui/look/theme_fonts.h"
#include "folvex/ui/standards_ui/pdfa.h"
#include "home/home_draw.h"
#include "preferences/pref_controls.h"

namespace folvex_ui::standards_ui {

namespace w = folvex_platform::window;
namespace draw = home::draw;

namespace {

constexpr float box_max_height = 260;
constexpr float box_min_content = 120;
constexpr float box_margin = 8;
constexpr float level_width = 140;

const folvex_engine::Document* active_record(FolvexApp& app) {
  const canvas::DocView* view = app.active();
  return view ? app.session.find(view->doc) : nullptr;
}

// The active document's declaration, read again only when its editable state moved on.
folvex_preflight::Declared declared_of(PdfaState& state, const folvex_engine::Document* doc) {
  if (!doc || !doc->editor) return {};
  const auto& read = state.declared_read;
  if (!read || read->doc != doc->id || read->state != doc->editor->state)
    state.declared_read = PdfaState::DeclaredRead{
        doc->id, doc->editor->state, folvex_preflight::declared(doc->editor->doc)};
  return state.declared_read->value;
}

void declared_lines(const folvex_preflight::Declared& declared, w::Frame& frame,
                    const theme::Tokens& t) {
  draw::label(frame,
              i18n::fmt(i18n::t("Declared conformance: {shown}"),
                        {{"shown", declared_conformance(declared)}}),
              theme::body_font, t.text);
  if (declared.output_intents.empty()) return;
  std::string list;
  for (const auto& intent : declared.output_intents)
    list += (list.empty() ? "" : ", ") + (intent.empty() ? std::string(i18n::t("(no name)")) : intent);
  draw::label(frame, i18n::fmt(i18n::t("Output intent: {list}"), {{"list", list}}),
              theme::body_font, t.text_secondary);
}

// The label and the choice list; a different level discards the report, which belongs to the
// level it was made at.
void level_row(PdfaState& state, w::Frame& frame, const theme::Tokens& t) {
  const std::uint8_t before = state.level;
  ImGui::AlignTextToFramePadding();
  draw::label(frame, i18n::t("Conformance level:"), theme::body_font, t.text);
  ImGui::SameLine();
  const std::string shown(level_name(state.level));
  if (prefs::begin_choice(frame, "Conformance level:", shown, level_width)) {
    for (std::uint8_t level = 0; level < 2; ++level)
      if (prefs::choice_entry(frame, level_name(level), state.level == level)) state.level = level;
    prefs::end_choice();
  }
  if (state.level != before) state.report.reset();
}

void report_lines(const PdfaState& state, const folvex_engine::Document* doc, w::Frame& frame,
                  const theme::Tokens& t, float right) {
  if (!state.report) {
    // A document without its object layer can't be checked; saying "Verify" there would offer
    // a check that never happens.
    const bool uncheckable = doc && !doc->editor;
    draw::label(frame,
                i18n::t(uncheckable ? "This document can't be checked: it isn't open for editing."
                                    : "Verify to see what the document needs."),
                theme::body_font, t.text_secondary, right);
    return;
  }
  if (state.report->empty()) {
    draw::label(frame,
                i18n::fmt(i18n::t("No problems found: the document conforms to {level}."),
                          {{"level", level_name(state.level)}}),
                theme::body_font, t.text, right);
    return;
  }
  for (const auto& issue : *state.report) {
    const IssueLines lines = issue_lines(issue);
    draw::label(frame, lines.message, theme::body_font, t.text, right);
    draw::label(frame, lines.clause, theme::small_font, t.text_secondary, right);
    draw::space(4);
  }
}

// The framed, scrolled box. Its height follows the content of the frame before, kept in the
// toolkit's storage of the dialog's window: the toolkit has no child that sizes itself.
void report_box(const PdfaState& state, const folvex_engine::Document* doc, w::Frame& frame,
                const theme::Tokens& t) {
  ImGuiStorage* storage = ImGui::GetStateStorage();
  const ImGuiID key = ImGui::GetID("##pdfa-report-height");
  const float content = std::max(storage->GetFloat(key, box_min_content), box_min_content);
  const float height = std::min(content + 2 * box_margin, box_max_height);
  ImGui::PushStyleColor(ImGuiCol_ChildBg, draw::col(t.hover));
  ImGui::PushStyleVar(ImGuiStyleVar_ChildRounding, 6);
  ImGui::PushStyleVar(ImGuiStyleVar_WindowPadding, ImVec2(box_margin, box_margin));
  const bool open = ImGui::BeginChild("##pdfa-report", ImVec2(-1, height), false,
                                      ImGuiWindowFlags_AlwaysUseWindowPadding);
  ImGui::PopStyleVar(2);
  ImGui::PopStyleColor();
  float drawn = content;
  if (open) {
    const float top = ImGui::GetCursorPosY();
    const float right = ImGui::GetWindowPos().x + ImGui::GetWindowContentRegionMax().x;
    report_lines(state, doc, frame, t, right);
    drawn = ImGui::GetCursorPosY() - top;
  }
  ImGui::EndChild();
  storage->SetFloat(key, drawn);
}

}  // namespace

std::string_view level_name(std::uint8_t level) { return level == 0 ? "PDF/A-2b" : "PDF/A-3b"; }

std::string declared_conformance(const folvex_preflight::Declared& declared) {
  if (!declared.pdfa) return std::string(i18n::t("none"));
  std::string letter = declared.pdfa->second;
  for (char& c : letter) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return "PDF/A-" + std::to_string(declared.pdfa->first) + letter;
}

IssueLines issue_lines(const folvex_preflight::Issue& issue) {
  IssueLines lines{issue.message, "ISO 19005 " + std::string(issue.clause)};
  if (issue.page)
    lines.message += i18n::fmt(i18n::t(" (page {p})"), {{"p", std::to_string(*issue.page + 1)}});
  if (!issue.fixable) lines.clause += i18n::t("  · not fixable here");
  return lines;
}

void body(FolvexApp& app, w::Frame& frame, const theme::Tokens& t, dialogs::DialogOutcome& out) {
  PdfaState& state = app.pdfa;
  draw::space(6);  // below the hub's heading
  const folvex_engine::Document* doc = active_record(app);
  declared_lines(declared_of(state, doc), frame, t);
  draw::space(6);
  level_row(state, frame, t);
  draw::space(6);
  report_box(state, doc, frame, t);
  draw::space(10);
  constexpr std::array<dialogs::RowButton, 3> buttons{{{"Save as PDF/A"}, {"Verify"}, {"Close"}}};
  const auto pressed = dialogs::button_row(frame, buttons);
  // Both actions pressed in one frame: the row keeps the later, Verify.
  if (pressed == 2) out.close = true;
  else if (pressed == 1) app.pdfa_verify();
  else if (pressed == 0) app.pdfa_convert();
}

}  // namespace folvex_ui::standards_ui
