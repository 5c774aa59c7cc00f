// The Replace Pages, Rotate Pages and Duplicate Field bodies: each chooses pages of the active
// document and ends with its own confirm button and Cancel; the hub carries the choice out.
#include <imgui.h>

#include <algorithm>
#include <array>
#include <fmt/format.h>

#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/look/widgets.h"
#include "dialogs/page_bodies.h"
#include "files/page_dialog_controls.h"
#include "home/home_draw.h"
#include "preferences/pref_controls.h"

namespace folvex_ui::dialogs {

namespace {

namespace w = folvex_platform::window;

// Gives 0 without an active view or a session record; the bodies below raise that to 1 before they
// use it as a bound.
std::size_t page_count_of_active(FolvexApp& app) {
  const canvas::DocView* view = app.active();
  const auto* record = view ? app.session.find(view->doc) : nullptr;
  return record ? record->info.pages.size() : 0;
}

std::string number_text(std::size_t n) { return fmt::format("{}", n); }

void page_heading(w::Frame& frame, const theme::Tokens& t, std::string_view english) {
  home::draw::label(frame, i18n::t(english), theme::semibold(18), t.text);
  home::draw::space(8);
}

// The alignment lowers the text to the baseline of the framed fields it stands between.
void text_after(w::Frame& frame, std::string_view text) {
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  w::widgets::label(frame, text);
}

void of_count(w::Frame& frame, const theme::Tokens& t, std::size_t n) {
  ImGui::SameLine();
  home::draw::label(frame, i18n::fmt(i18n::t("of {name}"), {{"name", number_text(n)}}),
                    theme::body_font, t.text_secondary);
}

// "From" first "to" last "of n", the numbers enabled while `enabled`, and the reason under them
// when the range they give can't be used (returned too).
std::optional<std::string> range_row(w::Frame& frame, const theme::Tokens& t, std::size_t& first,
                                     std::size_t& last, std::size_t n, bool enabled) {
  ImGui::SameLine();
  ImGui::BeginDisabled(!enabled);
  // The fields work on copies, and the draft takes them back only while the row is enabled. A
  // disabled range therefore keeps its numbers for when it is chosen again.
  std::size_t a = first, b = last;
  const Typed from = page_field(frame, i18n::t("From page"), a, n, 70);
  text_after(frame, i18n::t("to"));
  ImGui::SameLine();
  const Typed to = page_field(frame, i18n::t("To page"), b, n, 70);
  ImGui::EndDisabled();
  if (enabled) first = a, last = b;
  of_count(frame, t, n);
  // A range that isn't in use gives no reason, so bad numbers left in it don't hold back the
  // confirm button.
  if (!enabled) return std::nullopt;
  // The fields' own refusals are listed ahead of the check of the pair. The result is both drawn
  // here and returned, so the caller can disable its button for the same reason the user reads.
  const auto reason = first_refusal({from.refusal, to.refusal, range_refusal(first, last, n)});
  refusal_line(frame, reason);
  return reason;
}

// `label` and `shown` arrive translated, while the option texts are in English and are translated
// here. `value` changes only when an entry is picked.
template <std::size_t N>
void choice(w::Frame& frame, std::string_view label, std::string_view shown,
            const std::array<std::pair<std::string_view, int>, N>& options, int& value) {
  if (!prefs::begin_choice(frame, label, std::string(shown), 260)) return;
  for (const auto& [text, v] : options)
    if (prefs::choice_entry(frame, i18n::t(text), v == value)) value = v;
  prefs::end_choice();
}

}  // namespace

// Works on app.replace_draft, which must exist; without it the dialog closes before drawing
// anything. The target range is settled first, because its page count decides which starting pages
// the replacement file can offer.
void replace_body(FolvexApp& app, w::Frame& frame, const theme::Tokens& t, DialogOutcome& out) {
  if (!app.replace_draft) {
    out.close = true;
    return;
  }
  page_heading(frame, t, "Replace Pages");
  auto& d = *app.replace_draft;
  const std::size_t n = std::max<std::size_t>(page_count_of_active(app), 1);
  // Pages kept from a longer document are brought inside this one; what is typed is never bent.
  d.last_target = std::clamp<std::size_t>(d.last_target, 1, n);
  // Bounded by n and not by last_target, so a backwards range such as 7 to 3 stays as typed and is
  // refused below with a reason.
  d.first_target = std::clamp<std::size_t>(d.first_target, 1, n);
  ImGui::AlignTextToFramePadding();
  w::widgets::label(frame, i18n::t("Original: replace pages"));
  ImGui::SameLine();
  const Typed first = page_field(frame, i18n::t("First page to replace"), d.first_target, n, 70);
  text_after(frame, i18n::t("to"));
  ImGui::SameLine();
  const Typed last = page_field(frame, i18n::t("Last page to replace"), d.last_target, n, 70);
  of_count(frame, t, n);
  const auto refused = first_refusal(
      {first.refusal, last.refusal, range_refusal(d.first_target, d.last_target, n)});
  refusal_line(frame, refused);
  // A backwards range counts one page until it is put right: the button waits for that.
  const std::size_t count =
      d.last_target >= d.first_target ? d.last_target - d.first_target + 1 : 1;
  // Targets 3 to 6 need 4 pages. A source of 10 can then start at 7 at the latest, while a source
  // of 3 is too short.
  const bool short_source = d.source_pages < count;
  // The short case is split off because the unsigned subtraction would wrap there; 1 also keeps
  // the clamp's bounds in order.
  const std::size_t max_start = short_source ? 1 : d.source_pages - count + 1;
  // Repeated each frame, as a longer target range lowers the latest start: 7 of 10 pages becomes 6
  // when the count grows from 4 to 5.
  d.first_source = std::clamp<std::size_t>(d.first_source, 1, max_start);
  ImGui::AlignTextToFramePadding();
  w::widgets::label(frame,
                    i18n::fmt(i18n::t("Replacement: pages of {name}"), {{"name", d.source_name}}));
  ImGui::SameLine();
  whole_field(frame, i18n::t("First replacement page"), d.first_source, 1, max_start, 70);
  // The end is derived and not editable: a start of 2 with 4 pages shows "to 5".
  text_after(frame, i18n::fmt(i18n::t("to {n}"), {{"n", number_text(d.first_source + count - 1)}}));
  of_count(frame, t, d.source_pages);
  home::draw::space(6);
  home::draw::label(frame,
                    i18n::t(short_source ? "The replacement file doesn't have that many pages."
                                         : "Only the page content changes: links, comments, form "
                                           "fields and bookmarks on the original pages stay."),
                    theme::small_font, t.text_muted,
                    ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x);
  home::draw::space(10);
  // The button needs both a long enough source and a usable target range, so the hub isn't asked
  // for a replacement while either fails.
  if (confirm_row(frame, "OK", !short_source && !refused, out.close))
    out.confirm.replace_pages = true;
}

void rotate_body(FolvexApp& app, w::Frame& frame, const theme::Tokens& t, DialogOutcome& out) {
  page_heading(frame, t, "Rotate Pages");
  auto& d = app.drafts.rotate_pages;
  const std::size_t n = std::max<std::size_t>(page_count_of_active(app), 1);
  // Declared outside the table because the confirm row below it needs the answer; it stays empty
  // when the table isn't begun.
  std::optional<std::string> refused;
  // Angles are clockwise, so a counterclockwise quarter turn is stored as 270.
  static constexpr std::array<std::pair<std::string_view, int>, 3> directions = {
      {{"Clockwise 90 degrees", 90}, {"Counterclockwise 90 degrees", 270}, {"180 degrees", 180}}};
  static constexpr std::array<std::pair<std::string_view, int>, 3> parities = {
      {{"Even and Odd Pages", 0}, {"Even Pages Only", 1}, {"Odd Pages Only", 2}}};
  static constexpr std::array<std::pair<std::string_view, int>, 3> orientations = {
      {{"Landscape and Portrait Pages", 0}, {"Landscape Pages", 1}, {"Portrait Pages", 2}}};
  ImGui::PushStyleVar(ImGuiStyleVar_CellPadding, ImVec2(6, 4));
  if (ImGui::BeginTable("##rotate-pages", 2, ImGuiTableFlags_SizingFixedFit)) {
    grid_label(frame, t, "Direction:");
    int angle = static_cast<int>(d.angle);
    // Found by value, because angles can't serve as indices as the values of the two lists below
    // do.
    const std::string_view shown = angle == 180   ? "180 degrees"
                                   : angle == 270 ? "Counterclockwise 90 degrees"
                                                  : "Clockwise 90 degrees";
    choice(frame, i18n::t("Direction:"), i18n::t(shown), directions, angle);
    d.angle = angle;
    grid_label(frame, t, "Pages:");
    // The radio values 0, 1 and 2 are cast straight back to RotatePagesDraft::Which, so they must
    // keep matching its enumerators.
    int which = static_cast<int>(d.which);
    radio(frame, i18n::t("All"), which, 0);
    radio(frame, i18n::t("Selection"), which, 1);
    radio(frame, i18n::t("From"), which, 2);
    d.which = static_cast<RotatePagesDraft::Which>(which);
    // Tests the local value the radios have just set, so the range is enabled in the same frame as
    // the click on From.
    refused = range_row(frame, t, d.from, d.to, n, which == 2);
    grid_label(frame, t, "Rotate:");
    int parity = d.parity;
    // Each option's value equals its position in the array; the min keeps a stored value above 2
    // from reading past its end.
    choice(frame, i18n::t("Rotate:"), i18n::t(parities[std::min(parity, 2)].first), parities, parity);
    d.parity = static_cast<std::uint8_t>(parity);
    // The empty label fills the first column, so the orientation list lines up under the parity
    // list.
    grid_label(frame, t, "");
    int orientation = d.orientation;
    choice(frame, i18n::t("Orientation"), i18n::t(orientations[std::min(orientation, 2)].first),
           orientations, orientation);
    d.orientation = static_cast<std::uint8_t>(orientation);
    ImGui::EndTable();
  }
  ImGui::PopStyleVar();
  home::draw::space(12);
  if (confirm_row(frame, "OK", !refused, out.close)) out.confirm.rotate_pages = true;
}

// Unlike the other two bodies, this one builds the edit itself, with the chosen pages listed one
// by one. It closes at once when there is no duplicate_field draft.
void duplicate_field_body(FolvexApp& app, w::Frame& frame, const theme::Tokens& t,
                          DialogOutcome& out) {
  if (!app.drafts.duplicate_field) {
    out.close = true;
    return;
  }
  page_heading(frame, t, "Duplicate Field");
  auto& d = *app.drafts.duplicate_field;
  const std::size_t count = page_count_of_active(app);
  const std::size_t n = std::max<std::size_t>(count, 1);
  home::draw::label(frame, i18n::fmt(i18n::t("Duplicate \"{name}\" onto:"), {{"name", d.name}}),
                    theme::body_font, t.text);
  // The radios need an int: 0 stands for all pages and 1 for the range. It is turned back into the
  // flag before range_row reads it.
  int all = d.all_pages ? 0 : 1;
  radio(frame, i18n::t("All pages"), all, 0);
  radio(frame, i18n::t("From"), all, 1);
  d.all_pages = all == 0;
  const auto refused = range_row(frame, t, d.first, d.last, n, !d.all_pages);
  home::draw::space(12);
  // Everything below runs only in the frame the button is pressed, when an unrefused range is
  // certain.
  if (!confirm_row(frame, "OK", !refused, out.close)) return;
  folvex_engine::edits::DuplicateField edit{d.name, {}};
  // Turns an inclusive range counted from 1 into a half-open one counted from 0: pages 2 to 4 give
  // start 1 and end 4, so 1, 2 and 3 are listed.
  const std::size_t start = d.all_pages ? 0 : d.first - 1;
  const std::size_t end = d.all_pages ? n : std::min(d.last, n);
  for (std::size_t p = start; p < end; ++p) edit.pages.push_back(p);
  out.duplicate_field_edit = std::move(edit);
}

}  // namespace folvex_ui::dialogs
