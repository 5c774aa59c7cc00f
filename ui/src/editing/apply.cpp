// The one road of an interface change to the engine: queued and direct edits with their
// refresh and selection, undo and redo of the active document, committing typing, and what
// counts as unsaved work in a tab.
#include <algorithm>
#include <set>
#include <variant>

#include "folvex/annot/request.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/fill_sign/items.h"
#include "folvex/ui/forms_ui/filling.h"
#include "folvex/ui/i18n/i18n.h"
#include "folvex/ui/prepare/selecting.h"
#include "base/utf8.h"

namespace folvex_ui {

namespace ed = folvex_engine::edits;

namespace {

// Edits confined to one comment on one page: only that page is drawn again.
bool one_comment_edit(const folvex_engine::Edit& edit) {
  return std::holds_alternative<ed::AddComment>(edit.value) ||
         std::holds_alternative<ed::DeleteComment>(edit.value) ||
         std::holds_alternative<ed::EditComment>(edit.value) ||
         std::holds_alternative<ed::ReplyToComment>(edit.value) ||
         std::holds_alternative<ed::SetCommentStatus>(edit.value) ||
         std::holds_alternative<ed::MoveComment>(edit.value) ||
         std::holds_alternative<ed::ResizeComment>(edit.value) ||
         std::holds_alternative<ed::SetCommentInfo>(edit.value);
}

// The page of an edit confined to one comment.
std::optional<std::size_t> comment_page(const folvex_engine::Edit& edit) {
  return std::visit(
      [](const auto& e) -> std::optional<std::size_t> {
        using T = std::decay_t<decltype(e)>;
        if constexpr (std::is_same_v<T, ed::AddComment>) {
          return static_cast<std::size_t>(e.request.page);
        } else if constexpr (requires { e.page; }) {
          if constexpr (std::is_integral_v<std::decay_t<decltype(e.page)>>)
            return static_cast<std::size_t>(e.page);
        }
        return std::nullopt;
      },
      edit.value);
}

// The newest comment of the page that is not a reply: (page, index), or none.
std::optional<std::pair<std::size_t, std::size_t>> newest_on_page(
    const folvex_render::inspect::DocInfo& info, std::size_t page) {
  std::optional<std::pair<std::size_t, std::size_t>> best;
  for (const auto& a : info.annotations) {
    if (a.page != page || a.in_reply_to) continue;
    if (!best || a.index > best->second) best = {page, static_cast<std::size_t>(a.index)};
  }
  return best;
}

// The group move's errors in the words users understand.
std::string move_objects_message(const std::string& error) {
  if (error == "text used as a clipping path cannot be moved in a group")
    return std::string(i18n::t("Text used as a clipping path cannot be moved with this selection."));
  if (error == "vertical text cannot be moved in a group")
    return std::string(i18n::t("Vertical text cannot be moved with this selection."));
  return std::string(
      i18n::t("These objects could not be moved. Select them again and try a smaller move."));
}

}  // namespace

bool FolvexApp::apply_queued_edit(std::size_t index) {
  if (index >= views.size()) return true;
  // A Fill & Sign box whose edit this is comes back when the edit fails.
  std::optional<fill_sign::TypeBox> box = std::exchange(views[index].fill_committed, std::nullopt);
  const auto found = queued_edits.find(views[index].doc.value);
  if (found == queued_edits.end()) return true;
  QueuedEdit queued = std::move(found->second);
  queued_edits.erase(found);
  if (box && !fill_sign::made_of(*box, queued.edit)) box.reset();
  const auto signed_page = std::exchange(views[index].placed_signature_page, std::nullopt);
  // The focus whose typing this edit is, when it is a fill of that very field.
  std::optional<forms_ui::Focus> focus_before = std::exchange(views[index].form.committed, std::nullopt);
  const auto* fill = std::get_if<ed::FillField>(&queued.edit.value);
  if (!fill || !focus_before || focus_before->name != fill->name) focus_before.reset();
  // Queued edits belong to their view: the view is made active for the edit's own refresh.
  const auto before = active_view;
  active_view = index;
  const bool adds_field = std::holds_alternative<ed::AddField>(queued.edit.value);
  const bool applied = apply_edit(std::move(queued.edit));
  if (before && *before < views.size() && !applied) active_view = before;
  canvas::DocView& view = views[index];
  // The new field becomes the selection; a refused one leaves the selection as it was, and a
  // later edit must not take the count for its own.
  if (adds_field && !applied) view.prepare.awaiting_new.reset();
  if (adds_field && applied)
    if (const auto* record = session.find(view.doc))
      prepare::take_new_field(view.prepare, forms_ui::fields_of(view.form, *record));
  // The box the same click or double click opened, nothing typed in it yet.
  const auto& opened = view.fill_text;
  const bool untouched = !opened || text::is_blank(opened->text) ||
                         (opened->reopened && opened->text == opened->placed_text);
  if (!applied && box && untouched) {
    // Nothing typed is lost: the box stands again with its text and why it was refused, in
    // place of the untouched box the same click opened.
    box->refusal = toast ? toast->text : std::string();
    box->focus_request = true;
    view.fill_text = std::move(box);
  }
  if (!applied) {
    // The refused typing is dropped: the field shows its last good value again, the notice says
    // why. A field the user moved to (a click, Tab) keeps the keyboard, so that nothing typed
    // for it lands in the refused one; a value committed in place (Enter) leaves its field
    // holding the keyboard, its value selected for another try.
    if (focus_before && !view.form.focus)
      if (const auto* record = session.find(view.doc))
        view.form.focus =
            forms_ui::refocus(*focus_before, forms_ui::fields_of(view.form, *record));
    // A command given with the refused edit (a shortcut while typing) does not run behind it:
    // it says why, and runs when given again.
    const auto held = std::ranges::find(pending_commands, std::optional(view.doc),
                                        &PendingCommand::document);
    if (held != pending_commands.end()) {
      const std::string id = held->id;
      std::erase_if(pending_commands,
                    [&](const PendingCommand& c) { return c.document == view.doc; });
      report_held_back(id);
    }
    return false;
  }
  // A Tab move left the focus on this field: it shows the value as the form stored it.
  if (focus_before && view.form.focus && view.form.focus->name == focus_before->name) {
    if (const auto* record = session.find(view.doc)) {
      const auto fields = forms_ui::fields_of(view.form, *record);
      if (const auto* field = forms_ui::find_field(fields, view.form.focus->name)) {
        view.form.focus->selection = field->values;
        view.form.focus->text = forms_ui::editor_text(*field);
      }
    }
  }
  // A placed signature or initials is selected at once, so that it can be dragged into place,
  // and the page goes back to the select tool.
  if (signed_page) {
    if (const auto* record = session.find(view.doc)) {
      view.comments.selection = newest_on_page(record->info, *signed_page);
      view.comments.scroll_to_selection = view.comments.selection.has_value();
    }
    page_tool = PageTool::plain(PageTool::Kind::Select);
  }
  // A comment placed through the composer hands the page back to the select tool unless the
  // user keeps the tool; drawings keep their tool (the tool stays chosen for the next one).
  if (queued.placed_with_tool && !comment_prefs.keep_tool &&
      page_tool.kind == PageTool::Kind::Comment)
    page_tool = PageTool::plain(PageTool::Kind::Select);
  return true;
}

bool FolvexApp::apply_edit(folvex_engine::Edit edit) {
  canvas::DocView* view = active();
  if (!view) return false;
  const auto id = view->doc;
  const std::string label = edit.label();
  if (auto applied = session.apply(id, edit.clone()); !applied) {
    std::string e = applied.error().message();
    // A refused group move says what to do in its own words, without the edit's label.
    if (std::holds_alternative<ed::MoveObjects>(edit.value)) {
      notify_error(move_objects_message(e));
      return false;
    }
    notify_fmt("{label} failed: {e}", {{"label", i18n::action_label(label)}, {"e", e}});
    return false;
  }
  const auto* record = session.find(id);
  if (!record) return true;
  view = active();
  if (!view || view->doc != id) return true;
  const auto page = comment_page(edit);
  if (one_comment_edit(edit) && page) {
    view->page_changed(*page);
  } else {
    view->document_changed(record->info);
  }
  // A move or resize of the dragged picture signature keeps its preview until the page's new
  // image arrives; any other change drops it.
  signature_drag::after_edit(view->signature_preview, edit, record->changes);
  const std::size_t count = record->info.pages.size();
  if (std::holds_alternative<ed::DeletePages>(edit.value)) {
    view->select_pages({});
  } else if (const auto* move = std::get_if<ed::MovePages>(&edit.value)) {
    const std::set<std::uint64_t> distinct(move->pages.begin(), move->pages.end());
    const std::size_t n = std::min(distinct.size(), count);
    const std::size_t first =
        std::min<std::size_t>(static_cast<std::size_t>(move->target), count - n);
    std::vector<std::size_t> pages;
    for (std::size_t i = 0; i < n; ++i) pages.push_back(first + i);
    view->select_and_show(std::move(pages));
  } else if (const auto* blank = std::get_if<ed::InsertBlankPage>(&edit.value)) {
    if (count > 0)
      view->select_and_show(
          {std::min<std::size_t>(static_cast<std::size_t>(blank->position), count - 1)});
  } else if (const auto* add = std::get_if<ed::AddComment>(&edit.value)) {
    const bool drawing = page_tool.kind == PageTool::Kind::Comment &&
                         page_tool.comment == comments::CommentTool::Ink &&
                         folvex_annot::kind_of(add->request.shape) == folvex_annot::ShapeKind::Drawing;
    view->comments.selection =
        drawing ? std::nullopt : newest_on_page(record->info, static_cast<std::size_t>(add->request.page));
    // The Comments panel brings the new comment's card into view.
    view->comments.scroll_to_selection = view->comments.selection.has_value();
    // A highlight made without text opens its card's editor, so that a note can follow.
    const auto* markup = std::get_if<folvex_annot::shapes::Markup>(&add->request.shape.value);
    auto& cv = view->comments;
    if (markup && markup->kind == 0 && add->request.contents.empty() && cv.selection &&
        !cv.edit_draft)
      cv.edit_draft = comments::CommentView::EditDraft{cv.selection->first, cv.selection->second, ""};
  } else if (std::holds_alternative<ed::DeleteComment>(edit.value)) {
    view->comments.selection.reset();
  }
  drain_js(id);
  return true;
}

void FolvexApp::undo() {
  if (combine_active()) return combine_history_step(true);
  history_step(true);
}

void FolvexApp::redo() {
  if (combine_active()) return combine_history_step(false);
  history_step(false);
}

void FolvexApp::history_step(bool back) {
  canvas::DocView* view = active();
  if (!view) return;
  auto step = back ? session.undo(view->doc) : session.redo(view->doc);
  if (!step) {
    notify_error(step.error().message());
    return;
  }
  if (const auto* record = session.find(view->doc)) view->document_changed(record->info);
  view->comments.selection.reset();
  notify_fmt(back ? "Undid {label}" : "Redid {label}", {{"label", i18n::action_label(*step)}});
}

bool FolvexApp::commit_form_typing() {
  if (!active_view || *active_view >= views.size()) return true;
  if (!apply_queued_edit(*active_view)) return !(typing_refused = true);
  canvas::DocView& view = views[*active_view];
  if (!view.form.focus) return true;
  const auto* record = session.find(view.doc);
  if (!record) return true;
  auto edit = forms_ui::draft_edit(*view.form.focus, forms_ui::fields_of(view.form, *record));
  if (!edit) return true;
  forms_ui::Focus kept = *std::exchange(view.form.focus, std::nullopt);
  if (apply_edit(std::move(*edit))) return true;
  // As a refused commit in the frame: the field back at its last good value, keeping the
  // keyboard; the command waits for this one refusal only.
  canvas::DocView& after = views[*active_view];
  if (const auto* now = session.find(after.doc))
    after.form.focus = forms_ui::refocus(kept, forms_ui::fields_of(after.form, *now));
  typing_refused = true;
  return false;
}

bool FolvexApp::commit_added_box(std::size_t i) {
  content_ui::ContentView& content = views[i].content;
  if (!content.draft) return true;
  // A character the standard fonts would lose keeps the box open: its page comes into view and
  // the editor takes the keyboard again.
  if (const auto bad = content_ui::undrawable(*content.draft, content.memo)) {
    content.draft->focus = true;
    const std::size_t page = content.draft->page;
    const bool shown = std::ranges::any_of(views[i].page_rects,
                                           [&](const auto& drawn) { return drawn.first == page; });
    if (!shown) views[i].go_to_page(page);
    notify_error(content_ui::undrawable_message(*bad));
    return false;
  }
  const auto* record = session.find(views[i].doc);
  if (!record || content.draft->page >= record->info.pages.size()) return true;
  const auto space = content_ui::ShownSpace::of(record->info.pages[content.draft->page]);
  content_ui::TextDraft draft = std::move(*std::exchange(content.draft, std::nullopt));
  auto edit = content_ui::finish(content, std::move(draft), record->added, space);
  if (!edit) return true;
  if (!apply_queued_edit(i)) return false;
  const std::optional<std::size_t> was = active_view;
  active_view = i;
  const bool applied = apply_edit(std::move(*edit));
  active_view = was;
  return applied;
}

bool FolvexApp::commit_typing_in(folvex_engine::DocId id) {
  for (std::size_t i = 0; i < views.size(); ++i) {
    if (views[i].doc != id) continue;
    if (!commit_added_box(i)) return !(typing_refused = true);
    // An open Fill & Sign box is finished first: blank text is dropped, and the box stays open
    // when its text can't be drawn or its edit fails.
    if (auto& box = views[i].fill_text) {
      auto done = fill_sign::finish(*box, comment_prefs.author);
      if (done.refusal) {
        box->refusal = *done.refusal;
        notify_error(*done.refusal);
        return !(typing_refused = true);
      }
      if (done.edit) {
        if (!apply_queued_edit(i)) return !(typing_refused = true);
        const std::optional<std::size_t> was = active_view;
        active_view = i;
        const bool applied = apply_edit(std::move(*done.edit));
        active_view = was;
        if (!applied) return !(typing_refused = true);
      }
      views[i].fill_text.reset();
    }
    if (queued_edits.contains(id.value) || views[i].form.focus) {
      active_view = i;
    } else if (active_view != i) {
      return true;
    }
    return commit_form_typing();
  }
  return true;
}

bool FolvexApp::has_unsaved_work(std::size_t index) const {
  if (index >= views.size()) return false;
  const auto* record = session.find(views[index].doc);
  if (!record) return false;
  if (record->unsaved || queued_edits.contains(views[index].doc.value)) return true;
  // A Fill & Sign box with text in it would add an item.
  if (const auto& box = views[index].fill_text; box && !text::is_blank(box->text)) return true;
  // An open added text box with text in it would add or change an item.
  if (const auto& draft = views[index].content.draft; draft && !text::is_blank(draft->text))
    return true;
  // Typing in a form field that would change it.
  const auto& form = views[index].form;
  if (!form.focus) return false;
  forms_ui::FormView reading = form;  // the listing is kept in a copy, the view stays as it is
  return forms_ui::draft_edit(*form.focus, forms_ui::fields_of(reading, *record)).has_value();
}

bool FolvexApp::any_unsaved_work() const {
  for (std::size_t i = 0; i < views.size(); ++i)
    if (has_unsaved_work(i)) return true;
  return false;
}

}  // namespace folvex_ui
