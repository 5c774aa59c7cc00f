// Signing from the window: opening the sign dialog, its Sign action, the answers of the ID
// worker, and signing, writing and re-opening the document.
#include <fmt/format.h>

#include "folvex/sign/keychain.h"
#include "folvex/engine/commands.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"
#include "folvex/ui/editing/editing.h"
#include "folvex/ui/sign_ui/signing.h"

namespace folvex_ui {

namespace {

namespace keychain = folvex_sign::keychain;

// Entries of this kind hold a reference into a system store where others hold a file path.
// start_signing_at removes them before it lists the store again, so they do not pile up from one
// opening to the next.
bool temporary_entry(const sign_ui::DigitalIdEntry& entry) {
  return entry.path.starts_with("keychain:") || entry.path.starts_with("windows:");
}

// The ID worker, made with the window's waker at first use.
sign_ui::IdWorker& id_worker_of(FolvexApp& app) {
  // The callback holds its own copy of the waker and not the app. The waker may be unset, hence
  // the test inside.
  if (!app.id_worker)
    app.id_worker = std::make_shared<sign_ui::IdWorker>([wake = app.wake] {
      if (wake) wake();
    });
  return *app.id_worker;
}

// The active view's document when it is still the one the dialog signs.
const folvex_engine::Document* signed_record(FolvexApp& app, folvex_engine::DocId doc) {
  // The user can switch to another document while the worker opens an ID file; the null result
  // then stops the signing instead of signing the document now in front.
  const canvas::DocView* view = app.active();
  if (!view || view->doc != doc) return nullptr;
  return app.session.find(doc);
}

}  // namespace

// A plain yes to certifying stands for the form-filling level; a caller that wants another level
// uses start_signing_at.
void FolvexApp::start_signing(std::size_t page, std::optional<std::array<double, 4>> rect,
                              std::optional<std::string> field, bool certify) {
  start_signing_at(page, rect, std::move(field),
                   certify ? std::optional<std::uint8_t>(sign_ui::level_form_fill) : std::nullopt);
}

// Opens the dialog in three steps: refuse what cannot be signed, bring the list of IDs up to date,
// then make the draft from that list. Without a view, or without an editor on its record, the
// refusal check is passed over and the dialog opens all the same.
void FolvexApp::start_signing_at(std::size_t page, std::optional<std::array<double, 4>> rect,
                                 std::optional<std::string> field,
                                 std::optional<std::uint8_t> certify) {
  if (const canvas::DocView* view = active()) {
    const auto* record = session.find(view->doc);
    if (record && record->editor) {
      if (const auto refused =
              sign_ui::signing_refusal(*record, !field.has_value(), certify.has_value())) {
        notify_tr(*refused);
        // The security settings refuse only a document opened without its permissions
        // password: that password is asked for, as the commands it would allow ask for it.
        if (!folvex_engine::commands::certification_refuses_signing(*record))
          ask_permissions_password();
        return;
      }
    }
  }
  std::erase_if(digital_ids, temporary_entry);
  if (keychain_on) {
    auto found = keychain::identities(std::nullopt);
    if (!found) {
      // A failed listing does not stop the dialog, which then offers the IDs that come from files.
      notify_fmt("The Keychain's digital IDs couldn't be listed: {e}",
                 {{"e", found.error().message()}});
    } else {
      for (const auto& id : *found) {
        auto entry = sign_ui::entry_for(keychain::reference(id.certificate), id.certificate);
        if (id.name) entry.name = *id.name;
        digital_ids.push_back(std::move(entry));
      }
    }
  }
  // Each opening gets a new number, which goes along with the work given to the ID worker. If the
  // dialog is closed as opening 3 and comes back as 4, take_id_answer drops an answer that still
  // carries 3.
  sign_draft = sign_ui::new_sign_draft(digital_ids, page, rect, std::move(field), certify,
                                       ++sign_openings);
  dialog = Dialog::plain(Dialog::Kind::Sign);
}

// A path has one entry at most. Adding it again replaces the entry where it stands, so the
// positions of the others do not change, and the returned index can serve as the dialog's
// selection.
std::size_t FolvexApp::add_digital_id(std::string path,
                                      const folvex_sign::x509::Certificate& certificate) {
  for (std::size_t i = 0; i < digital_ids.size(); ++i) {
    if (digital_ids[i].path == path) {
      digital_ids[i] = sign_ui::entry_for(std::move(path), certificate);
      return i;
    }
  }
  digital_ids.push_back(sign_ui::entry_for(std::move(path), certificate));
  return digital_ids.size() - 1;
}

// Signing takes one of two ways here. A Keychain ID is found at once and goes straight to
// continue_signing; an ID file is opened by the worker, and its answer arrives there later through
// take_id_answer.
void FolvexApp::sign_action() {
  if (!sign_draft) return;
  if (!commit_form_typing()) {
    // The error is set but empty: the action has stopped, and there is no text to add from here.
    sign_draft->error = std::string();
    return;
  }
  const canvas::DocView* view = active();
  if (!view) {
    sign_draft->error = "no document";
    return;
  }
  const sign_ui::DigitalIdEntry* entry =
      sign_ui::usable_selection(digital_ids, sign_draft->selected);
  if (!entry) {
    sign_draft->error = "Choose a digital ID.";
    return;
  }
  // The document is noted now so that continue_signing can tell whether it is still the active one
  // when the answer comes.
  sign_draft->doc = view->doc.value;
  if (entry->path.starts_with("keychain:")) {
    // The store answers at once; what it may ask the user is its own window.
    auto id = keychain::find(entry->path);
    if (!id) {
      sign_draft->error = id.error().message();
      return;
    }
    sign_ui::IdAnswer answer;
    answer.opening = sign_draft->opening;
    answer.work = sign_ui::IdWork::Signing;
    answer.id = std::move(*id);
    continue_signing(std::move(answer));
    return;
  }
  // The job gets copies of the path and password, because the list and the draft may change or go
  // away while the worker runs.
  std::string path = entry->path;
  std::string password = sign_draft->password;
  if (!id_worker_of(*this).start(sign_draft->opening, sign_ui::IdWork::Signing,
                                 [path, password] {
                                   sign_ui::IdAnswer answer;
                                   answer.path = path;
                                   answer.id = sign_ui::open_id_file(path, password);
                                   return answer;
                                 })) {
    sign_draft->error = "Another digital ID is still being opened. Try again in a moment.";
    return;
  }
  // The dialog starts waiting only once the worker has accepted the job; set earlier, a refused
  // job would leave it waiting for an answer that never comes.
  sign_draft->error.reset();
  sign_draft->waiting = sign_ui::IdWork::Signing;
}

void FolvexApp::continue_signing(sign_ui::IdAnswer answer) {
  if (!sign_draft) return;
  if (!answer.id) {
    sign_draft->error = answer.id.error();
    return;
  }
  const folvex_engine::DocId doc{sign_draft->doc};
  const auto* record = signed_record(*this, doc);
  if (!record) {
    sign_draft->error = "no document";
    return;
  }
  // The options are taken out of the draft here because the draft is reset below, while the
  // callback runs only when a path has been chosen. The callback therefore owns the options and
  // the identity.
  auto options = sign_ui::sign_options(*sign_draft);
  const std::string name = sign_ui::suggested_signed_name(record->name);
  auto request = pickers::request_for(pickers::Use::SaveSigned, {.name = record->name});
  request.default_name = name;
  auto then = ask_one([doc, options = std::move(options), id = std::move(*answer.id)](
                          FolvexApp& app, std::filesystem::path path) mutable {
    auto done = app.finish_signing(doc, std::move(options), id, path);
    // An empty error means the signing stopped with nothing to report, as finish_signing returns
    // when typing could not be committed.
    if (!done && !done.error().empty()) app.notify_error(done.error());
  });
  // If the question for a path cannot be put, the draft is kept, so the user's choices in it are
  // not lost.
  if (!ask(std::move(request), doc, std::move(then))) {
    sign_draft->error = std::string();
    return;
  }
  sign_draft.reset();
}

void FolvexApp::create_digital_id() {
  if (!sign_draft) return;
  // The job works on this copy of the form, so later typing in the dialog does not reach it.
  const sign_ui::NewIdDraft form = sign_draft->new_id;
  sign_ui::IdWork work = form.create_new ? sign_ui::IdWork::Creating : sign_ui::IdWork::Importing;
  std::function<sign_ui::IdAnswer()> job;
  if (form.create_new) {
    // The checks answer at once; only the key, the certificate and the file wait for the worker.
    if (auto problem = sign_ui::new_id_problem(form)) {
      sign_draft->error = std::move(*problem);
      return;
    }
    // The time and the folder are read here, before the worker takes over, and the job uses
    // nothing of the app itself.
    job = [form, now = folvex_engine::Session::now_secs(), folder = sign_ui::id_dir()] {
      sign_ui::IdAnswer answer;
      answer.created = sign_ui::create_id_file(form, now, folder);
      if (answer.created) answer.path = pickers::display_text(answer.created->path);
      return answer;
    };
  } else {
    job = [form] {
      sign_ui::IdAnswer answer;
      answer.path = form.file_path;
      answer.id = sign_ui::open_id_file(form.file_path, form.file_password);
      return answer;
    };
  }
  if (!id_worker_of(*this).start(sign_draft->opening, work, std::move(job))) {
    sign_draft->error = "Another digital ID is still being opened. Try again in a moment.";
    return;
  }
  sign_draft->error.reset();
  sign_draft->waiting = work;
}

void FolvexApp::take_id_answer() {
  if (!id_worker) return;
  auto answer = id_worker->take();
  // An answer for a dialog that closed, or was opened again since, is nobody's.
  if (!answer || !sign_draft || sign_draft->opening != answer->opening || !dialog ||
      dialog->kind != Dialog::Kind::Sign)
    return;
  // Cleared before the answer is looked at, so a failure ends the waiting as well as a success.
  sign_draft->waiting = sign_ui::IdWork::None;
  std::optional<std::size_t> added;
  switch (answer->work) {
    // This returns at once because continue_signing may reset the draft, which the lines after the
    // switch still use.
    case sign_ui::IdWork::Signing: continue_signing(std::move(*answer)); return;
    case sign_ui::IdWork::Importing:
      if (!answer->id) {
        sign_draft->error = answer->id.error();
        return;
      }
      // The list receives the path and the certificate, not the private key; sign_action opens the
      // file again with the password typed for signing.
      added = add_digital_id(answer->path, answer->id->certificate);
      break;
    case sign_ui::IdWork::Creating:
      if (!answer->created) {
        sign_draft->error = answer->created.error();
        return;
      }
      added = add_digital_id(answer->path, answer->created->certificate);
      break;
    case sign_ui::IdWork::None: return;
  }
  sign_draft->selected = added;
  sign_draft->step = 0;
  sign_draft->error.reset();
  // A fresh form also removes the passwords typed into the old one.
  sign_draft->new_id = sign_ui::NewIdDraft{};
}

// The order matters: typing is committed so that the signature covers it, and the record is marked
// as saved only after the file is written, so a failed write does not pass for a save. An error
// before that point leaves the undo history and the recovery data alone.
std::expected<void, std::string> FolvexApp::finish_signing(
    folvex_engine::DocId id, folvex_sign::pdf::SignOptions options,
    const folvex_sign::pkcs12::DigitalId& identity, const std::filesystem::path& path) {
  // The user may have typed again since sign_action committed the form, as choosing the path comes
  // in between.
  if (!commit_typing_in(id)) return std::unexpected(std::string());
  auto bytes = session.sign(id, identity, std::move(options));
  if (!bytes) return std::unexpected(bytes.error().message());
  const std::string text = pickers::display_text(path);
  if (auto written = editing::write_atomically(path.string(), **bytes); !written)
    return std::unexpected(fmt::format("Could not save: {}", written.error().text));
  if (auto marked = session.mark_saved(id, *bytes, text); !marked)
    return std::unexpected(marked.error().message());
  note_file_of(id, text);
  if (auto* record = session.find(id); record && record->editor) {
    // The signed file is the new starting point: undoing past it would unsign the copy.
    record->editor->undo.clear();
    record->editor->redo.clear();
  }
  forget_recovery(id);
  // The document may be shown in more than one view, and each has to take up the new information
  // and redraw.
  for (auto& view : views) {
    if (view.doc != id) continue;
    if (const auto* record = session.find(id)) view.document_changed(record->info);
    view.invalidate_content();
  }
  // An open right panel switches to the signatures; a closed one stays closed.
  if (panels.right) panels.right = RightPanel::Signatures;
  notify_fmt("Signed and saved to {path}", {{"path", text}});
  return {};
}

}  // namespace folvex_ui
