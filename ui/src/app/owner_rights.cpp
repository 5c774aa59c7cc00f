// The permissions password given to a document opened without it: the prompt asks for it, the
// engine checks it against the file, and what it allows is enabled at once.
#include "folvex/engine/sources.h"
#include "folvex/ui/app.h"
#include "folvex/ui/canvas/doc_view.h"

namespace folvex_ui {

void FolvexApp::ask_permissions_password() {
  const canvas::DocView* view = active();
  const auto* record = view ? session.find(view->doc) : nullptr;
  if (!record) return;
  OwnerPrompt prompt;
  prompt.doc = record->id;
  prompt.name = record->name;
  owner_prompt = std::move(prompt);
}

void FolvexApp::submit_permissions_password(std::optional<std::string> password) {
  if (!owner_prompt) return;
  if (!password) {
    owner_prompt.reset();
    return;
  }
  if (owner_prompt->insert) {
    // A file to insert pages from: its password is right when its pages may then be taken.
    const HeldInsert& held = *owner_prompt->insert;
    const auto opened =
        folvex_engine::source_document(held.files[held.asking].bytes, *password);
    if (!opened) {
      owner_prompt->password.clear();
      owner_prompt->message = "Incorrect password. Try again.";
      owner_prompt->field_focus_due = true;
      return;
    }
    HeldInsert given = std::move(*owner_prompt->insert);
    given.passwords[given.asking] = std::move(*password);
    const auto doc = owner_prompt->doc;
    owner_prompt.reset();
    // The prompt stood over the document: it is still the one the pages go into.
    if (const canvas::DocView* view = active(); view && view->doc == doc)
      insert_held(std::move(given));
    return;
  }
  const auto granted = session.grant_owner_rights(owner_prompt->doc, *password);
  if (!granted) {
    owner_prompt.reset();
    notify_error(granted.error().message());
    return;
  }
  if (!*granted) {
    // The prompt stays for another try; its field is emptied for it.
    owner_prompt->password.clear();
    owner_prompt->message = "Incorrect password. Try again.";
    owner_prompt->field_focus_due = true;
    return;
  }
  owner_prompt.reset();
  notify_tr("The permissions password is accepted: the document's restrictions no longer apply");
}

}  // namespace folvex_ui
