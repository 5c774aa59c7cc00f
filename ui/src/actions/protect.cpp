// Redaction and protection.
#include <algorithm>

#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/redact_ui/redact_dialogs.h"
#include "actions.h"

namespace folvex_ui::actions {

namespace protect_actions {

using K = Dialog::Kind;
namespace ed = folvex_engine::edits;

// The tool for what comes next; text already selected is marked at once.
void mark(FolvexApp& app, Call&) {
  // The tool and its section are set before any test, so the command still switches to redaction
  // when there is no selection or no document to mark.
  set_tool(app, PageTool::plain(PageTool::Kind::Redact));
  tool_section(app, "redact");
  auto* view = app.active();
  const auto* record = active_record(app);
  if (!view || !record || !view->selection) return;
  // The result pairs a page with the quads on it. No result, or an empty list of quads, means
  // there is nothing to mark, and the selection is then left in place.
  auto quads = view->redaction_quads(record->info.pages);
  if (!quads || quads->second.empty()) return;
  // Has to be read before the selection is reset on the next line, as it is taken from that
  // selection. If no text can be had, the mark carries an empty string.
  std::string text = view->selected_text().value_or("");
  view->selection.reset();
  edit(app, app.redact_prefs.mark(quads->first, std::move(quads->second), app.comment_prefs.author,
                                  std::move(text)));
}

void pages(FolvexApp& app, Call&) {
  // The draft is filled from the active view: its zero-based page is shown counting from 1, so
  // index 4 becomes 5, and the page count is at least 1 even without a record. With no active view
  // the earlier draft stays and the dialog opens all the same.
  if (auto* view = app.active()) {
    const auto* record = active_record(app);
    app.drafts.redact_pages = RedactPagesDraft{
        true, view->page + 1, record ? std::max<std::size_t>(record->info.pages.size(), 1) : 1};
  }
  app.dialog = Dialog::plain(K::RedactPages);
}

void search(FolvexApp& app, Call&) {
  // Drops the count of an earlier search so the dialog does not open with an outdated number; the
  // rest of the search draft is kept.
  app.drafts.redact_search.last_count.reset();
  app.dialog = Dialog::plain(K::RedactSearch);
}

void properties(FolvexApp& app, Call&) { app.dialog = Dialog::plain(K::RedactProps); }

void apply(FolvexApp& app, Call&) {
  const auto* record = active_record(app);
  // This command applies nothing itself: with at least one mark it opens the RedactApply dialog,
  // and with none, or no document, it falls through to the notice.
  if (record && record->redaction_marks() > 0) {
    app.dialog = Dialog::plain(K::RedactApply);
    return;
  }
  app.notify_tr("There are no redaction marks to apply");
}

void clear(FolvexApp& app, Call&) { edit(app, ed::RemoveRedactionMarks{}); }
void sanitize(FolvexApp& app, Call&) { app.dialog = Dialog::plain(K::Sanitize); }

void remove_hidden(FolvexApp& app, Call&) { redact_ui::open_remove_hidden(app); }

void password(FolvexApp& app, Call&) {
  // A fresh draft at each opening, so nothing entered in the dialog before carries over.
  app.drafts.protect = protect::ProtectDraft{};
  app.dialog = Dialog::plain(K::Protect);
}

void remove(FolvexApp& app, Call&) {
  // The notice depends on the edit being accepted; with no active view edit() returns false and
  // nothing is said.
  if (edit(app, ed::RemoveSecurity{})) app.notify_tr("Security will be removed when you save");
}

// The same properties dialog that file.properties opens, here on its Security tab.
void security(FolvexApp& app, Call&) { app.dialog = Dialog::properties(PropsTab::Security); }

constexpr Row rows[] = {
    {"redact.mark", mark},
    {"redact.pages", pages},
    {"redact.search", search},
    {"redact.properties", properties},
    {"redact.apply", apply},
    {"redact.clear", clear},
    {"redact.sanitize", sanitize},
    {"protect.remove_hidden", remove_hidden},
    {"protect.password", password},
    {"protect.remove", remove},
    {"protect.properties", security},
};

}  // namespace protect_actions

std::span<const Row> protect_rows() { return protect_actions::rows; }

}  // namespace folvex_ui::actions
