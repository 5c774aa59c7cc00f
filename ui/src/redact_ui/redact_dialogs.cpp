// The page-range, apply, hidden-information and sanitise dialogs of the redaction tools. Each
// body only draws and reports its buttons; the hub applies the edit after the dialog closed.
#include "folvex/ui/redact_ui/redact_dialogs.h"

#include <imgui.h>

#include <algorithm>
#include <fmt/format.h>

#include "folvex/engine/session.h"
#include "folvex/platform/window_widgets.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/i18n/i18n.h"
#include "files/page_dialog_controls.h"
#include "home/home_draw.h"

namespace folvex_ui::redact_ui {

namespace w = folvex_platform::window;

namespace {

namespace sz = folvex_redact::sanitize;

// Null when no view is active, and also when the session does not find the view's document. The
// callers test the result before using it.
const folvex_engine::Document *active_document(FolvexApp &app) {
  const canvas::DocView *view = app.active();
  return view ? app.session.find(view->doc) : nullptr;
}

// The english argument is a translation key and is translated here, so callers pass it raw. The
// say helper differs: it expects text that is already translated.
void dialog_title(w::Frame &frame, const theme::Tokens &t, std::string_view english) {
  home::draw::label(frame, i18n::t(english), theme::semibold(18), t.text);
  home::draw::space(8);
}

// Wrapped text in the body font, or the small one for the muted notes.
void say(w::Frame &frame, std::string_view text, theme::FontId font, theme::Color colour) {
  // The last argument is a screen position, not a width: the cursor's x plus the width still
  // available gives the right edge of the content area. It is taken anew at each call, so the text
  // follows the current window size.
  home::draw::label(frame, text, font, colour,
                    ImGui::GetCursorScreenPos().x + ImGui::GetContentRegionAvail().x);
}

std::string decimal(std::size_t n) { return fmt::format("{}", n); }

} // namespace

// Splits the row's outcome into two flags that are never both set. The row may report a close
// together with a confirmation, so a close counts as cancelled only when nothing was confirmed.
ButtonsPressed buttons(w::Frame &frame, std::string_view english_confirm, bool enabled) {
  ButtonsPressed pressed;
  bool close = false;
  pressed.confirmed = dialogs::confirm_row(frame, english_confirm, enabled, close);
  pressed.cancelled = close && !pressed.confirmed;
  return pressed;
}

// The draft holds page numbers from 1 with both ends included; the result holds indices from 0.
// Pages 3 to 5 of 10 give start 2 and end 5, so indices 2, 3 and 4. A last page past the end is
// cut to page_count, and a reversed range gives an empty list. The current page is returned
// without a check against page_count.
std::vector<std::size_t> pages_to_mark(const RedactPagesDraft &draft, std::size_t current,
                                       std::size_t page_count) {
  if (draft.current_only) return {current};
  const std::size_t start = draft.first == 0 ? 0 : draft.first - 1;
  const std::size_t end = std::min(page_count, draft.last);
  std::vector<std::size_t> pages;
  for (std::size_t p = start; p < end; ++p) pages.push_back(p);
  return pages;
}

// Builds one mark per page, covering the page's whole bounds. No usable page gives nullopt, a
// single mark is returned as a plain edit, and several are wrapped in one Batch so that they are
// applied together.
std::optional<folvex_engine::Edit>
page_marks(const RedactPrefs &prefs, const std::vector<std::size_t> &pages,
           const std::vector<folvex_render::inspect::PageInfo> &infos, const std::string &author) {
  std::vector<folvex_engine::Edit> marks;
  for (std::size_t p : pages) {
    // Indices can lie outside infos, since pages_to_mark passes the current page through
    // unchecked. Without this test the next line would read past the end.
    if (p >= infos.size()) continue;
    const auto &b = infos[p].bounds;
    marks.push_back(prefs.mark(p, {rect_quad(b[0], b[1], b[2], b[3])}, author));
  }
  if (marks.empty()) return std::nullopt;
  if (marks.size() == 1) return std::move(marks.front());
  return folvex_engine::Edit{folvex_engine::edits::Batch{"Mark pages for redaction", std::move(marks)}};
}

// Uses the range that pages_body left in the draft. Nothing is applied without a document or when
// the range holds no page.
void redact_pages(FolvexApp &app) {
  const canvas::DocView *view = app.active();
  const folvex_engine::Document *record = active_document(app);
  if (!view || !record) return;
  const auto &infos = record->info.pages;
  auto edit = page_marks(app.redact_prefs, pages_to_mark(app.drafts.redact_pages, view->page,
                                                         infos.size()),
                         infos, app.comment_prefs.author);
  if (edit) app.apply_edit(std::move(*edit));
}

// Only the unit is translated; the number is put in front of it. One gives "1 bookmark", while
// zero and all other counts take the plural, as in "0 bookmarks".
std::string hidden_count_text(sz::Hidden kind, std::size_t n) {
  // Each kind is counted in its own unit: a sum of characters and bookmarks would mean nothing.
  struct Unit {
    std::string_view one, many;
  };
  // The switch has no default, so a compiler that warns about unhandled enumerators can point at a
  // newly added kind. Until it gets its own words, such a kind falls through to the neutral
  // "item".
  const Unit unit = [&]() -> Unit {
    switch (kind) {
      case sz::Hidden::Metadata: return {"metadata entry", "metadata entries"};
      case sz::Hidden::FileAttachments: return {"attached file", "attached files"};
      case sz::Hidden::Comments: return {"comment", "comments"};
      case sz::Hidden::FormFields: return {"form field", "form fields"};
      case sz::Hidden::HiddenText: return {"hidden character", "hidden characters"};
      case sz::Hidden::HiddenLayers: return {"hidden layer or section", "hidden layers and sections"};
      case sz::Hidden::Bookmarks: return {"bookmark", "bookmarks"};
      case sz::Hidden::LinksAndScripts: return {"link, action or script", "links, actions and scripts"};
      case sz::Hidden::PrivateData: return {"private data entry", "private data entries"};
    }
    return {"item", "items"};
  }();
  return fmt::format("{} {}", n, i18n::t(n == 1 ? unit.one : unit.many));
}

// Kinds with a count of zero are kept, so that the dialog can list them as "None found", but they
// start unticked. Everything that was found starts ticked.
std::vector<HiddenItem> items_of(const sz::Report &report) {
  std::vector<HiddenItem> items;
  items.reserve(report.size());
  for (const auto &[kind, count] : report) items.push_back({count, kind, count > 0});
  return items;
}

// Collects the ticked kinds into one edit, with a total and a readable summary. Two comments and
// one bookmark give two kinds, a count of 3 and "2 comments, 1 bookmark". With nothing to remove
// the result is nullopt, which hidden_body also uses to disable its button.
std::optional<Removal> removal_of(const std::vector<HiddenItem> &items) {
  Removal removal;
  for (const HiddenItem &item : items) {
    if (!item.chosen || item.count == 0) continue;
    removal.edit.kinds.push_back(item.kind);
    removal.count += item.count;
    removal.summary += (removal.summary.empty() ? "" : ", ") + hidden_count_text(item.kind, item.count);
  }
  if (removal.edit.kinds.empty()) return std::nullopt;
  return removal;
}

void open_remove_hidden(FolvexApp &app) {
  const folvex_engine::Document *record = active_document(app);
  if (!record) return;
  // The scan runs once, on opening; hidden_body then draws from this list in every frame.
  // Replacing the list also drops the ticks of an earlier opening. Without an editor the list is
  // empty, so Remove cannot be pressed.
  app.drafts.hidden_items =
      record->editor ? items_of(sz::scan(record->editor->doc)) : std::vector<HiddenItem>{};
  app.dialog = Dialog::plain(Dialog::Kind::RemoveHidden);
}

ButtonsPressed pages_body(FolvexApp &app, w::Frame &frame, const theme::Tokens &t) {
  dialog_title(frame, t, "Mark Page Range");
  auto &d = app.drafts.redact_pages;
  const folvex_engine::Document *record = active_document(app);
  // At least 1 even with no document or no pages, because std::clamp below is undefined when its
  // upper bound is less than its lower one.
  const std::size_t n = record ? std::max<std::size_t>(record->info.pages.size(), 1) : 1;
  int which = d.current_only ? 0 : 1;
  dialogs::radio(frame, i18n::t("Current page"), which, 0);
  dialogs::radio(frame, i18n::t("Pages from"), which, 1);
  // Stored before the fields are drawn, so that they are enabled or greyed in the same frame as
  // the click.
  d.current_only = which == 0;
  ImGui::SameLine();
  ImGui::BeginDisabled(d.current_only);
  // A range kept from a longer document is brought inside this one; what is typed is never bent.
  std::size_t first = std::clamp<std::size_t>(d.first, 1, n);
  // A stored last page of 40 in a document of 12 pages is shown as 12. Typed input that does not
  // fit is reported through the refusal instead.
  std::size_t last = std::clamp<std::size_t>(d.last, 1, n);
  const dialogs::Typed typed_first = dialogs::page_field(frame, i18n::t("From page"), first, n, 70);
  ImGui::SameLine();
  ImGui::AlignTextToFramePadding();
  w::widgets::label(frame, i18n::t("to"));
  ImGui::SameLine();
  const dialogs::Typed typed_last = dialogs::page_field(frame, i18n::t("To page"), last, n, 70);
  ImGui::EndDisabled();
  // Written back only in range mode, so that picking the current page leaves the stored range as
  // it was.
  if (!d.current_only) d.first = first, d.last = last;
  ImGui::SameLine();
  home::draw::label(frame, i18n::fmt(i18n::t("of {name}"), {{"name", decimal(n)}}),
                    theme::body_font, t.text_secondary);
  // Stays empty for the current page, so a bad value left in the greyed fields cannot block OK. In
  // range mode either field or the pair together can refuse, and the reason is shown above the
  // buttons.
  std::optional<std::string> refused;
  if (!d.current_only)
    refused = dialogs::first_refusal(
        {typed_first.refusal, typed_last.refusal, dialogs::range_refusal(first, last, n)});
  dialogs::refusal_line(frame, refused);
  home::draw::space(12);
  return buttons(frame, "OK", !refused);
}

ButtonsPressed apply_body(FolvexApp &app, w::Frame &frame, const theme::Tokens &t) {
  dialog_title(frame, t, "Apply redactions");
  const folvex_engine::Document *record = active_document(app);
  // Without a document the count is zero, which takes the plural sentence below.
  const std::size_t n = record ? record->redaction_marks() : 0;
  say(frame,
      n == 1 ? i18n::t("You are about to apply 1 redaction mark. Text, images and drawings under "
                       "the marks, and comments and form fields that overlap them, are removed "
                       "permanently.")
             : i18n::fmt(i18n::t("You are about to apply {n} redaction marks. Text, images and "
                                 "drawings under the marks, and comments and form fields that "
                                 "overlap them, are removed permanently."),
                         {{"n", decimal(n)}}),
      theme::body_font, t.text);
  home::draw::space(4);
  say(frame,
      i18n::t("Save the document afterwards: saving rewrites the whole file so no trace of the "
              "removed content stays in it."),
      theme::small_font, t.text_muted);
  home::draw::space(12);
  return buttons(frame, "Apply");
}

// Ticks are written straight into the draft's items, which outlive the frame, so the removal can
// be built from them after the dialog has closed.
ButtonsPressed hidden_body(FolvexApp &app, w::Frame &frame, const theme::Tokens &t) {
  home::draw::label(frame, i18n::t("Remove hidden information"), theme::semibold(18), t.text);
  home::draw::space(4);
  say(frame, i18n::t("Select the items to remove from this document."), theme::body_font,
      t.text_secondary);
  home::draw::space(8);
  for (HiddenItem &item : app.drafts.hidden_items) {
    const std::string name(i18n::t(sz::label(item.kind)));
    // Gives each row its own ImGui scope by kind, so that two rows whose translated names are
    // equal do not share one checkbox identity.
    ImGui::PushID(static_cast<int>(item.kind));
    ImGui::BeginDisabled(item.count == 0);
    // A row with nothing found is drawn unticked whatever its stored choice, and that choice is
    // not overwritten below.
    bool ticked = item.chosen && item.count > 0;
    w::widgets::checkbox(frame, name.c_str(), ticked);
    if (item.count > 0) item.chosen = ticked;
    ImGui::EndDisabled();
    ImGui::SameLine();
    home::draw::label(frame,
                      item.count ? hidden_count_text(item.kind, item.count)
                                 : std::string(i18n::t("None found")),
                      theme::body_font, t.text_muted);
    ImGui::PopID();
  }
  home::draw::space(6);
  say(frame,
      i18n::t("Form fields are flattened: their values stay visible. Saving rewrites the whole "
              "file."),
      theme::small_font, t.text_muted);
  home::draw::space(12);
  ButtonsPressed pressed;
  bool close = false;
  // The removal is worked out again in each frame, after the checkboxes, so Remove is greyed as
  // soon as the last tick is taken away.
  pressed.confirmed =
      dialogs::confirm_row(frame, "Remove", removal_of(app.drafts.hidden_items).has_value(), close);
  pressed.cancelled = close && !pressed.confirmed;
  return pressed;
}

// Takes no app because the text does not depend on the document: it lists what sanitising covers,
// not what was found.
ButtonsPressed sanitize_body(w::Frame &frame, const theme::Tokens &t) {
  dialog_title(frame, t, "Sanitize document");
  say(frame,
      i18n::t("Sanitizing removes hidden information from the document: metadata, file "
              "attachments, comments, form fields (flattened), hidden text and layers, bookmarks, "
              "links, actions and scripts, and private application data."),
      theme::body_font, t.text);
  home::draw::space(4);
  say(frame,
      i18n::t("Save the document afterwards; saving rewrites the whole file so nothing removed "
              "stays in it."),
      theme::small_font, t.text_muted);
  home::draw::space(12);
  return buttons(frame, "Sanitize");
}

} // namespace folvex_ui::redact_ui
