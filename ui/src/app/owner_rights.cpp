// The permissions password given to a document opened without it: the prompt asks for it, the
// engine checks it against the file, and what it allows is enabled at once.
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
